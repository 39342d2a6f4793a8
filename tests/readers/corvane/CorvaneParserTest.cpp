/*
 * Tests the parser on good files, on broken ones and on text made up in place, together with the
 * model and schema configurations it takes as arguments. The good files are checked for what lands
 * in the simulation. The broken ones must end in a Failure whose text starts with the file and
 * line, since that is all a user has to find the fault with. The last test guards the cost of
 * lookups in a very large plant.
 */
#include "CorvaneParser.h"
#include "CorvaneTestPaths.h"
#include "external/Failure.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// An ASSERT cannot be used in a function that returns a value. If the file does not open, the
// failure is recorded, the bytes come back empty and the parser then refuses them.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}
simdata::Simulation Parse(const QString& path) {
    // Only the bare file name is passed on, and the broken file tests rely on messages that start
    // with it.
    return ParseCorvane(Bytes(path), QFileInfo(path).fileName(), CorvaneKindOf(path),
                        CorvaneModels::Builtin(), CorvaneSchema::Builtin());
}

// The result refers into the simulation passed in, so that must be a named object that outlives
// it. A reference into a temporary would dangle.
const simdata::Block& BlockOf(const simdata::Simulation& sim, const QString& id) {
    for (const auto& block : sim.blocks)
        if (block.id == id) return block;
    throw std::runtime_error("no block " + id.toStdString());
}

}  // namespace

TEST(CorvaneParser, ReadsTheDemoRunFile) {
    const auto sim = Parse(Example("demo.crv"));
    EXPECT_EQ(sim.runName, "DEMO-01");
    EXPECT_EQ(sim.runDescription, "Demo gas-oil separation plant");
    EXPECT_EQ(sim.runDate, "2026-11-30 14:05");
    EXPECT_EQ(sim.sheets, QStringList({"Main", "Compression"}));
    ASSERT_EQ(sim.components.size(), 8u);
    EXPECT_EQ(sim.components[0].name, "WATER");
    EXPECT_EQ(sim.components[7].name, "CO2");
    EXPECT_EQ(sim.streams.size(), 19u);
    EXPECT_EQ(sim.blocks.size(), 9u);

    const auto& t100 = BlockOf(sim, "T-100");
    EXPECT_EQ(t100.type, "TRAYCOL");
    EXPECT_EQ(t100.subId, "1");
    EXPECT_EQ(t100.errors.size(), 2);
    // The shared text is looked up with contains, as its position among the errors of the other
    // block does not matter.
    EXPECT_TRUE(BlockOf(sim, "E-101").errors.contains(t100.errors[1]))
        << "a second block repeats one error text";
    EXPECT_EQ(BlockOf(sim, "K-100").sheet, "Compression");

    const auto& v100 = BlockOf(sim, "V-100");
    // The count is asserted rather than expected, because the lines below index the ports and
    // would read past the end of a shorter list.
    ASSERT_EQ(v100.ports.size(), 4u);
    EXPECT_EQ(v100.ports[0].StreamName, "FEED");
    EXPECT_TRUE(v100.ports[0].IsInlet);
    EXPECT_EQ(v100.ports[1].PortName, "VAP");
    EXPECT_FALSE(v100.ports[1].IsInlet);

    ASSERT_EQ(sim.links.size(), 2u);
    EXPECT_EQ(sim.links[0].FirstStream, "GAS4");
    EXPECT_EQ(sim.links[0].SecondStream, "OVHD");
    EXPECT_EQ(sim.links[0].Kind, "Merge");

    const auto& feed = sim.streams.front();
    // The feed must have one flow for each of the eight components, each naming its component.
    int perComponent = 0;
    for (const auto& r : feed.results)
        if (r.Name == "COMPFLOW") {
            ++perComponent;
            EXPECT_FALSE(r.ComponentID.isEmpty());
        }
    EXPECT_EQ(perComponent, 8);
    EXPECT_EQ(feed.results.front().Name, "TEMP");
    EXPECT_EQ(feed.results.front().Unit, "C");
}

TEST(CorvaneParser, SummaryHasResultsButNoSheetsOrConnectivity) {
    const auto sim = Parse(Example("demo.sum"));
    // A summary may not name sheets, as summary-with-sheet.sum shows below, yet the plant still
    // gets the single sheet Main for its objects.
    EXPECT_EQ(sim.sheets, QStringList({"Main"}));
    EXPECT_EQ(sim.streams.size(), 19u);
    EXPECT_EQ(sim.blocks.size(), 9u);
    EXPECT_TRUE(sim.links.empty());
    for (const auto& block : sim.blocks) EXPECT_TRUE(block.ports.empty());
    EXPECT_EQ(BlockOf(sim, "T-100").errors.size(), 2);
}

