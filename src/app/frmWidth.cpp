/*
 * Measures text with the metrics of m_Font, which starts as the program font, and converts the
 * pixels to twips; a font set on the shared Instance affects all its later measurements.
 */
#include "app/frmWidth.h"

#include "ui/ProgramFont.h"
#include "ui/Twips.h"

#include <QFontMetrics>

frmWidth::frmWidth(QWidget* parent) : QWidget(parent), m_Font(ProgramFont()) {
    setObjectName(QStringLiteral("frmWidth"));
    setFont(m_Font);
}

int frmWidth::TextWidth(const QString& text) const {
    return PixelsToTwips(QFontMetrics(m_Font).horizontalAdvance(text));
}

int frmWidth::TextHeight(const QString& text) const {
    const QFontMetrics metrics(m_Font);
    // Two newlines make three lines; empty text counts as one.
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + 1;
    return PixelsToTwips(metrics.height() * lines);
}

frmWidth& frmWidth::Instance() {
    static frmWidth* window = new frmWidth;  // lives until the program ends, never shown
    return *window;
}
