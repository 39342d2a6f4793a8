/*
 * Compares the number conversions of simreaders with independent ones: ParseNumber with
 * QLocale::c(), IsSurelyFinite and IsNumberText with std::from_chars, and the two forms of
 * NumberText with each other. Tables hold the edge cases, and loops with fixed seeds add thousands
 * of random values that are the same on each run. In the loops the two predicates are checked one
 * way: an accepted text must keep the promise, a refused one is not judged. The counts after those
 * loops make sure that enough texts were accepted for the check to mean something.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <QByteArrayView>
#include <QLocale>
#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What ParseNumber has always meant: the C locale's reading, finite only.
std::optional<double> Reference(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // The finite check is separate because QLocale can read inf and nan successfully, and
    // ParseNumber must refuse both.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

void ExpectSameAsLocale(const QString& text) {
    const std::optional<double> expected = Reference(text);
    const std::optional<double> got = simreaders::ParseNumber(text);
    // Fatal, because *got is read below after testing only expected; going on with an empty got
    // would be undefined behaviour.
    ASSERT_EQ(expected.has_value(), got.has_value()) << text.toStdString();
    if (expected) {
        EXPECT_EQ(*expected, *got) << text.toStdString();
        // -0.0 == 0.0 holds, so the comparison above would let "-0" be read as plain zero. The
        // sign bit tells them apart.
        EXPECT_EQ(std::signbit(*expected), std::signbit(*got)) << text.toStdString();
    }
}

TEST(ParseNumber, ReadsEveryTextAsTheCLocaleDoes) {
    // No outcome is listed, since the locale's answer is the expectation. Several cases sit at the
    // edges of a double: 9007199254740993 is 2^53 + 1, which no double holds and which has to be
    // rounded; 1.7976931348623157e308 is the largest finite double, and the same text ending in
    // 59e308 already overflows; 4.9e-324 reads as the smallest subnormal.
    const char* const cases[] = {"0",
                                 "-0",
                                 "0.0",
                                 "1",
                                 "-1",
                                 "+1",
                                 "12.5",
                                 " 12.5 ",
                                 "\t3\n",
                                 "1e5",
                                 "1E5",
                                 "1e+5",
                                 "1e-5",
                                 "-3e4",
                                 "1.",
                                 ".5",
                                 "-.5",
                                 "007",
                                 "0.5",
                                 "00.5",
                                 "1e",
                                 "1e+",
                                 "e5",
                                 "-",
                                 "",
                                 " ",
                                 "12,5",
                                 "1,000",
                                 "1 000",
                                 "1e400",
                                 "-1e400",
                                 "1e-400",
                                 "4.9e-324",
                                 "2.2250738585072014e-308",
                                 "1.7976931348623157e308",
                                 "1.7976931348623159e308",
                                 "inf",
                                 "-inf",
                                 "nan",
                                 "NaN",
                                 "0x10",
                                 "1..2",
                                 "1e5.5",
                                 "1-2",
                                 "--1",
                                 "12a",
                                 "123456789012345678901234567890",
                                 "0.1000000000000000055511151231257827021181583404541015625",
                                 "9007199254740993",
                                 "0e0",
                                 "0.000",
                                 "0e-400"};
    for (const char* text : cases) ExpectSameAsLocale(QString::fromLatin1(text));
}

// A text IsSurelyFinite takes is one the C locale and std::from_chars
// both read whole as a finite number.
void ExpectSurelyFiniteIsANumber(const QString& text) {
    // The check goes one way only: a refused text may still be a number, as 1e5 is.
    if (!simreaders::IsSurelyFinite(text)) return;
    EXPECT_TRUE(Reference(text).has_value()) << text.toStdString();
    const QByteArray latin = text.toLatin1();
    double value = 0;
    const auto end = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // std::from_chars reports success as soon as a leading part is a number, so the end pointer
    // must also reach the end of the text. Without that, "12a" would pass as 12.
    EXPECT_TRUE(end.ec == std::errc() && end.ptr == latin.constData() + latin.size() &&
                std::isfinite(value))
        << text.toStdString();
}

TEST(IsSurelyFinite, TakesPlainDecimalsOnlyAndEachIsANumber) {
    const struct {
        const char* text;
        bool sure;
    } cases[] = {{"0", true},     {"-0", true},   {"12.5", true}, {"007", true},    {"00.50", true},
                 {"-1.0", true},  {"+1", false},  {"1.", false},  {".5", false},    {"-", false},
                 {"", false},     {"1e5", false}, {"1E5", false}, {" 1", false},    {"1 ", false},
                 {"12,5", false}, {"inf", false}, {"nan", false}, {"0x10", false},  {"1..2", false},
                 {"--1", false},  {"1-2", false}, {"12a", false}, {"\u0661", false}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(simreaders::IsSurelyFinite(text), c.sure) << c.text;
        ExpectSurelyFiniteIsANumber(text);
    }
    // Length is limited too: 63 characters are taken and 64 are not. Sign and point count, so "0."
    // with 61 zeros is just short enough, and the two texts after it are also 63 long.
    EXPECT_TRUE(simreaders::IsSurelyFinite(QString(63, u'9')));
    EXPECT_FALSE(simreaders::IsSurelyFinite(QString(64, u'9')));
    EXPECT_TRUE(simreaders::IsSurelyFinite("0." + QString(61, u'0')));
    ExpectSurelyFiniteIsANumber("0." + QString(60, u'0') + '1');
    ExpectSurelyFiniteIsANumber("-" + QString(62, u'9'));

    // Plain decimals of every length about the limit, some with one
    // character changed.
    QRandomGenerator random(11);
    // The array has six elements with its terminating zero; bounded(5) below picks among the five
    // visible ones only.
    const char16_t other[] = u"-.e+ ";
    int sure = 0;
    for (int i = 0; i < 20000; ++i) {
        QString text = random.bounded(2) ? QStringLiteral("-") : QString();
        // bounded leaves out its upper end, so 1 to 39 digits stand before the point and 0 to 39
        // after it. With sign and point a text has at most 80 characters, so the lengths fall on
        // both sides of 63. No digits after the point gives texts such as "12.".
        for (int n = random.bounded(1, 40); n > 0; --n) text += QChar(u'0' + random.bounded(10));
        if (random.bounded(2)) {
            text += u'.';
            for (int n = random.bounded(0, 40); n > 0; --n)
                text += QChar(u'0' + random.bounded(10));
        }
        // One text in four gets a character replaced at a random place, which may also be its sign
        // or its point.
        if (random.bounded(4) == 0) text[random.bounded(text.size())] = other[random.bounded(5)];
        sure += simreaders::IsSurelyFinite(text) ? 1 : 0;
        ExpectSurelyFiniteIsANumber(text);
    }
    // If nearly every text were refused, the helper would return early each time and the loop
    // would prove nothing.
    EXPECT_GT(sure, 5000);
}

TEST(ParseNumber, ReadsRandomDoublesAsTheCLocaleDoes) {
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        const double mantissa = random.generateDouble() * 2 - 1;
        // The exponent runs from -1100 to 1099, past both ends of a double, whose values end below
        // 2^1024 and start at 2^-1074. So the loop also meets infinities, subnormals and values
        // that become zero.
        const double value = std::ldexp(mantissa, random.bounded(-1100, 1100));
        ExpectSameAsLocale(simreaders::NumberText(value));
        char text[40];
        // 17 significant digits are enough to tell any two doubles apart, and the longest such
        // text, of 24 characters, fits the buffer.
        std::snprintf(text, sizeof text, "%.17g", value);
        ExpectSameAsLocale(QString::fromLatin1(text));
        // Large values do not fit here: 1e300 has 301 digits before the point. snprintf then keeps
        // the first 39 characters and ends them with a zero, and both readings must agree on that
        // shorter text as well.
        std::snprintf(text, sizeof text, "%.6f", value);
        ExpectSameAsLocale(QString::fromLatin1(text));
    }
}

// The text written into a buffer is the one NumberText answers, for
// values of every size and sign, whole, tiny and past the exponent range.
TEST(NumberText, WritesIntoABufferTheTextItAnswers) {
    QRandomGenerator random(5);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1,
                                  -1,
                                  0.1,
                                  1e21,
                                  1e-7,
                                  123456789012345678.0,
                                  5e-324,
                                  -5e-324,
                                  1.7976931348623157e308,
                                  -2.2250738585072014e-308};
    for (int i = 0; i < 20000; ++i)
        values.push_back(std::ldexp(random.generateDouble() * 2 - 1, random.bounded(-1100, 1100)));
    // Random bits taken as a signed 64-bit integer add whole values of both signs, up to about
    // 9.2e18 in size.
    for (int i = 0; i < 2000; ++i) values.push_back(double(qint64(random.generate64())));
    for (const double value : values) {
        char16_t text[simreaders::kNumberTextRoom];
        const qsizetype size = simreaders::NumberText(value, text);
        // Fatal, because the returned size alone tells how much of the uninitialized buffer the
        // view below may cover.
        ASSERT_GT(size, 0) << value;
        EXPECT_EQ(QStringView(text, size).toString(), simreaders::NumberText(value)) << value;
    }
}

// A text IsNumberText accepts is the one NumberText gives for the number
// it reads as, and the randomly made texts reach both answers.
TEST(NumberText, IsNumberTextOnlyForTheTextItGives) {
    QRandomGenerator random(19);
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "0.5",
                                      "-0.5",
                                      "10000",
                                      "100000",
                                      "0.001",
                                      "0.0001",
                                      "1000",
                                      "142.51",
                                      "21391",
                                      "10.0",
                                      "01",
                                      "1.",
                                      ".5",
                                      "-",
                                      "",
                                      "1e5",
                                      "0.00",
                                      "-0.0001",
                                      "1.5e3",
                                      "999999999999999",
                                      "1234567890123456",
                                      "0.1234567890123456",
                                      "12345.6789012345"};
    for (int i = 0; i < 40000; ++i) {
        std::string text = random.bounded(3) == 0 ? "-" : "";
        // One text in four gets a single whole digit, the others 1 to 17.
        const int ints = random.bounded(0, 4) == 0 ? 1 : random.bounded(1, 18);
        // The first digit may be 0, which gives texts with a leading zero such as "052"; the later
        // ones are 1 to 9.
        for (int n = 0; n < ints; ++n) text += char('0' + random.bounded(n == 0 ? 0 : 1, 10) % 10);
        // Replaces the whole digits by a single 0 and keeps the sign: "-573" with ints = 3 is cut
        // to "-" and becomes "-0".
        if (random.bounded(4) == 0) text = text.substr(0, text.size() - size_t(ints)) + "0";
        if (random.bounded(2)) {
            text += '.';
            // Up to five zeros and then up to 13 random digits give small fractions such as
            // 0.00012. Both counts can be 0, which leaves a bare point at the end.
            const int zeros = random.bounded(0, 6);
            for (int n = 0; n < zeros; ++n) text += '0';
            for (int n = random.bounded(0, 14); n > 0; --n) text += char('0' + random.bounded(10));
        }
        texts.push_back(text);
    }
    int accepted = 0, refused = 0;
    for (const std::string& text : texts) {
        if (!simreaders::IsNumberText(text)) {
            ++refused;
            continue;
        }
        ++accepted;
        double value = 0;
        const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
        ASSERT_TRUE(end.ec == std::errc() && end.ptr == text.data() + text.size()) << text;
        EXPECT_EQ(simreaders::NumberText(value).toStdString(), text);
        bool ok = false;
        // Qt must read the same bytes as the same double as std::from_chars did, so an accepted
        // text means one number to both.
        EXPECT_EQ(QByteArrayView(text.data(), qsizetype(text.size())).toDouble(&ok), value) << text;
        EXPECT_TRUE(ok) << text;
    }
    EXPECT_GT(accepted, 5000);
    EXPECT_GT(refused, 5000);
    // Texts NumberText gives for random doubles of a few digits are taken.
    int taken = 0;
    for (int i = 0; i < 5000; ++i) {
        // For example 142510 / 10^3 is 142.51. The divisor goes up to 10^7, so values down to 1e-7
        // occur.
        const double value =
            double(random.bounded(1, 1000000)) / std::pow(10, random.bounded(0, 8));
        const QString text = simreaders::NumberText(value);
        taken += simreaders::IsNumberText(text.toStdString()) ? 1 : 0;
    }
    // Not every text has to be taken, as IsNumberText may refuse some that NumberText gives; four
    // in five is the least expected.
    EXPECT_GT(taken, 4000);
}

}  // namespace
