// Each type name takes exactly its own values, and a name that only looks
// like a known one (same first letter, other case, cut short) is refused as
// an unknown type whatever the value.
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ClassCatalog.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(AttributeTypes, EachTypeTakesItsOwnValues) {
    struct Case {
        const char* type;
        const char* value;
        // Holds the full message, because the wording, including the attribute's name and the
        // rejected value, is part of what is checked.
        const char* refusal;  // nullptr: taken
    };
    // Rows with a known type pair values that fit with values that do not. " 42 " shows that
    // blanks around a whole number are accepted, and "1,5" that a comma is not a decimal sign. The
    // rows with unknown types mostly carry a value that the similar known type would take, such as
    // "1" for Int, so the refusal can only come from the type's name.
    const std::vector<Case> cases = {
        {"String", "anything <at> all", nullptr},
        {"Integer", " 42 ", nullptr},
        {"Integer", "4.2", "4.2 is not a whole number, as attribute X needs"},
        {"Real", "+1.5e3", nullptr},
        {"Real", "1,5", "1,5 is not a number, as attribute X needs"},
        {"Boolean", "Yes", nullptr},
        {"Boolean", "maybe", "maybe is not True or False, as attribute X needs"},
        {"Date", "2026-12-24T14:05", nullptr},
        {"Date", "24.12.2026", "24.12.2026 is not a date, as attribute X needs"},
        {"Enum", "Low", nullptr},
        {"Enum", "Mid", "Mid is not one of the values of attribute X (Low, High)"},
        {"Str", "a", "Attribute X has the unknown type Str"},
        {"Strings", "a", "Attribute X has the unknown type Strings"},
        {"real", "1", "Attribute X has the unknown type real"},
        {"Reals", "1", "Attribute X has the unknown type Reals"},
        {"Int", "1", "Attribute X has the unknown type Int"},
        {"Bool", "True", "Attribute X has the unknown type Bool"},
        {"DateTime", "2026-12-24", "Attribute X has the unknown type DateTime"},
        {"Enumeration", "Low", "Attribute X has the unknown type Enumeration"},
        {"Text", "a", "Attribute X has the unknown type Text"},
        {"", "a", "Attribute X has the unknown type "},
    };
    for (const Case& c : cases) {
        quillon::AttributeDef def;
        def.Name = QStringLiteral("X");
        def.Type = QString::fromLatin1(c.type);
        // These are set for each row, although only the Enum rows depend on them; the refusal of
        // "Mid" lists them in this order.
        def.EnumValues = {QStringLiteral("Low"), QStringLiteral("High")};
        // An empty optional means the value was taken; otherwise it holds the reason for the
        // refusal.
        const std::optional<QString> refusal =
            quillon::CheckAttributeValue(def, QString::fromLatin1(c.value));
        // If a value that should be refused is taken, value_or puts "(taken)" into the comparison,
        // so the test reports a readable mismatch instead of reading an empty optional. In the
        // other branch the refusal is dereferenced only when the expectation has failed, and then
        // it does hold a text.
        if (c.refusal)
            EXPECT_EQ(refusal.value_or(QStringLiteral("(taken)")), QString::fromLatin1(c.refusal))
                << c.type << " " << c.value;
        else
            EXPECT_FALSE(refusal) << c.type << " " << c.value << ": " << refusal->toStdString();
    }
}

// A Real takes exactly the texts NumberValue reads as a finite number,
// whichever way the check gets there: plain numbers, their edges (range,
// underflow, signs, points, exponents) and random texts of number characters.
TEST(AttributeTypes, ARealTakesExactlyWhatReadsAsAFiniteNumber) {
    quillon::AttributeDef def;
    def.Name = QStringLiteral("X");
    def.Type = QStringLiteral("Real");
    // The edges of a double are covered from both sides: 1e308 is finite while 1e309 is too large,
    // and 1e-320 is still a tiny nonzero number while 1e-400 is below what a double can hold. The
    // long entries vary the length around 64 characters: 64 and 65 nines, "0." with 62 zeros and
    // "-0." with 61 ones, which are 64 each, and longer texts with an exponent.
    QStringList texts = {"0",
                         "-0",
                         "12",
                         "-12.5",
                         "1.5e3",
                         "1.5E-07",
                         "1e99",
                         "1e-99",
                         "9e99",
                         "1e308",
                         "1e309",
                         "-1e309",
                         "1e-320",
                         "1e-400",
                         "5.",
                         ".5",
                         "-.5",
                         "-",
                         ".",
                         "e5",
                         "1e",
                         "1e+",
                         "1e+5",
                         "+1",
                         "++1",
                         "--1",
                         "1.2.3",
                         " 1",
                         "1 ",
                         "1\t",
                         "inf",
                         "-inf",
                         "nan",
                         "NaN",
                         "infinity",
                         "0x10",
                         "1e005",
                         "00012",
                         "1_000",
                         "\u00a01",
                         QString(64, u'9'),
                         QString(65, u'9'),
                         "0." + QString(62, u'0'),
                         "-0." + QString(61, u'1'),
                         QString(300, u'9') + "e-5",
                         "1" + QString(63, u'0') + "e99"};
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(13);
    // The blank and the x are there to produce texts such as "1 2" or "0x1", which look partly
    // like numbers.
    const QString alphabet = QStringLiteral("0123456789.-+eE x");
    for (int i = 0; i < 50000; ++i) {
        QString text;
        // The length is drawn once, from 0 to 9, so empty texts occur as well.
        for (int n = int(random() % 10); n > 0; --n)
            text += alphabet.at(qsizetype(random() % unsigned(alphabet.size())));
        texts << text;
    }
    // No expected answer is written down for a text: the check and NumberValue only have to agree,
    // so a change to what NumberValue accepts must be matched by the check for Real.
    for (const QString& text : texts)
        EXPECT_EQ(!quillon::CheckAttributeValue(def, text).has_value(),
                  quillon::NumberValue(text).has_value())
            << text.toStdString();
}

}  // namespace
