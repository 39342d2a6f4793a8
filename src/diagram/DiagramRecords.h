#pragma once

#include "diagram/FlowsheetDiagram.h"
#include "external/WorkspaceRecords.h"

// A diagram as the data service answers it, ready to draw: its sheet from
// its name and run description, which way Y grows from its simulator.
FlowsheetDiagram FlowsheetFromRecord(const DiagramRecord& record);
