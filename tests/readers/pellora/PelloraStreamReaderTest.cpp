/*
 * Compares two ways of reading the same Pellora text: the tree parser, taken as the reference, and
 * the streaming one, which returns nothing when it gives up. Each text is read by the tree, by the
 * general entry point and by the stream directly, and the first two outcomes are compared as
 * strings, whether plant dumps or failure messages. The inputs are generated plants, a small
 * handwritten plant, and variants of it with edge values or random damage. Counts of streamed and
 * failed texts guard against a comparison that passes because one route was never taken.
 */
#include "PelloraParser.h"
#include "PelloraStreamReader.h"
#include "PelloraTestSupport.h"
#include "PelloraWriter.h"
#include "PlantGenerator.h"
#include "readers/common/PlantDump.h"

#include <gtest/gtest.h>

#include <random>

// The streaming reading must give exactly what the tree reading gives, or
// give up so that the tree reading names the fault: compared on generated
// plants and on many damaged files.
namespace {

// Turns either result into one string, so that plants and failures compare with the same equality
// check. The "failure: " prefix is what the tests look for to tell the two apart. Only Failure is
// caught, so any other exception makes the test fail.
template <typename Parse>
QString Outcome(Parse&& parse) {
    try {
        return DumpPlant(parse());
    } catch (const Failure& failure) {
        return QStringLiteral("failure: ") + failure.Description();
    }
}

// The flag is kept apart from the strings because equal strings do not show whether the stream
// managed the text or gave up on it.
struct Readings {
    QString tree, parsed;
    bool streamed = false;
};

// Both parsers get the same file name, since it may appear in failure messages that must match
// exactly.
Readings ReadBothWays(const QByteArray& text, const pellora::PelloraSchema& schema = {}) {
    const QString file = QStringLiteral("plant.pel");
    Readings r;
    r.tree = Outcome([&] { return pellora::ParsePelloraTree(text, file, schema); });
    r.parsed = Outcome([&] { return pellora::ParsePellora(text, file, schema); });
    r.streamed = pellora::ReadPelloraStream(text, schema).has_value();
    return r;
}

// One plant with many kinds of entry: results of two to four items, a null value, empty texts,
// escapes with a surrogate pair, and streams or blocks that leave out optional keys. The tests
// below edit it by searching for pieces such as 18.015 and "copy", so those pieces must stay in
// it.
const char kSmall[] =
    "{\"format\": \"pellora-results\", \"version\": 1,\n"
    " \"run\": {\"name\": \"R\", \"date\": \"\", \"description\": \"d\", \"diagramValue\": 2.5},\n"
    " \"components\": [{\"name\": \"WATER\", \"results\": [[\"MW\", 18.015], [\"TC\", 647.1, "
    "\"K\"]]}],\n"
    " \"streams\": [{\"id\": \"S1\", \"name\": \"\", \"results\": [[\"TEMP\", 40, \"C\"],\n"
    "   [\"PHASE\", \"VAPOR\"], [\"NOTE\", \"\", \"\"], [\"FLOW\", null, \"kmol/h\"],\n"
    "   [\"COMPFLOW\", 1.5, \"kmol/h\", \"WATER\"], [\"CODE\", \"x\", \"!DbName\", \"WATER\"]]},\n"
    "   {\"id\": \"S2\", \"name\": \"Gas \\u00e9 \\ud83d\\ude00 \\/\\\"\"}],\n"
    " \"blocks\": [{\"id\": \"D1\", \"type\": \"DRUM2\", \"subId\": \"2\", \"errors\": "
    "[\"late\"],\n"
    "   \"results\": [[\"DUTY\", -1e-20, \"kW\"]],\n"
    "   \"ports\": [{\"port\": \"F\", \"dir\": \"in\", \"stream\": \"S1\"},\n"
    "             {\"port\": \"V\", \"dir\": \"out\", \"stream\": \"S2\"}]}],\n"
    " \"links\": [{\"first\": \"S1\", \"second\": \"S2\", \"kind\": \"copy\"}]}\n";

}  // namespace

