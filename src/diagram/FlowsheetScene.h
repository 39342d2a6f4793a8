#pragma once

#include "diagram/FlowsheetDiagram.h"

class QGraphicsScene;

namespace flowsheet {

// Sizes on one diagram, all from its drawing unit (DrawingUnit.h).
struct SceneMetrics {
    double Unit = 0.1;
    double SymbolSize = 0.035;
    double LabelHeight = 0.007;
    double ArrowLength = 0.004;
};
SceneMetrics MetricsFor(const FlowsheetDiagram& diagram);

// Replaces the scene's items by the diagram's: a symbol per block, a line
// with an arrow head per stream, a label per name; the scene rectangle is
// the drawing with a margin.
void BuildScene(QGraphicsScene& scene, const FlowsheetDiagram& diagram);

}  // namespace flowsheet
