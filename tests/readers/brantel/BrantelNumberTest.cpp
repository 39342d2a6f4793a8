#include "brantel/BrantelSchemaWalker.h"

#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace {

// The walker takes a number attribute as valid without converting it when
// IsSurelyFinite says so: that must never accept a text ParseNumber
// refuses, and must hold for the forms files are full of.
TEST(BrantelNumber, SurelyFiniteTextsAreNumbers) {
    const char* sure[] = {"0.5",
                          "-0.5",
                          "1",
                          "12.25",
                          "-3e4",
                          "1.5E-05",
                          "7e+200",
                          "9e-200",
                          "100",
                          "0.001",
                          "6.02e23",
                          "1e0005",
                          "123456789012345678901234567890",
                          "0",
                          "-0",
                          "0.000",
                          "0e5",
                          "-0.0e-0"};
    for (const char* text : sure) {
        EXPECT_TRUE(brantel::IsSurelyFinite(text)) << text;
        EXPECT_TRUE(simreaders::ParseNumber(std::string_view(text)).has_value()) << text;
    }
    // Left to ParseNumber: blanks, other notations, and what may overflow
    // or underflow.
    const char* unsure[] = {" 1",  "1 ",    "00.5",   "1.",    ".5",      "+1", "1,5",
                            "inf", "nan",   "0x10",   "1e",    "1e+",     "e5", "-",
                            "",    "1e201", "1e-201", "1e400", "1e00005", "1&5"};
    for (const char* text : unsure) EXPECT_FALSE(brantel::IsSurelyFinite(text)) << text;
    EXPECT_FALSE(brantel::IsSurelyFinite(std::string(64, '9').c_str()));
    EXPECT_TRUE(brantel::IsSurelyFinite(std::string(63, '9').c_str()));
}

TEST(BrantelNumber, NeverAcceptsWhatParseNumberRefuses) {
    std::mt19937 random(17);
    const std::string alphabet = "0123456789000.-+eE ";
    int sure = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int length = 1 + int(random() % 12);
        for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
        if (random() % 4 == 0) text += "e" + std::to_string(int(random() % 700) - 350);
        if (!brantel::IsSurelyFinite(text.c_str())) continue;
        ++sure;
        const auto value = simreaders::ParseNumber(std::string_view(text));
        ASSERT_TRUE(value.has_value()) << text;
        // The builder reads such text through SurelyFiniteValue alone.
        const double direct = brantel::SurelyFiniteValue(text.c_str());
        EXPECT_EQ(std::signbit(direct), std::signbit(*value)) << text;
        EXPECT_EQ(direct, *value) << text;
    }
    EXPECT_GT(sure, 10000);
}

// Whole numbers are summed up digit by digit, the rest left to
// std::from_chars: both give what ParseNumber gives, at the edges too.
TEST(BrantelNumber, SurelyFiniteValuesAreWhatParseNumberReads) {
    const char* texts[] = {"0",
                           "-0",
                           "7",
                           "-7",
                           "100",
                           "123456789012345",
                           "-999999999999999",
                           "9999999999999999",
                           "12345678901234567",
                           "9007199254740993",
                           "123456789012345678901234567890",
                           "1.5",
                           "-0.0",
                           "1e5",
                           "-2.5E-3"};
    for (const char* text : texts) {
        ASSERT_TRUE(brantel::IsSurelyFinite(text)) << text;
        const double value = simreaders::ParseNumber(std::string_view(text)).value();
        const double direct = brantel::SurelyFiniteValue(text);
        EXPECT_EQ(direct, value) << text;
        EXPECT_EQ(std::signbit(direct), std::signbit(value)) << text;
    }
    // Every length of whole number, either sign.
    std::mt19937 random(23);
    for (int digits = 1; digits <= 20; ++digits)
        for (int i = 0; i < 200; ++i) {
            std::string text = random() % 2 ? "-" : "";
            text += char('1' + random() % 9);
            for (int k = 1; k < digits; ++k) text += char('0' + random() % 10);
            EXPECT_EQ(brantel::SurelyFiniteValue(text.c_str()),
                      simreaders::ParseNumber(std::string_view(text)).value())
                << text;
        }
}

}  // namespace
