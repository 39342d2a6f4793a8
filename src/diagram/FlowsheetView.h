#pragma once

#include <QGraphicsView>

namespace flowsheet {

// A view of a flowsheet scene: the wheel zooms about the pointer, dragging
// the background pans, clicking selects; keys: + and - zoom, the arrows
// pan, 0 or Home fits the drawing to the window.
class FlowsheetView : public QGraphicsView {
    Q_OBJECT
public:
    explicit FlowsheetView(QWidget* parent = nullptr);

    // The current magnification against the fitted one (1 = fitted).
    double Zoom() const;

public slots:
    void ZoomIn();
    void ZoomOut();
    void FitToWindow();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ZoomBy(double factor);
    double FittedScale() const;
    void Pan(int dx, int dy);

    bool m_Fitted = true;
};

}  // namespace flowsheet
