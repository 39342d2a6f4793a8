#include "quillon/engine/ReplyXml.h"

#include <QList>

namespace quillon {

namespace {
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}
}  // namespace

QString XmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    const auto codes = text.toUcs4();
    for (uint code : codes) {
        const char32_t c = code;
        switch (c) {
            case '<':
                out += QLatin1String("&lt;");
                break;
            case '>':
                out += QLatin1String("&gt;");
                break;
            case '&':
                out += QLatin1String("&amp;");
                break;
            case '"':
                out += QLatin1String("&quot;");
                break;
            case '\'':
                out += QLatin1String("&apos;");
                break;
            default:
                if (IsXmlChar(c))
                    out += QString::fromUcs4(&c, 1);
                else
                    out += QChar(0xFFFD);
        }
    }
    return out;
}

QString KelvoError(const QString& message) {
    return QStringLiteral("<KelvoError Desc=\"%1\"/>").arg(XmlEscape(message));
}

}  // namespace quillon
