// Reply texts are compared by callers character for character, so the
// escaping must give exactly what the straightforward character-by-character
// form gives, for plain text and for every character class it treats apart.
#include "quillon/engine/ReplyXml.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString ReferenceEscape(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += text.at(i);
            out += text.at(++i);
            continue;
        }
        switch (u) {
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
                if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                    (u >= 0xE000 && u <= 0xFFFD))
                    out += QChar(u);
                else
                    out += QChar(0xFFFD);
        }
    }
    return out;
}

TEST(ReplyXml, EscapeMatchesCharacterByCharacterForm) {
    const std::vector<char16_t> special = {
        0x0,  0x1,  0x9,    0xA,    0xD,    0x1F,   u'<',   u'>',   u'&',   u'"',   u'\'', 0x7F,
        0x80, 0xE9, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF};
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int size = static_cast<int>(random() % 24);
        // Mostly plain ASCII, as real names and values are.
        const bool plainOnly = random() % 3 == 0;
        for (int i = 0; i < size; ++i) {
            if (plainOnly || random() % 4 != 0)
                text += QChar(static_cast<char16_t>(u'(' + random() % 80));
            else
                text += QChar(special[random() % special.size()]);
        }
        ASSERT_EQ(quillon::XmlEscape(text), ReferenceEscape(text)) << text.toStdU16String().size();
    }
    EXPECT_EQ(quillon::XmlEscape(QString()), QString());
    EXPECT_EQ(quillon::XmlEscape(QStringLiteral("1.25e+03")), QStringLiteral("1.25e+03"));
}

}  // namespace