TEST(CorvaneParser, ReadsTheTinyFixture) {
    const auto sim = Parse(Fixture("tiny.crv"));
    EXPECT_EQ(sim.sheets, QStringList({"Main", "Sub"}));
    ASSERT_EQ(sim.streams.size(), 2u);
    EXPECT_EQ(sim.streams[1].sheet, "Sub");
    EXPECT_EQ(sim.streams[0].results[1].ComponentID, "A");
}

// One broken fixture: its name, the line that the message must give, and a piece of text that the
// message must contain.
struct BrokenCase {
    const char* file;
    int line;
    const char* fragment;
};

class CorvaneBrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CorvaneBrokenFile, FailsNamingFileAndLine) {
    const auto& c = GetParam();
    try {
        Parse(Fixture(c.file));
        FAIL() << c.file << " was accepted";
    } catch (const Failure& failure) {
        const QString prefix =
            QStringLiteral("%1, line %2: ").arg(QLatin1String(c.file)).arg(c.line);
        EXPECT_TRUE(failure.Description().startsWith(prefix))
            << failure.Description().toStdString();
        EXPECT_TRUE(failure.Description().contains(QLatin1String(c.fragment)))
            << failure.Description().toStdString();
    }
}

// In bad-number.crv the value ends in the letter O and not in a zero. A new fixture needs a row
// here to be tested at all.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CorvaneBrokenFile,
    ::testing::Values(
        BrokenCase{"truncated.crv", 17, "truncated"},
        BrokenCase{"wrong-version.crv", 1, "format version 9.0 is not supported"},
        BrokenCase{"unknown-section.crv", 19, "unknown section [TANKS]"},
        BrokenCase{"bad-number.crv", 11, "expected a number for result TEMP, found \"2O\""},
        BrokenCase{"stream-twice.crv", 13, "stream S1 is given twice (first on line 10)"},
        BrokenCase{"missing-stream.crv", 18, "stream S9, which is not in the file"},
        BrokenCase{"unknown-model.crv", 16, "unknown model code \"TANK99\""},
        BrokenCase{"unlisted-sheet.crv", 14, "sheet Roof is not listed"},
        BrokenCase{"link-missing-stream.crv", 20, "stream S7"},
        BrokenCase{"summary-header.crv", 1, "belongs in a .sum file"},
        BrokenCase{"block-without-model.crv", 15, "has no \"model\" line"},
        BrokenCase{"empty.crv", 1, "the file is empty"},
        BrokenCase{"empty-sheets.crv", 4, "[SHEETS] lists no sheet"},
        BrokenCase{"binary.crv", 1, "binary content"},
        BrokenCase{"summary-with-sheet.sum", 7, "belong in the run file"}),
    [](const auto& row) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // wrong-version.crv becomes wrong_version_crv. Two files whose names become equal this way
        // would clash. The cast is needed because isalnum is undefined for negative values.
        std::string name = row.param.file;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// Every prefix of a good file is refused cleanly, never accepted as a
// shorter plant and never a crash.
TEST(CorvaneParser, EveryTruncationOfTheDemoFails) {
    const QByteArray whole = Bytes(Example("demo.crv"));
    // The cuts stop short of the end marker, because a prefix that holds all of it could be a
    // complete file.
    const qsizetype endMarker = whole.lastIndexOf("[END]");
    // The sizes are 0, 7, 14 and so on, so the empty file is covered and cuts can fall inside a
    // word or number as well as between lines.
    for (qsizetype size = 0; size < endMarker; size += 7) {
        EXPECT_THROW(ParseCorvane(whole.left(size), "demo.crv", CorvaneFileKind::Run,
                                  CorvaneModels::Builtin(), CorvaneSchema::Builtin()),
                     Failure)
            << "prefix of " << size << " bytes";
    }
}

TEST(CorvaneParser, TextAfterEndIsRefused) {
    // The added section header is well formed, so the file is refused for where the header stands
    // and not for how it is written.
    QByteArray bytes = Bytes(Fixture("tiny.crv")) + "[STREAM S3]\n";
    EXPECT_THROW(ParseCorvane(bytes, "x.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(),
                              CorvaneSchema::Builtin()),
                 Failure);
}

TEST(CorvaneParser, NumbersAreStrict) {
    // The list covers a decimal comma, words that C number routines accept, a value beyond the
    // range of a double, hexadecimal, a doubled sign, and a missing value that leaves only the
    // unit.
    for (const char* value : {"1,5", "nan", "inf", "1e999", "0x10", "--1", ""}) {
        const QByteArray bytes =
            QByteArray("CORVANE RUN 1.0\n[RUN]\n[STREAM S]\nTEMP = ") + value + " C\n[END]\n";
        EXPECT_THROW(ParseCorvane(bytes, "n.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(),
                                  CorvaneSchema::Builtin()),
                     Failure)
            << value;
    }
    // The number is checked but kept as written: the result holds "-1.5e2" and not "-150".
    const QByteArray good = "CORVANE RUN 1.0\n[RUN]\n[STREAM S]\nTEMP = -1.5e2 C\n[END]\n";
    EXPECT_EQ(ParseCorvane(good, "n.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(),
                           CorvaneSchema::Builtin())
                  .streams[0]
                  .results[0]
                  .Value,
              "-1.5e2");
}

