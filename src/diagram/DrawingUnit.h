#pragma once

#include "diagram/FlowsheetDiagram.h"

// The length that sizes symbols, labels and arrow heads on one diagram.
// Simulators place blocks in whatever unit they draw in (the demo plant in
// metres a tenth apart, generated plants a hundred units apart), so the unit
// follows the diagram's own spacing: the typical distance from a symbol to
// its nearest neighbour, rounded to 1, 2 or 5 times a power of ten.
double DrawingUnit(const FlowsheetDiagram& diagram);

// 1, 2 or 5 times a power of ten, nearest to a positive length on a log scale.
double RoundToPreferred(double length);