TEST(PelloraStreamReader, GivesWhatTheTreeGivesForGeneratedPlants) {
    for (int seed = 1; seed <= 3; ++seed) {
        PlantSize size;
        size.streams = 400 * seed;
        size.blocks = 120 * seed;
        size.components = 7 * seed;
        const QByteArray text = PelloraText(GeneratePlant(size, std::uint64_t(seed)));
        const Readings r = ReadBothWays(text);
        // Without this check the comparison would also pass if the stream gave up and the tree did
        // all the work.
        EXPECT_TRUE(r.streamed) << "seed " << seed;
        EXPECT_FALSE(r.tree.startsWith(QStringLiteral("failure"))) << r.tree.toStdString();
        EXPECT_EQ(r.parsed.toStdString(), r.tree.toStdString()) << "seed " << seed;
    }
}

TEST(PelloraStreamReader, GivesWhatTheTreeGivesForEveryKindOfValue) {
    const Readings r = ReadBothWays(kSmall);
    EXPECT_TRUE(r.streamed);
    EXPECT_FALSE(r.tree.startsWith(QStringLiteral("failure"))) << r.tree.toStdString();
    EXPECT_EQ(r.parsed.toStdString(), r.tree.toStdString());
}

// Numbers and texts at the edges of what either parser takes: each is read
// the same both ways, or the stream gives up.
TEST(PelloraStreamReader, EdgesOfNumbersAndTextsReadAlike) {
    // These stand around the limits of 64-bit integers and doubles, such as 9223372036854775807
    // and the next number up, or 1.7976931348623157e308, the largest double, and a value that
    // overflows. The last ones, from "01" on, are not JSON numbers at all.
    const char* values[] = {
        "0",
        "-0",
        "-0.0",
        "-0e1",
        "-0.0e0",
        "-1.5e0",
        "1.000",
        "1e5",
        "1E+5",
        "12.5e-3",
        "0.30000000000000004",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551616",
        "123456789012345678901234567890",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e309",
        "1e400",
        "4.9e-324",
        "2e-324",
        "1e-320",
        "1e-400",
        "0e-400",
        "0.0000",
        "01",
        "1.",
        ".5",
        "+1",
        "1e",
        "-",
        "NaN",
        "Infinity",
    };
    const char* texts[] = {
        "",
        " ",
        "\\t",
        "\\u0020",
        "\\u00a0",
        "\\u2028",
        "\\uffff",
        "\\ufffe",
        "\\ufdd0",
        "\\udbff\\udfff",
        "\xEF\xBF\xBF",
        "\xEF\xBF\xBE",
        "\xF4\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xED\x9F\xBF",
        "\xC3",
        "\xFF",
        "\\u0000",
        "\\ud800",
        "\\udc00",
        "\\ud800\\u0041",
        "a\x01z",
        "\\x41",
        "\\'",
    };
    int streamed = 0;
    for (const char* value : values) {
        const QByteArray text = QByteArray(kSmall).replace("18.015", value);
        const Readings r = ReadBothWays(text);
        streamed += r.streamed;
        EXPECT_EQ(r.parsed.toStdString(), r.tree.toStdString()) << value;
    }
    for (const char* t : texts) {
        for (const char* where : {"\"VAPOR\"", "\"S2\"", "\"copy\"", "\"!DbName\""}) {
            // The replacement changes each occurrence. "S2" stands in the stream's id, in a port
            // and in a link, so all three change together and the references still agree with the
            // id.
            const QByteArray text = QByteArray(kSmall).replace(where, QByteArray("\"") + t + "\"");
            const Readings r = ReadBothWays(text);
            streamed += r.streamed;
            EXPECT_EQ(r.parsed.toStdString(), r.tree.toStdString()) << t << " at " << where;
        }
    }
    // The loops read 36 numbers and 27 texts in 4 places, 144 variants in all. The lower bound
    // shows that agreement does not come merely from the stream giving up.
    EXPECT_GT(streamed, 40);  // most of them are good files, read by the stream
}

