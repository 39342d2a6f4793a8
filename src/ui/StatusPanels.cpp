/*
 * Builds a status bar from a list of widths and reaches its labels by numbers that start at 1.
 * Reads and writes share one range-checked lookup, so a number outside the range changes nothing
 * and reads as an empty string.
 */
#include "ui/StatusPanels.h"

#include <QLabel>

StatusPanels::StatusPanels(const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    for (size_t i = 0; i < widths.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Keeps Qt from rendering markup in a panel's text as rich text.
        label->setTextFormat(Qt::PlainText);
        if (i == 0) {
            label->setMinimumWidth(widths[i]);
            addWidget(label, 1);
        } else {
            label->setMinimumWidth(widths[i]);
            addPermanentWidget(label);
        }
        m_Panels.push_back(label);
    }
}

QLabel* StatusPanels::Panel(int panel) const {
    // With three panels, 1 to 3 are valid; 0 and 4 give nullptr.
    if (panel < 1 || panel > PanelCount()) return nullptr;
    return m_Panels[static_cast<size_t>(panel - 1)];
}

void StatusPanels::SetPanelText(int panel, const QString& text) {
    if (QLabel* label = Panel(panel)) label->setText(text);
}

QString StatusPanels::PanelText(int panel) const {
    const QLabel* label = Panel(panel);
    return label ? label->text() : QString();
}

void StatusPanels::SetPanelToolTip(int panel, const QString& tip) {
    if (QLabel* label = Panel(panel)) label->setToolTip(tip);
}

QString StatusPanels::PanelToolTip(int panel) const {
    const QLabel* label = Panel(panel);
    return label ? label->toolTip() : QString();
}
