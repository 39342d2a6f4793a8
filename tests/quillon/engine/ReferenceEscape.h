#pragma once

#include <QString>

// The reply's escaping written the straightforward way, a character at a
// time, for the tests to compare the engine's faster forms against.
inline QString ReferenceEscape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += text.at(i);
            out += text.at(++i);
        } else if (u == '<') {
            out += QLatin1String("&lt;");
        } else if (u == '>') {
            out += QLatin1String("&gt;");
        } else if (u == '&') {
            out += QLatin1String("&amp;");
        } else if (u == '"') {
            out += QLatin1String("&quot;");
        } else if (u == '\'') {
            out += QLatin1String("&apos;");
        } else if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                   (u >= 0xE000 && u <= 0xFFFD)) {
            out += QChar(u);
        } else {
            out += QChar(0xFFFD);
        }
    }
    return out;
}
