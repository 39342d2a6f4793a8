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
        // The builder reads such text through std::from_chars alone.
        double direct = 1;
        std::from_chars(text.data(), text.data() + text.size(), direct);
        EXPECT_EQ(std::signbit(direct), std::signbit(*value)) << text;
        EXPECT_EQ(direct, *value) << text;
    }
    EXPECT_GT(sure, 10000);
}

}  // namespace