TEST(PelloraStreamReader, DamagedFilesReadAlike) {
    const char* pieces[] = {
        "\"",
        "\\",
        "{",
        "}",
        "[",
        "]",
        ",",
        ":",
        " ",
        "\n",
        "null",
        "true",
        "0",
        "-1.5",
        "1e400",
        "\"\"",
        "\" \"",
        "\"x\"",
        "\\u0000",
        "\\ud800",
        "\\udc00",
        "\x01",
        "\xC3",
        "\"id\": \"S9\", ",
        "\"name\": \"N\", ",
        "\"results\": [], ",
        "\"id\"",
        "\"version\"",
        "\"format\": \"pellora-results\", ",
        "[\"T\", 1]",
        "[\"T\", 1, \"K\", \"WATER\", 2]",
        "{\"id\": \"S1\"}",
        "\"subId\": \"\", ",
        "\"dir\": \"up\", ",
        "\"i\\u0064\": \"S7\", ",
    };
    // The fixed seed gives the same sequence of damage on each run, so a failing text can be
    // reproduced.
    std::mt19937 random(2024);
    int streamed = 0, failed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray text(kSmall);
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // The modulus cannot be zero: three edits take away at most 18 bytes, far fewer than
            // the plant holds.
            const qsizetype at = qsizetype(random() % unsigned(text.size()));
            const QByteArray piece = pieces[random() % std::size(pieces)];
            switch (random() % 3) {
                case 0:
                    text.insert(at, piece);
                    break;
                case 1:
                    text.replace(at, 1 + qsizetype(random() % 4), piece);
                    break;
                default:
                    text.remove(at, 1 + qsizetype(random() % 6));
                    break;
            }
        }
        const Readings r = ReadBothWays(text);
        streamed += r.streamed;
        failed += r.tree.startsWith(QStringLiteral("failure"));
        // This stops at the first difference and prints the damaged text, instead of repeating
        // similar reports over 3000 rounds.
        ASSERT_EQ(r.parsed.toStdString(), r.tree.toStdString()) << text.toStdString();
        // Agreement is required in one direction only. The stream may give up on a text the tree
        // accepts, but it must not accept one the tree refuses.
        if (r.streamed) {
            EXPECT_FALSE(r.tree.startsWith(QStringLiteral("failure")))
                << "the stream read a file the tree refuses: " << text.toStdString();
        }
    }
    // Both kinds are met: good files read by the stream, faults named by the tree.
    EXPECT_GT(streamed, 100);
    EXPECT_GT(failed, 1000);
}

TEST(PelloraStreamReader, TheSchemaNarrowsTheVersionsAlike) {
    pellora::PelloraSchema none;
    // The plant states version 1 and the schema allows only 2, so the stream must give up and the
    // failure must be the tree's.
    none.versions = {2};
    const Readings r = ReadBothWays(kSmall, none);
    EXPECT_FALSE(r.streamed);
    EXPECT_TRUE(r.parsed.startsWith(QStringLiteral("failure"))) << r.parsed.toStdString();
    EXPECT_EQ(r.parsed.toStdString(), r.tree.toStdString());
}

// A text handed over without a NUL after its end (as a fuzzer or a mapped
// file hands it) is read only up to its size.
TEST(PelloraStreamReader, ReadsNoFurtherThanTheTextsSize) {
    const QByteArray whole(kSmall);
    QByteArray padded = whole + "{\"more\": 1}";
    // fromRawData does not copy, so padded must outlive both views. Right after the view's end
    // comes more JSON instead of a NUL, and a parser that ran on would meet it.
    const QByteArray text = QByteArray::fromRawData(padded.constData(), whole.size());
    EXPECT_TRUE(pellora::ReadPelloraStream(text, {}).has_value());
    // Dropping 3 bytes removes the final "]}" and the newline, yet they still lie in memory just
    // past the end. A parser that overran the size would find a complete plant and wrongly
    // succeed.
    const QByteArray cut = QByteArray::fromRawData(padded.constData(), whole.size() - 3);
    EXPECT_FALSE(pellora::ReadPelloraStream(cut, {}).has_value());
}