TEST(CorvaneModels, ShippedConfigHoldsTheSeventeenCodesInTheirGroups) {
    // The file is loaded from the source tree and not through Builtin, so it is the file itself
    // that is tested. Adding a model code means changing the count here.
    const auto models = CorvaneModels::Load(SourcePath("readers/corvane/data/models.json"));
    EXPECT_EQ(models.Codes().size(), 17);
    const std::pair<const char*, const char*> expected[] = {
        {"TRAYCOL", "CorvaneDistillation"}, {"LLECOL", "CorvaneDistillation"},
        {"HXMULTI", "CorvaneHeater"},       {"CMPMULTI", "CorvaneCompressor"},
        {"DRUM3", "CorvaneFlash"},          {"CENTPUMP", "CorvanePump"},
        {"CENTRIF", "CorvaneCentrifuge"}};
    for (const auto& [code, view] : expected) {
        // The group is asserted to exist before it is dereferenced on the next line.
        ASSERT_TRUE(models.GroupOf(code)) << code;
        EXPECT_EQ(models.GroupOf(code)->classView, view);
    }
    EXPECT_FALSE(models.Knows("HIERARCHY"));
    // Codes are compared with case, so the lower case form of a listed code is unknown.
    EXPECT_FALSE(models.Knows("traycol"));
}

TEST(CorvaneModels, BrokenConfigNamesTheFile) {
    // The three texts fail at different depths: the first is not JSON, the second has the wrong
    // format name, and the third lists the code A twice in one group.
    for (const char* json :
         {"{", "{\"format\": \"x\"}",
          R"({"format":"corvane-models","version":1,"groups":[{"name":"G","codes":["A","A"]}]})"}) {
        try {
            CorvaneModels::FromJson(json, "models.json");
            FAIL() << json;
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Description().startsWith("models.json: "));
        }
    }
    EXPECT_THROW(CorvaneModels::Load("/nonexistent/models.json"), Failure);
}

TEST(CorvaneSchema, AcceptedVersionsComeFromTheSchema) {
    const auto schema = CorvaneSchema::FromJson(
        R"({"format":"corvane-schema","version":1,"run":["1.0","2.0"],"summary":["1.0"]})",
        "s.json");
    // The same text is accepted under the schema that lists run version 2.0 and refused under the
    // built-in one, so the version cannot be fixed in the parser.
    const QByteArray v2 = "CORVANE RUN 2.0\n[RUN]\n[END]\n";
    EXPECT_NO_THROW(
        ParseCorvane(v2, "v.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(), schema));
    EXPECT_THROW(ParseCorvane(v2, "v.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(),
                              CorvaneSchema::Builtin()),
                 Failure);
}

// Many sheets, streams and ports: every lookup is by hash, so this stays
// quick (a list search per line would take minutes here).
TEST(CorvaneParser, LargePlantsParseWithoutQuadraticLookups) {
    // Each stream has a sheet of its own and each port a stream of its own, so no lookup can
    // profit from repeating the last one. Scanning a list would take about 60000 * 60000 / 2, or
    // 1.8 billion, comparisons for the sheets alone. No time limit is checked, so a slow lookup
    // shows only as a long run.
    constexpr int kCount = 60000;
    QByteArray text = "CORVANE RUN 1.0\n[RUN]\n[SHEETS]\nMain\n";
    for (int i = 0; i < kCount; ++i) text += "S" + QByteArray::number(i) + "\n";
    for (int i = 0; i < kCount; ++i)
        text += "[STREAM T" + QByteArray::number(i) + "]\nsheet S" + QByteArray::number(i) + "\n";
    text += "[BLOCK B]\nmodel DRUM2\n";
    for (int i = 0; i < kCount; ++i)
        text += "port P" + QByteArray::number(i) + " in T" + QByteArray::number(i) + "\n";
    text += "[END]\n";
    const auto sim = ParseCorvane(text, "big.crv", CorvaneFileKind::Run, CorvaneModels::Builtin(),
                                  CorvaneSchema::Builtin());
    // The one extra sheet is Main, which is listed before the numbered ones.
    EXPECT_EQ(sim.sheets.size(), kCount + 1);
    EXPECT_EQ(sim.blocks[0].ports.size(), size_t(kCount));
}
