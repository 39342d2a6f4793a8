// Reply texts are compared by callers character for character, so the
// escaping must give exactly what the straightforward character-by-character
// form gives, for plain text and for every character class it treats apart.
#include "ReferenceEscape.h"
#include "quillon/engine/ReplyXml.h"

#include <gtest/gtest.h>

#include <random>

namespace {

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

#include "quillon/engine/ObjectStore.h"

namespace {

// The opening tags are kept between calls; whatever the order, repeats, or a
// name coming back with another type, each element must read as if built
// afresh.
TEST(ReplyXml, AttElementsReadAsIfBuiltAfresh) {
    std::mt19937 random(5);
    std::vector<QString> names;
    for (int i = 0; i < 60; ++i)
        names.push_back(i % 7 == 0 ? QStringLiteral("A<%1>&\"'").arg(i)
                                   : QStringLiteral("ATTR%1(%2)").arg(i % 20).arg(i / 20));
    const std::vector<QString> types = {QStringLiteral("Real"), QStringLiteral("String"),
                                        QStringLiteral("T<y>pe")};
    QString reply;
    QString expected;
    size_t next = 0;
    for (int round = 0; round < 30000; ++round) {
        // Mostly the same sequence again, as objects of one class give it.
        next = random() % 5 == 0 ? random() % names.size() : (next + 1) % names.size();
        const QString& name = names[next];
        const QString& type = types[random() % 8 == 0 ? random() % types.size() : next % 2];
        const QString value = QStringLiteral("%1<%2").arg(round).arg(next);
        const QString body = round % 3 ? QString() : QStringLiteral("<KelvoWarning/>");
        const QString opening = QStringLiteral("<Att Name=\"") + ReferenceEscape(name) +
                                QStringLiteral("\" Type=\"") + ReferenceEscape(type) +
                                QStringLiteral("\">");
        if (round % 2) {
            quillon::AppendAttElement(reply, name, type, body);
            expected += opening + body + QStringLiteral("</Att>");
        } else {
            quillon::AppendAttElementOf(reply, name, type, body, value);
            expected += opening + body + ReferenceEscape(value) + QStringLiteral("</Att>");
        }
        if (round % 1000 == 999) {
            ASSERT_EQ(reply, expected) << round;
            reply.clear();
            expected.clear();
        }
    }
}

}  // namespace
