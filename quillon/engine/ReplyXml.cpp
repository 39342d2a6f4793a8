#include "quillon/engine/ReplyXml.h"

#include <array>

namespace quillon {

namespace {
bool IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escapes the text character by character from its start.
void AppendEscapedRest(QString& out, QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (c.unicode()) {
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
                if (IsXmlChar(c.unicode()))
                    out += c;
                else
                    out += QChar(0xFFFD);
        }
    }
}
}  // namespace

qsizetype XmlPlainPrefix(QStringView text) {
    // A table settles the ASCII characters at one look each: this runs for
    // every name, type and value of every reply. Surrogates and the two
    // non-characters stop it too; the escaping then looks at them closely.
    static constexpr auto stopsAscii = [] {
        std::array<bool, 0x80> stops{};
        for (char16_t u = 0; u < 0x20; ++u) stops[u] = true;
        for (const char16_t u : {u'<', u'>', u'&', u'"', u'\''}) stops[u] = true;
        return stops;
    }();
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u < 0x80 ? stopsAscii[u] : u >= 0xD800 && (u <= 0xDFFF || u >= 0xFFFE)) return i;
    }
    return size;
}

QString XmlEscape(const QString& text) {
    // Most texts need nothing; those are shared as they are.
    const qsizetype plain = XmlPlainPrefix(text);
    if (plain == text.size()) return text;
    QString out;
    out.reserve(text.size() + 16);
    out.append(QStringView(text).left(plain));
    AppendEscapedRest(out, QStringView(text).mid(plain));
    return out;
}

void AppendXmlEscaped(QString& out, QStringView text) {
    const qsizetype plain = XmlPlainPrefix(text);
    out.append(text.left(plain));
    if (plain < text.size()) AppendEscapedRest(out, text.mid(plain));
}

QString KelvoError(const QString& message) {
    return QStringLiteral("<KelvoError Desc=\"%1\"/>").arg(XmlEscape(message));
}

}  // namespace quillon
