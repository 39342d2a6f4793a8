#pragma once

#include "diagram/SymbolGroup.h"

#include <QPainterPath>

// The outline and the inner lines of a group's symbol, centred on the
// origin, its larger side `size` long (scene units, Y down).
struct SymbolShape {
    QPainterPath Outline;  // filled, and what a connector's arrow stops at
    QPainterPath Detail;   // drawn inside the outline, not filled
};

SymbolShape SymbolShapeOf(SymbolGroup group, double size);
