#include "brantel/BrantelFileScan.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<QByteArray>& EndTags() {
    static const std::vector<QByteArray> tags{"</A>", "</B>"};
    return tags;
}

// A file of records A and B (B inside A too), lines ended by \n, \r\n or
// \r, text with references and characters of two to four bytes.
QByteArray RandomFile(std::mt19937& random) {
    auto pick = [&random](size_t n) { return size_t(random() % n); };
    const char* const lineEnds[] = {"\n", "\n", "\n", "\r\n", "\r"};
    const char* const words[] = {"abc",   "x y",   "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x84\x9e",
                                 "&amp;", "&#65;", "&#x42;",   "]]",           "]",
                                 "\t",    "1.5"};
    QByteArray text = "<?xml version=\"1.0\"?>\n<R>\n";
    const size_t records = 40 + pick(120);
    for (size_t r = 0; r < records; ++r) {
        const char tag = pick(3) == 0 ? 'B' : 'A';
        text += "  <";
        text += tag;
        text += " k=\"";
        text += words[pick(std::size(words))];
        text += "\">";
        for (size_t n = pick(5); n > 0; --n) {
            text += words[pick(std::size(words))];
            if (pick(2) == 0) text += lineEnds[pick(std::size(lineEnds))];
            if (tag == 'A' && pick(4) == 0) text += "<B>b</B>";
        }
        text += "</";
        text += tag;
        text += '>';
        text += lineEnds[pick(std::size(lineEnds))];
    }
    text += "</R>\n";
    return text;
}

// The line breaks, found one byte at a time.
std::vector<std::uint32_t> LineBreaks(const QByteArray& text) {
    std::vector<std::uint32_t> breaks;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            breaks.push_back(std::uint32_t(i));
    return breaks;
}

struct Outcome {
    bool good = false;
    brantel::FileScan scan;
};

Outcome Scan(const QByteArray& text, size_t runSize, unsigned chunks) {
    Outcome outcome;
    const size_t rootStart = size_t(text.indexOf("<R>"));
    outcome.good = brantel::ScanFile(text.constData(), size_t(text.size()), rootStart, EndTags(),
                                     runSize, chunks, outcome.scan);
    return outcome;
}

std::string Runs(const brantel::FileScan& scan) {
    std::string out;
    for (const brantel::Slice& run : scan.runs)
        out += std::to_string(run.begin) + '-' + std::to_string(run.end) + ' ';
    return out;
}

}  // namespace

// Faults and near-faults at, just before and just after every edge between
// pieces: in any number of pieces the scan finds what one look from the
// start finds, faults, line breaks and runs alike.
TEST(BrantelFileScanTest, PiecesFindWhatOneLookFinds) {
    const char* const faults[] = {"\x01",       "\xff",         "\xc3",     "\xe2\x82",
                                  "\xc0\xaf",   "\xed\xa0\x80", "\xc3\xa9", "\xf0\x9d\x84\x9e",
                                  "&bad;",      "&#0;",         "&",        "&amp;",
                                  "&#x10FFFF;", "]]>",          "]]",       "<?x?>",
                                  "</A>",       "</B>",         "</A></A>", "\r",
                                  "\r\n",       "\n",           "\t",       "\x7f"};
    std::mt19937 random(29);
    int good = 0, bad = 0;
    for (int file = 0; file < 12; ++file) {
        const QByteArray clean = RandomFile(random);
        const size_t runSize = 1 + random() % 400;
        const std::vector<size_t> edges =
            brantel::ScanChunkEdges(clean.constData(), size_t(clean.size()), 4);
        ASSERT_EQ(edges.size(), 3u);
        std::vector<QByteArray> variants{clean};
        for (const size_t edge : edges)
            for (const char* fault : faults) {
                const qsizetype n = qsizetype(std::strlen(fault)), at = qsizetype(edge);
                // Ending right before the edge's \n, over it, right after
                // it, a byte later; and put in at the edge.
                for (const qsizetype from : {at - 1 - n, at - 1 - n / 2, at - 1, at, at + 1})
                    variants.push_back(QByteArray(clean).replace(from, n, fault));
                variants.push_back(QByteArray(clean).insert(at, fault));
                variants.push_back(QByteArray(clean).insert(at - 1, fault));
            }
        for (const QByteArray& text : variants) {
            const Outcome one = Scan(text, runSize, 1);
            (one.good ? good : bad) += 1;
            if (one.good) {
                EXPECT_EQ(one.scan.breaks, LineBreaks(text));
            }
            for (const unsigned chunks : {2u, 4u}) {
                const Outcome pieces = Scan(text, runSize, chunks);
                ASSERT_EQ(pieces.good, one.good) << chunks << " pieces: " << text.toStdString();
                if (!one.good) continue;
                EXPECT_EQ(pieces.scan.breaks, one.scan.breaks) << chunks;
                EXPECT_EQ(Runs(pieces.scan), Runs(one.scan)) << chunks;
                EXPECT_EQ(pieces.scan.references, one.scan.references) << chunks;
                EXPECT_EQ(pieces.scan.carriageReturns, one.scan.carriageReturns) << chunks;
            }
        }
    }
    EXPECT_GT(good, 500);
    EXPECT_GT(bad, 500);
}

// Each piece but the last ends right after a \n, in order, never at the
// end; where there is no \n to end at, there are fewer pieces.
TEST(BrantelFileScanTest, PiecesEndRightAfterALineBreak) {
    struct Case {
        const char* text;
        unsigned chunks;
        std::vector<size_t> edges;
    };
    const Case cases[] = {
        {"abcdefgh\nijklmnop\nqrstuvwx\nyz\n", 4, {9, 18, 27}},
        {"a\nb\nc\nd\n", 4, {4, 6}},
        {"abcdefghij\n", 2, {}},
        {"abcdefghij", 4, {}},
        {"\n\n\n\n\n\n\n\n", 4, {3, 5, 7}},
        {"abc\ndefgh\n", 1, {}},
        {"ab\ncdefghijklmnopqrstuvwxyz", 4, {}},
        {"abcdefghijklmnopqrstuvwx\nyz", 4, {25}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brantel::ScanChunkEdges(c.text, std::strlen(c.text), c.chunks), c.edges)
            << c.text << " in " << c.chunks;
}
