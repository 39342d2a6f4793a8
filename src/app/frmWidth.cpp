#include "app/frmWidth.h"

#include "ui/Twips.h"

#include <QFontMetrics>

frmWidth::frmWidth(QWidget* parent) : QWidget(parent), m_Font(QStringLiteral("Tahoma")) {
    setObjectName(QStringLiteral("frmWidth"));
    m_Font.setPointSizeF(8.25);
    setFont(m_Font);
}

int frmWidth::TextWidth(const QString& text) const {
    return PixelsToTwips(QFontMetrics(m_Font).horizontalAdvance(text));
}

int frmWidth::TextHeight(const QString& text) const {
    return PixelsToTwips(QFontMetrics(m_Font).boundingRect(text).height());
}

frmWidth& frmWidth::Instance() {
    static frmWidth* window = new frmWidth;  // lives until the program ends, never shown
    return *window;
}
