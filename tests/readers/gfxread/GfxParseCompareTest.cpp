/*
 * Gives the same texts to the library's C interface and to the reference parse and demands the
 * same status and the same answer. Each side prints what it read into one string, or answers its
 * error message when the text is refused, so documents and faults are compared alike. The two
 * printers must therefore keep the same layout. The texts are generated from a fixed seed, and
 * three rounds in four damage them further. A separate test writes a large file and reads it back
 * from disk.
 */
#include "GfxDocumentReference.h"
#include "KelvoGfxRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Everything a reader can learn of a file through the C interface.
std::string ThroughLibrary(const std::string& text, int* status) {
    KgrFile* file = nullptr;
    *status = kgr_open_memory(text.data(), text.size(), "t.crg", &file);
    // The message stands in for the document, so that faults are compared as well.
    if (*status != KGR_OK) return kgr_last_error();
    std::ostringstream out;
    out.precision(9);  // every float exactly
    out << "v" << kgr_file_version(file) << "\n";
    for (int s = 0; s < kgr_sheet_count(file); ++s) {
        const char* sheet = kgr_sheet_name(file, s);
        out << "sheet " << sheet << "\n";
        for (int i = 0; i < kgr_symbol_count(file, sheet); ++i) {
            KgrSymbol y{};
            kgr_get_symbol(file, sheet, i, &y);
            out << y.object << "|" << y.symbol << "|" << y.x << "|" << y.y << "|" << y.scale << "|"
                << y.rotate << "|" << y.flags << "|" << y.label_x << "|" << y.label_y << "@"
                << kgr_symbol_source_line(file, sheet, i) << "\n";
        }
        for (int i = 0; i < kgr_line_count(file, sheet); ++i) {
            KgrLine l{};
            kgr_get_line(file, sheet, i, &l);
            out << l.object << "|" << l.label_x << "|" << l.label_y << "@"
                << kgr_line_source_line(file, sheet, i);
            for (int p = 0; p < l.point_count; ++p) {
                KgrPoint point{};
                kgr_get_point(file, sheet, i, p, &point);
                // A missing point prints as the file itself writes it, which keeps it distinct
                // from a point at 0,0.
                if (point.present)
                    out << " " << point.x << "," << point.y;
                else
                    out << " -";
            }
            out << "\n";
        }
    }
    // By now all names and numbers have been copied into the stream, so the handle can go.
    kgr_close(file);
    return out.str();
}

// Prints in the layout of ThroughLibrary, character for character, with the source line after the
// @ sign. The name t.crg must be the same in both functions, because messages begin with it.
std::string ThroughEarlierParse(const std::string& text, int* status) {
    const gfxread::ParseResult result = gfxread::reference::Parse(text, "t.crg");
    if (!result.document) {
        *status = result.fault.status;
        return result.fault.message;
    }
    *status = KGR_OK;
    std::ostringstream out;
    out.precision(9);  // every float exactly
    out << "v" << result.document->version << "\n";
    for (const auto& sheet : result.document->sheets) {
        out << "sheet " << sheet.name << "\n";
        for (const auto& y : sheet.symbols)
            out << y.object << "|" << y.symbol << "|" << y.x << "|" << y.y << "|" << y.scale << "|"
                << y.rotate << "|" << y.flags << "|" << y.labelX << "|" << y.labelY << "@"
                << y.sourceLine << "\n";
        for (const auto& l : sheet.lines) {
            out << l.object << "|" << l.labelX << "|" << l.labelY << "@" << l.sourceLine;
            for (const auto& point : l.points)
                if (point)
                    out << " " << point->x << "," << point->y;
                else
                    out << " -";
            out << "\n";
        }
    }
    return out.str();
}

