/*
 * Builds the font from an ordered family list, so Qt tries the next name when one is missing.
 */
#include "ui/ProgramFont.h"

#include <QStringList>

QFont ProgramFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"),
                      QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Liberation Sans")});
    font.setPointSizeF(8.25);
    return font;
}
