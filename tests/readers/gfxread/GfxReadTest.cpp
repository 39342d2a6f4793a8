/*
 * Drives the graphics library through its C interface alone: opening from memory or disk,
 * counting, fetching by sheet name and index, and reading the last error. Open wraps a text in an
 * owning handle with its status and message, and several tests start from it. The refusals are a
 * table in which each row pairs a faulty text with the status and a piece of the message it must
 * give. The rest covers bad arguments, files on disk and a text with very many sheets.
 */
#include "KelvoGfxRead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Lets a unique_ptr close the handle, also when a failed ASSERT leaves the test early.
struct Closer {
    void operator()(KgrFile* file) const { kgr_close(file); }
};
using FileHandle = std::unique_ptr<KgrFile, Closer>;

struct Opened {
    int status;
    FileHandle file;
    std::string error;
};

// Copies the error text right after the open, so later calls cannot change what a test prints. On
// a refusal the handle is expected to stay null, and the unique_ptr then closes nothing.
Opened Open(const std::string& text) {
    KgrFile* file = nullptr;
    const int status = kgr_open_memory(text.data(), text.size(), "t.crg", &file);
    return {status, FileHandle(file), kgr_last_error()};
}

const char kGood[] = R"(KELVOGFX 1
# two sheets
SHEET Main
SYMBOL V-100 DRUM3 0.12 0.2 1.5 90 7 0.12 0.23
LINE FEED 0.05 0.21 0.02,0.2 - 0.1,0.2
SHEET "Gas Compression"
SYMBOL K-100 CMPSINGLE 0.9 0.1 1 0 0 0.9 0.13
END
)";

}  // namespace

TEST(GfxRead, ReadsSheetsSymbolsLinesAndMissingPoints) {
    auto opened = Open(kGood);
    ASSERT_EQ(opened.status, KGR_OK) << opened.error;
    KgrFile* file = opened.file.get();
    EXPECT_EQ(kgr_file_version(file), 1);
    ASSERT_EQ(kgr_sheet_count(file), 2);
    EXPECT_STREQ(kgr_sheet_name(file, 0), "Main");
    EXPECT_STREQ(kgr_sheet_name(file, 1), "Gas Compression");
    // One past the last sheet answers null, not an error status.
    EXPECT_EQ(kgr_sheet_name(file, 2), nullptr);

    ASSERT_EQ(kgr_symbol_count(file, "Main"), 1);
    KgrSymbol symbol{};
    ASSERT_EQ(kgr_get_symbol(file, "Main", 0, &symbol), KGR_OK);
    EXPECT_STREQ(symbol.object, "V-100");
    EXPECT_STREQ(symbol.symbol, "DRUM3");
    EXPECT_FLOAT_EQ(symbol.scale, 1.5f);
    EXPECT_FLOAT_EQ(symbol.rotate, 90.f);
    EXPECT_EQ(symbol.flags, 7);
    EXPECT_FLOAT_EQ(symbol.label_y, 0.23f);

    KgrLine line{};
    ASSERT_EQ(kgr_get_line(file, "Main", 0, &line), KGR_OK);
    EXPECT_STREQ(line.object, "FEED");
    ASSERT_EQ(line.point_count, 3);
    KgrPoint point{};
    // The missing point counts towards point_count and keeps its index, so the point after it is
    // still number 2. Fetching it succeeds, and a caller has to look at present before using x and
    // y.
    ASSERT_EQ(kgr_get_point(file, "Main", 0, 1, &point), KGR_OK);
    EXPECT_EQ(point.present, 0);
    ASSERT_EQ(kgr_get_point(file, "Main", 0, 2, &point), KGR_OK);
    EXPECT_EQ(point.present, 1);
    EXPECT_FLOAT_EQ(point.x, 0.1f);

    EXPECT_EQ(kgr_symbol_count(file, "Gas Compression"), 1);
    EXPECT_EQ(kgr_line_count(file, "Gas Compression"), 0);
    // An unknown sheet answers 0, just like a sheet without symbols.
    EXPECT_EQ(kgr_symbol_count(file, "Nowhere"), 0);
}

TEST(GfxRead, BadArgumentsAreAnsweredNotCrashed) {
    auto opened = Open(kGood);
    KgrFile* file = opened.file.get();
    KgrSymbol symbol{};
    KgrPoint point{};
    // Main holds one symbol, so 1 is the first index past the end; for the three points of its
    // line that is 3.
    EXPECT_EQ(kgr_get_symbol(file, "Main", 1, &symbol), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_get_symbol(file, "Main", -1, &symbol), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_get_symbol(file, nullptr, 0, &symbol), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_get_symbol(nullptr, "Main", 0, &symbol), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_get_point(file, "Main", 0, 3, &point), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_get_point(file, "Main", 0, 0, nullptr), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_open(nullptr, nullptr), KGR_BAD_ARGUMENT);
    EXPECT_EQ(kgr_sheet_count(nullptr), 0);
    // Nothing to compare here: the test passes if closing null returns.
    kgr_close(nullptr);
}

// One refused text, the status it must give, and a piece that must occur somewhere in the message.
struct BadGraphics {
    const char* text;
    int status;
    const char* fragment;
};

class GfxReadRefuses : public ::testing::TestWithParam<BadGraphics> {};