// A sound file with quoted names (some holding "" and spaces).
std::string SoundFile(std::mt19937& random) {
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // The name "" is an empty word, and a name drawn twice for one sheet is a duplicate, so some
    // texts are refused even before they are damaged. The picks below must follow the lengths of
    // these two arrays.
    const char* names[] = {"A", "\"Gas Comp\"", "\"say \"\"hi\"\"\"", "B-1", "\"\"", "x\"y"};
    // Includes forms at the edge of the number reader: 16777217 is 2^24 + 1, the first whole
    // number a float cannot hold.
    const char* numbers[] = {"90",       "-0",  "007", "+16777217", "1234567",
                             "12345678", "-45", "+-1", "1e3",       "0.5"};
    std::string text = "KELVOGFX 1\n";
    const int sheets = 1 + pick(3);
    for (int s = 0; s < sheets; ++s) {
        // Mixes both line endings in one text. Later sheet names hold a space and so need quotes.
        text += s == 0 ? "SHEET Main\r\n" : "SHEET \"Sheet " + std::to_string(s) + "\"\n";
        for (int i = pick(5); i > 0; --i)
            text += "SYMBOL " + std::string(pick(4) ? "V-" + std::to_string(i) : names[pick(6)]) +
                    " DRUM " + std::to_string(pick(500)) + ".25 -1e2 +1.5 " + numbers[pick(10)] +
                    " 7 0.12 " + numbers[pick(10)] + "\n";
        for (int i = pick(5); i > 0; --i) {
            // A tab separates words here, and .21 has no digit before its dot.
            text += "LINE " + std::string(pick(4) ? "S" + std::to_string(i) : names[pick(6)]) +
                    "\t0.05 .21";
            for (int p = pick(4); p > 0; --p) text += pick(3) ? " 0.02,1e-3" : " -";
            text += "\n";
        }
        // Remarks and blank lines shift the lines after them, which puts the compared source line
        // numbers to the test.
        if (pick(3) == 0) text += "# a remark\n\n";
    }
    return text + "END\n";
}

}  // namespace

// Sound and damaged files (characters changed, dropped, doubled, lines
// cut): the parse answers the same document, or the same status and
// message, as the parse it replaced.
TEST(GfxParse, SameAnswerAsTheEarlierParse) {
    std::mt19937 random(21);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    const char kNoise[] = " \t\"\n\r,-#+.e0159xKS\0";
    // The explicit length keeps the zero byte written at the end of the noise and drops just the
    // literal's own terminator.
    const std::string noise(kNoise, sizeof kNoise - 1);
    int sound = 0;
    for (int round = 0; round < 6000; ++round) {
        std::string text = SoundFile(random);
        // Every fourth round stays undamaged; the others take one to three changes. The test for
        // an empty text matters because a cut can leave nothing, and pick(0) would divide by zero.
        for (int n = round % 4 == 0 ? 0 : 1 + int(pick(3)); n > 0 && !text.empty(); --n) {
            const size_t at = pick(text.size());
            switch (pick(4)) {
                case 0:
                    text[at] = noise[pick(noise.size())];
                    break;
                case 1:
                    text.erase(at, 1 + pick(4));
                    break;
                case 2:
                    // Copies a piece of 1 to 20 characters from anywhere in the text, which can
                    // double words, quotes or whole lines.
                    text.insert(at, text.substr(pick(text.size()), 1 + pick(20)));
                    break;
                default:
                    text.resize(at);
            }
        }
        int newStatus = 0, oldStatus = 0;
        const std::string got = ThroughLibrary(text, &newStatus);
        const std::string expected = ThroughEarlierParse(text, &oldStatus);
        ASSERT_EQ(newStatus, oldStatus) << text;
        ASSERT_EQ(got, expected) << text;
        sound += newStatus == KGR_OK;
    }
    // Guards the test itself: were nearly all texts accepted or nearly all refused, one side of
    // the comparison would hardly be tried. 1500 of the 6000 rounds are undamaged.
    EXPECT_GT(sound, 1000);
    EXPECT_LT(sound, 5000);
}

// A file read from disk, larger than one read block, gives what the same
// text gives from memory.
TEST(GfxParse, FileReadWholeAcrossBlocks) {
    std::string text = "KELVOGFX 1\nSHEET Main\n";
    for (int i = 0; i < 5000; ++i) text += "SYMBOL B" + std::to_string(i) + " DRUM 1 2 1 0 0 1 2\n";
    text += "END\n";
    // The 5000 symbol lines come to about 159,000 bytes, above the 131,072 asked for here.
    ASSERT_GT(text.size(), 65536u * 2);
    const std::string path = testing::TempDir() + "gfx_blocks.crg";
    // Binary mode keeps the line feeds as they are. The unnamed stream is destroyed at the end of
    // the statement, which flushes and closes the file before kgr_open reads it.
    std::ofstream(path, std::ios::binary) << text;
    KgrFile* file = nullptr;
    ASSERT_EQ(kgr_open(path.c_str(), &file), KGR_OK) << kgr_last_error();
    EXPECT_EQ(kgr_symbol_count(file, "Main"), 5000);
    KgrSymbol last{};
    // The last symbol shows that the end of the file arrived whole, not just the right number of
    // lines.
    ASSERT_EQ(kgr_get_symbol(file, "Main", 4999, &last), KGR_OK);
    EXPECT_STREQ(last.object, "B4999");
    kgr_close(file);
    std::remove(path.c_str());
}
