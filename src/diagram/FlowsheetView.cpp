/*
 * Turns wheel, key and resize events into changes of the view's scale and scroll position. Zoom is
 * measured against the scale that would fit the scene in the viewport, worked out afresh at each
 * call, so the zoom limits move with the window size. m_Fitted ties the handlers together:
 * FitToWindow sets it, a zoom that takes effect clears it, and a resize refits only while it is
 * set.
 */
#include "diagram/FlowsheetView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace flowsheet {

namespace {
constexpr double kStep = 1.25;
// From a quarter of the fitted size to close enough to read one port.
constexpr double kLeastZoom = 0.25;
constexpr double kMostZoom = 400;
}  // namespace

FlowsheetView::FlowsheetView(QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("gvwFlowsheet"));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setResizeAnchor(AnchorViewCenter);
    setViewportUpdateMode(SmartViewportUpdate);
    // The painter is not saved and restored around each item, so an item that changes its state
    // must put it back itself.
    setOptimizationFlags(DontSavePainterState);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(Qt::white);
}

double FlowsheetView::FittedScale() const {
    if (!scene()) return 1;
    const QRectF area = sceneRect();
    const QSize room = viewport()->size();
    // Falling back to 1 keeps Zoom from dividing by zero. Otherwise the smaller ratio wins: a 0.4
    // x 0.2 scene in 800 x 600 pixels gives min(2000, 3000) = 2000.
    if (area.width() <= 0 || area.height() <= 0 || room.isEmpty()) return 1;
    return std::min(room.width() / area.width(), room.height() / area.height());
}

double FlowsheetView::Zoom() const {
    return transform().m11() / FittedScale();
}

void FlowsheetView::FitToWindow() {
    // Set even without a scene, so one attached later is fitted at the next resize.
    m_Fitted = true;
    if (!scene()) return;
    fitInView(sceneRect(), Qt::KeepAspectRatio);
}

void FlowsheetView::ZoomBy(double factor) {
    const double now = Zoom();
    // The target is clamped, not the factor: from 350, a step of 1.25 wants 437.5, gets 400 and
    // scales by 400 / 350.
    const double wanted = std::clamp(now * factor, kLeastZoom, kMostZoom);
    if (now <= 0 || wanted == now) return;
    m_Fitted = false;
    scale(wanted / now, wanted / now);
}

void FlowsheetView::ZoomIn() {
    ZoomBy(kStep);
}

void FlowsheetView::ZoomOut() {
    ZoomBy(1 / kStep);
}

void FlowsheetView::Pan(int dx, int dy) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void FlowsheetView::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // A wheel notch is 120 units; a finer device sending 60 scales by the square root of kStep, so
    // two such events equal one notch.
    ZoomBy(std::pow(kStep, steps / 120.0));
    event->accept();
}

void FlowsheetView::keyPressEvent(QKeyEvent* event) {
    const int stepX = std::max(1, viewport()->width() / 10);
    const int stepY = std::max(1, viewport()->height() / 10);
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            ZoomIn();
            break;
        case Qt::Key_Minus:
            ZoomOut();
            break;
        case Qt::Key_0:
        case Qt::Key_Home:
            FitToWindow();
            break;
        case Qt::Key_Left:
            Pan(-stepX, 0);
            break;
        case Qt::Key_Right:
            Pan(stepX, 0);
            break;
        case Qt::Key_Up:
            Pan(0, -stepY);
            break;
        case Qt::Key_Down:
            Pan(0, stepY);
            break;
        default:
            QGraphicsView::keyPressEvent(event);
            return;
    }
    event->accept();
}

void FlowsheetView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    // A fitted drawing stays fitted as the window changes size.
    if (m_Fitted) FitToWindow();
}

}  // namespace flowsheet