TEST_P(GfxReadRefuses, WithStatusAndLine) {
    const auto& c = GetParam();
    auto opened = Open(c.text);
    EXPECT_EQ(opened.status, c.status) << opened.error;
    EXPECT_EQ(opened.file, nullptr);
    EXPECT_NE(opened.error.find(c.fragment), std::string::npos) << opened.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GfxReadRefuses,
    ::testing::Values(
        BadGraphics{"", KGR_SYNTAX_ERROR, "t.crg:1: expected the header"},
        BadGraphics{"KELVOGFX 2\nEND\n", KGR_UNSUPPORTED_VERSION,
                    "t.crg:1: graphics file version 2"},
        BadGraphics{"KELVOGFX 0\nEND\n", KGR_UNSUPPORTED_VERSION, "version 0"},
        BadGraphics{"KELVOGFX one\nEND\n", KGR_SYNTAX_ERROR, "expected a file version number"},
        BadGraphics{"KELVOGFX 1\nSHEET Main\n", KGR_SYNTAX_ERROR, "truncated"},
        BadGraphics{"KELVOGFX 1\nSYMBOL B DRUM2 0 0 1 0 0 0 0\nEND\n", KGR_SYNTAX_ERROR,
                    "t.crg:2: expected a SHEET line"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nSYMBOL B DRUM2 0 x 1 0 0 0 0\nEND\n", KGR_SYNTAX_ERROR,
                    "t.crg:3: expected a number for y"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nSYMBOL B DRUM2 0 nan 1 0 0 0 0\nEND\n", KGR_SYNTAX_ERROR,
                    "number for y"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nSYMBOL B DRUM2 0 0 1 0 1.5 0 0\nEND\n", KGR_SYNTAX_ERROR,
                    "flags (an integer)"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nLINE S 0 0 1;2\nEND\n", KGR_SYNTAX_ERROR,
                    "t.crg:3: expected a point"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nLINE S 0 0 1,2\nLINE S 0 0 1,2\nEND\n", KGR_SYNTAX_ERROR,
                    "t.crg:4: stream S has a second line"},
        BadGraphics{"KELVOGFX 1\nSHEET M\nSHEET M\nEND\n", KGR_SYNTAX_ERROR, "given twice"},
        BadGraphics{"KELVOGFX 1\nSHEET \"M\nEND\n", KGR_SYNTAX_ERROR, "closing double quote"},
        BadGraphics{"KELVOGFX 1\nARROW a\nEND\n", KGR_SYNTAX_ERROR, "t.crg:2: unknown line"},
        BadGraphics{"KELVOGFX 1\nEND\nSHEET M\n", KGR_SYNTAX_ERROR,
                    "t.crg:3: expected nothing after END"}));

TEST(GfxRead, BinaryContentIsRefused) {
    // The length carries the string past the zero byte, its 20th; built from the literal alone it
    // would end there, with no binary content left to refuse. The space after \xfe ends the
    // escape, which would otherwise take the E as a further hex digit.
    const std::string text("KELVOGFX 1\nSHEET M\n\0\xff\xfe END\n", 25);
    KgrFile* file = nullptr;
    EXPECT_EQ(kgr_open_memory(text.data(), text.size(), "b.crg", &file), KGR_SYNTAX_ERROR);
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(std::string(kgr_last_error()).find("binary content"), std::string::npos);
}

TEST(GfxRead, OpensFilesAndNamesMissingOnes) {
    KgrFile* file = nullptr;
    EXPECT_EQ(kgr_open("/nonexistent/x.crg", &file), KGR_NOT_FOUND);
    // A directory exists but cannot be read as a file, hence a read error and not KGR_NOT_FOUND.
    EXPECT_EQ(kgr_open("/tmp", &file), KGR_READ_ERROR);
    const std::string fixtures = GFX_TEST_FIXTURES;
    EXPECT_EQ(kgr_open((fixtures + "/version7.crg").c_str(), &file), KGR_UNSUPPORTED_VERSION);
    EXPECT_EQ(kgr_open((fixtures + "/truncated.crg").c_str(), &file), KGR_SYNTAX_ERROR);
    // The file ends without END, and the line named is the last one read.
    EXPECT_NE(std::string(kgr_last_error()).find("truncated.crg:4: expected END"),
              std::string::npos)
        << kgr_last_error();
    ASSERT_EQ(kgr_open(GFX_DEMO_FILE, &file), KGR_OK) << kgr_last_error();
    EXPECT_EQ(kgr_sheet_count(file), 2);
    // Of the opens above just the last is expected to succeed, so a single close is enough.
    kgr_close(file);
}

TEST(GfxRead, ManySheetsAreLookedUpByName) {
    // Enough sheets to make a slow lookup felt: scanning the list for each name would take about
    // 50,000 * 50,000 / 2 = 1.25 billion comparisons.
    constexpr int kCount = 50000;
    std::string text = "KELVOGFX 1\n";
    for (int i = 0; i < kCount; ++i)
        text += "SHEET S" + std::to_string(i) + "\nSYMBOL B DRUM2 0 0 1 0 0 0 0\n";
    text += "END\n";
    auto opened = Open(text);
    ASSERT_EQ(opened.status, KGR_OK) << opened.error;
    long symbols = 0;
    for (int i = 0; i < kgr_sheet_count(opened.file.get()); ++i)
        symbols += kgr_symbol_count(opened.file.get(), kgr_sheet_name(opened.file.get(), i));
    // Each sheet draws the same block B once, so the sum also shows that no lookup landed on
    // nothing.
    EXPECT_EQ(symbols, kCount);
}
