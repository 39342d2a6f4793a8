#pragma once

#include <QStatusBar>
#include <QString>

#include <vector>

class QLabel;

// A status bar of text panels, numbered from 1, each with its own tool tip.
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    // Panel 1 stretches; the others keep the given widths in pixels.
    StatusPanels(const std::vector<int>& widths, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(m_Panels.size()); }
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;
    void SetPanelToolTip(int panel, const QString& tip);
    QString PanelToolTip(int panel) const;
    QLabel* Panel(int panel) const;

private:
    std::vector<QLabel*> m_Panels;  // owned by the Qt parent
};
