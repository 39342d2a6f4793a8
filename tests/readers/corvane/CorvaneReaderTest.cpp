/*
 * Opens run and summary files with a CorvaneReader and checks its answers, its graphics status
 * codes and the text of its failures. The settings come from an in-memory store behind a
 * SettingsOpener, so a test picks the data files by setting values in the store. A run is opened
 * with OpenResults first; OpenGraphics then gets the same run path and takes the drawing from the
 * .crg file of that base name beside it. Content faults of the run file arrive as a thrown
 * Failure, those of the graphics as a returned status with a message.
 */
#include "CorvaneReader.h"
#include "CorvaneTestPaths.h"
#include "external/ReaderRegistry.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The store is filled under this key and OpenResults is told to read it; the two have to agree for
// the settings to be found.
const QString kKey = QStringLiteral("Simulators\\Corvane");

// Settings as installed: every value names a shipped data file.
SettingsOpener InstalledSettings() {
    // The returned lambda holds the store by shared pointer, so the store outlives this function
    // for as long as a copy of the opener exists.
    auto store = std::make_shared<MemorySettings>();
    store->Set(2, kKey, "SERVER", "CORVANE.RESULTS");
    store->Set(2, kKey, "Units", "readers/corvane/units.txt");
    store->Set(2, kKey, "Properties", "readers/corvane/properties.txt");
    store->Set(2, kKey, "Config", "readers/corvane/models.json");
    store->Set(2, kKey, "Schema", "readers/corvane/schema.json");
    return [store](const QString& path) { return store->Top()->OpenSubKey(path); };
}

// EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function that
// returns one. After a failed open the test therefore goes on with a reader that holds no run.
std::unique_ptr<CorvaneReader> OpenDemo(const QString& file = Example("demo.crv"),
                                        const QString& plugins = PluginFolder()) {
    auto reader = std::make_unique<CorvaneReader>(InstalledSettings(), plugins);
    EXPECT_TRUE(reader->OpenResults(file, kKey));
    return reader;
}

// The pointer leads into object.Results, so the object must outlive it: keep the answer in a
// local, or use the pointer within the same expression. With no component given, only results
// whose ComponentID is empty match, so COMPFLOW of CO2 is found only when CO2 is named. Null means
// no match.
const SimResult* Find(const SimObjectResults& object, const QString& name,
                      const QString& component = QString()) {
    for (const auto& result : object.Results)
        if (result.Name == name && result.ComponentID == component) return &result;
    return nullptr;
}

// An ASSERT that fails here leaves only this function; the calling test carries on. The QFile
// closes on return, which flushes the bytes before a reader opens the path.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A copy of the demo run file in dir, with the given graphics beside it.
QString DemoWithGraphics(const TempDir& dir, const QByteArray& graphics) {
    WriteFile(dir.File("plant.crv"), ReadFile(Example("demo.crv")));
    // Null and empty differ here: a null array writes no file, while "" writes a file of zero
    // bytes. The status cases need both, as they expect 2 for the absent file and 4 for the empty
    // one.
    if (!graphics.isNull()) WriteFile(dir.File("plant.crg"), graphics);
    return dir.File("plant.crv");
}

}  // namespace

TEST(CorvaneReader, AnswersRunDataListsAndConvertedResults) {
    auto reader = OpenDemo();
    EXPECT_EQ(reader->RunName(), "DEMO-01");
    EXPECT_EQ(reader->RunDescription(), "Demo gas-oil separation plant");
    EXPECT_DOUBLE_EQ(reader->DiagramValue(), 1);
    EXPECT_EQ(reader->SheetNames(), QStringList({"Main", "Compression"}));
    EXPECT_EQ(reader->StreamIds().Count(), 19);
    EXPECT_EQ(reader->ComponentIds().Count(), 8);
    EXPECT_EQ(reader->ComponentIds().Item(1), "WATER");
    const auto blocks = reader->BlockIds();
    ASSERT_EQ(blocks.Count(), 9);
    EXPECT_EQ(blocks.Item(1).id, "V-100");
    EXPECT_EQ(blocks.Item(1).BlockType, "DRUM3");
    EXPECT_EQ(blocks.Item(1).SubID, "1");

    const auto feed = reader->GetStream("FEED");
    // ASSERT stops the test here, since the next lines dereference what Find returns.
    ASSERT_TRUE(Find(feed, "TEMP"));
    EXPECT_EQ(Find(feed, "TEMP")->Unit, "K");
    EXPECT_DOUBLE_EQ(Find(feed, "TEMP")->Value.toDouble(), 318.15);
    EXPECT_EQ(Find(feed, "PRES")->Unit, "kPa");
    EXPECT_DOUBLE_EQ(Find(feed, "PRES")->Value.toDouble(), 3200);
    ASSERT_TRUE(Find(feed, "COMPFLOW", "CO2"));
    EXPECT_EQ(Find(feed, "COMPFLOW", "CO2")->Unit, "kmol/h");
    EXPECT_TRUE(Find(reader->GetStream("OIL1"), "LIQDENS"));

    const auto water = reader->GetComponent("WATER");
    EXPECT_EQ(Find(water, "PC")->Unit, "kPa");
    EXPECT_DOUBLE_EQ(Find(water, "PC")->Value.toDouble(), 22064);

    const auto column = reader->GetBlock("T-100", "1", "TRAYCOL");
    EXPECT_EQ(column.ErrorKeys.size(), 2);
    EXPECT_TRUE(Find(column, "NSTAGES"));
    const auto heater = reader->GetBlock("E-101", "1", "HXSHELL");
    ASSERT_EQ(heater.ErrorKeys.size(), 1);
    // The heater's only error key is also one of the column's two, so one message can belong to
    // several blocks.
    EXPECT_TRUE(column.ErrorKeys.contains(heater.ErrorKeys[0]));
    EXPECT_TRUE(reader->GetBlock("V-100", "1", "DRUM3").ErrorKeys.isEmpty());

    // The program adds sheets below the top as HIERARCHY blocks.
    EXPECT_TRUE(reader->GetBlock("Compression", "1", "HIERARCHY").Results.empty());
    // An unknown stream id throws, whereas a block asked for on the wrong sheet gets an empty
    // optional from the connectivity and graphics calls.
    EXPECT_THROW(reader->GetStream("NOPE"), Failure);
}

// A block is answered only together with the sheet it lies on: V-100 with Main, K-100 with
// Compression. The Compression sheet, though it can be asked for as a block, has no connectivity
// on Main.
TEST(CorvaneReader, ConnectivityIsAnsweredPerSheet) {
    auto reader = OpenDemo();
    const auto v100 = reader->GetBlockConnectivity("V-100", "1", "Main");
    ASSERT_TRUE(v100);
    // The size is asserted first because the lines below index up to Ports[3].
    ASSERT_EQ(v100->Ports.size(), 4u);
    EXPECT_EQ(v100->Name, "V-100");
    EXPECT_EQ(v100->Ports[0].StreamName, "FEED");
    EXPECT_TRUE(v100->Ports[0].IsInlet);
    EXPECT_EQ(v100->Ports[3].PortName, "LIQ2");
    EXPECT_FALSE(v100->Ports[3].IsInlet);
    EXPECT_FALSE(reader->GetBlockConnectivity("V-100", "1", "Compression"));
    EXPECT_FALSE(reader->GetBlockConnectivity("K-100", "1", "Main"));
    ASSERT_TRUE(reader->GetBlockConnectivity("K-100", "1", "Compression"));
    EXPECT_FALSE(reader->GetBlockConnectivity("Compression", "1", "Main"));

    const auto links = reader->StreamLinks();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links)[1].FirstStream, "COND2");
    EXPECT_EQ((*links)[1].SecondStream, "OIL2");
    EXPECT_EQ((*links)[1].Kind, "Tie");
}

TEST(CorvaneReader, GraphicsPerSheetFromTheGraphicsFile) {
    auto reader = OpenDemo();
    ASSERT_EQ(reader->OpenGraphics(Example("demo.crv")), ResultsReader::kGraphicsReady)
        << reader->GraphicsMessage().toStdString();
    const auto v100 = reader->GetBlockGraphic("V-100", "1", "Main");
    ASSERT_TRUE(v100);
    EXPECT_EQ(v100->Symbol, "DRUM3");
    EXPECT_FLOAT_EQ(v100->X, 0.12f);
    EXPECT_EQ(v100->Name, "V-100");
    EXPECT_FALSE(reader->GetBlockGraphic("V-100", "1", "Compression"));
    EXPECT_TRUE(reader->GetBlockGraphic("K-100", "1", "Compression"));
    // A sheet below the top is drawn on its parent like a block, with the symbol HIERARCHY, even
    // though it has no connectivity there.
    const auto sheet = reader->GetBlockGraphic("Compression", "1", "Main");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Symbol, "HIERARCHY");

    const auto steamc = reader->GetStreamGraphic("STEAMC", "Main");
    ASSERT_TRUE(steamc);
    // A point left out in the file keeps its place: the count stays 4 and Points[1] is empty, so
    // the later points do not move up.
    ASSERT_EQ(steamc->PointCount(), 4);
    EXPECT_TRUE(steamc->Points[0]);
    EXPECT_FALSE(steamc->Points[1]) << "the file leaves the second point out";
    EXPECT_FALSE(reader->GetStreamGraphic("STEAMC", "Compression"));
    EXPECT_TRUE(reader->GetStreamGraphic("GAS2", "Compression"));

    reader->CloseGraphics();
    EXPECT_FALSE(reader->GetBlockGraphic("V-100", "1", "Main"));
}

// An empty plugin folder costs only the drawing: OpenGraphics returns a status instead of
// throwing, and the run that is already open goes on answering.
TEST(CorvaneReader, GraphicsLibraryMissingIsStatus20) {
    TempDir emptyPlugins;
    auto reader = OpenDemo(Example("demo.crv"), emptyPlugins.Path());
    EXPECT_EQ(reader->OpenGraphics(Example("demo.crv")), ResultsReader::kGraphicsLibraryMissing);
    EXPECT_FALSE(reader->GetBlockGraphic("V-100", "1", "Main"));
    // Connectivity does not depend on the graphics.
    EXPECT_TRUE(reader->GetBlockConnectivity("V-100", "1", "Main"));
}

// A file of the right name that cannot be loaded as a library gives the same status as no file at
// all.
TEST(CorvaneReader, NotALibraryIsStatus20) {
    TempDir plugins;
    WriteFile(plugins.File(CorvaneGraphics::kLibraryFile), "not a shared library");
    auto reader = OpenDemo(Example("demo.crv"), plugins.Path());
    EXPECT_EQ(reader->OpenGraphics(Example("demo.crv")), ResultsReader::kGraphicsLibraryMissing);
}

struct GraphicsCase {
    // Becomes part of the test's name, so it may hold only letters and digits, without spaces.
    const char* name;
    QByteArray graphics;  // null: no graphics file
    qint16 status;
    const char* fragment;
};

class CorvaneGraphicsStatus : public ::testing::TestWithParam<GraphicsCase> {};

// No row draws V-100, not even UnknownSheet with its status 0, because that file holds no symbol.
// Its empty fragment is contained in whatever message there is, so that row leaves the message
// unchecked.
TEST_P(CorvaneGraphicsStatus, AnswersTheStatusAndDrawsNothing) {
    const auto& c = GetParam();
    TempDir dir;
    const QString run = DemoWithGraphics(dir, c.graphics);
    auto reader = OpenDemo(run);
    EXPECT_EQ(reader->OpenGraphics(run), c.status);
    EXPECT_TRUE(reader->GraphicsMessage().contains(QLatin1String(c.fragment)))
        << reader->GraphicsMessage().toStdString();
    EXPECT_FALSE(reader->GetBlockGraphic("V-100", "1", "Main"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneGraphicsStatus,
    ::testing::Values(
        GraphicsCase{"UnsupportedVersion", "KELVOGFX 7\nSHEET Main\nEND\n", -8, "version 7"},
        GraphicsCase{"NoGraphicsFile", QByteArray(), 2, "no such graphics file"},
        GraphicsCase{"Malformed", "KELVOGFX 1\nSHEET Main\nSYMBOL V-100\nEND\n", 4,
                     "plant.crg:3: expected \"SYMBOL"},
        GraphicsCase{"Truncated", "KELVOGFX 1\nSHEET Main\n", 4, "truncated"},
        GraphicsCase{"Empty", "", 4, "empty"},
        GraphicsCase{"UnknownBlock",
                     "KELVOGFX 1\nSHEET Main\nSYMBOL V-999 DRUM2 0 0 1 0 0 0 0\nEND\n", 21,
                     "V-999"},
        GraphicsCase{"UnknownSheet", "KELVOGFX 1\nSHEET Roof\nEND\n", 0, ""}),
    [](const auto& row) { return std::string(row.param.name); });

// An unknown sheet is refused once something is drawn on it. The UnknownSheet row above has the
// same Roof sheet without a symbol and is accepted.
TEST(CorvaneReader, GraphicsOnAnUnknownSheetAreRefused) {
    TempDir dir;
    const QString run =
        DemoWithGraphics(dir, "KELVOGFX 1\nSHEET Roof\nSYMBOL V-100 DRUM3 0 0 1 0 0 0 0\nEND\n");
    auto reader = OpenDemo(run);
    EXPECT_EQ(reader->OpenGraphics(run), CorvaneReader::kGraphicsDoNotMatch);
    EXPECT_TRUE(reader->GraphicsMessage().contains("Roof"));
}

// The summary of the demo plant keeps its 19 streams and the block's error keys but lacks the
// layout: Main is the only sheet, and connectivity and links are empty optionals, not empty lists.
TEST(CorvaneReader, SummaryHasResultsOnly) {
    auto reader = OpenDemo(Example("demo.sum"));
    EXPECT_EQ(reader->SheetNames(), QStringList({"Main"}));
    EXPECT_EQ(reader->StreamIds().Count(), 19);
    EXPECT_EQ(reader->GetBlock("T-100", "1", "TRAYCOL").ErrorKeys.size(), 2);
    EXPECT_FALSE(reader->GetBlockConnectivity("V-100", "1", "Main"));
    EXPECT_FALSE(reader->StreamLinks());
    EXPECT_EQ(reader->OpenGraphics(Example("demo.sum")), CorvaneReader::kGraphicsOfSummary);
}

TEST(CorvaneReader, MissingFileIsFalseAndBrokenFilesFailNamingFileAndLine) {
    // One reader takes all the files in turn, so a failed open must leave it closed and able to
    // try the next one.
    CorvaneReader reader(InstalledSettings(), PluginFolder());
    // A file that does not exist answers false without throwing; the files below exist and throw
    // because of their content.
    EXPECT_FALSE(reader.OpenResults("/nonexistent/plant.crv", kKey));
    const std::pair<const char*, int> cases[] = {
        {"truncated.crv", 17},  {"wrong-version.crv", 1}, {"unknown-section.crv", 19},
        {"bad-number.crv", 11}, {"stream-twice.crv", 13}, {"missing-stream.crv", 18},
        {"empty.crv", 1},       {"binary.crv", 1},        {"unknown-model.crv", 16}};
    for (const auto& [file, line] : cases) {
        try {
            reader.OpenResults(Fixture(file), kKey);
            ADD_FAILURE() << file << " was accepted";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Description().startsWith(
                QStringLiteral("%1, line %2: ").arg(Fixture(file)).arg(line)))
                << failure.Description().toStdString();
        }
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(CorvaneReader, SchemaSettingDecidesTheAcceptedVersions) {
    TempDir dir;
    WriteFile(dir.File("schema.json"),
              R"({"format":"corvane-schema","version":1,"run":["9.0"],"summary":["1.0"]})");
    auto store = std::make_shared<MemorySettings>();
    store->Set(2, kKey, "Schema", dir.File("schema.json"));
    CorvaneReader reader([store](const QString& path) { return store->Top()->OpenSubKey(path); },
                         PluginFolder());
    EXPECT_TRUE(reader.OpenResults(Fixture("wrong-version.crv"), kKey));
    EXPECT_THROW(reader.OpenResults(Fixture("tiny.crv"), kKey), Failure);
}

TEST(CorvaneReader, ConfigSettingDecidesTheModelCodes) {
    TempDir dir;
    WriteFile(
        dir.File("models.json"),
        R"({"format":"corvane-models","version":1,"groups":[{"name":"Tank","codes":["TANK99"]}]})");
    // Config is the only value set, so the reader must manage without the units, properties and
    // schema settings.
    auto store = std::make_shared<MemorySettings>();
    store->Set(2, kKey, "Config", dir.File("models.json"));
    CorvaneReader reader([store](const QString& path) { return store->Top()->OpenSubKey(path); },
                         PluginFolder());
    EXPECT_TRUE(reader.OpenResults(Fixture("unknown-model.crv"), kKey));
    EXPECT_EQ(reader.BlockIds().Item(1).BlockType, "TANK99");
    try {
        reader.OpenResults(Fixture("tiny.crv"), kKey);
        FAIL() << "DRUM2 is not in this configuration";
    } catch (const Failure& failure) {
        EXPECT_TRUE(
            failure.Description().contains("line 16: block B1: unknown model code \"DRUM2\""))
            << failure.Description().toStdString();
    }
}

TEST(CorvanePlugin, IsCreatedByServerNameAndFindsTheGraphicsLibrary) {
    ReaderRegistry registry(PluginFolder());
    EXPECT_TRUE(registry.Servers().contains("CORVANE.RESULTS"));
    // The name is given in lower case although the registry lists it in capitals, so the lookup
    // must ignore case. No plugin folder is passed, yet the reader has to find the graphics
    // library.
    auto reader = registry.CreateReader("corvane.results", InstalledSettings());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->OpenResults(Example("demo.crv"), kKey));
    EXPECT_EQ(reader->OpenGraphics(Example("demo.crv")), ResultsReader::kGraphicsReady);
    EXPECT_TRUE(reader->GetStreamGraphic("FEED", "Main"));
    reader->CloseGraphics();
    reader->CloseResults();
}

// A graphic that does not match the run is a fault of the graphics file, at
// its line, not of the run file.
TEST(CorvaneReader, AGraphicsFaultNamesTheGraphicsFileAndLine) {
    const struct {
        QByteArray graphics;
        const char* expected;  // after "<folder>/plant.crg, "
    } cases[] = {
        {"KELVOGFX 1\nSHEET Main\n# a comment\nSYMBOL V-999 DRUM2 0 0 1 0 0 0 0\nEND\n",
         "line 4: the symbol is of block \"V-999\", which does not exist"},
        {"KELVOGFX 1\nSHEET Main\nLINE S-999 0 0 1,1\nEND\n",
         "line 3: the line is of stream \"S-999\", which does not exist"},
        {"KELVOGFX 1\nSHEET Roof\nSYMBOL V-100 DRUM3 0 0 1 0 0 0 0\nEND\n",
         "line 3: sheet \"Roof\" is not one of the sheets"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString run = DemoWithGraphics(dir, c.graphics);
        auto reader = OpenDemo(run);
        EXPECT_EQ(reader->OpenGraphics(run), CorvaneReader::kGraphicsDoNotMatch);
        // Asked through the base type, so the text must be available to code that knows only
        // ResultsReader. The whole text is compared, path included.
        const ResultsReader& asReader = *reader;
        EXPECT_EQ(asReader.GraphicsProblem().toStdString(),
                  (dir.File("plant.crg") + ", " + c.expected).toStdString());
    }
}

// The graphics file of a large run is read while the run file is parsed;
// what OpenGraphics answers is still the file as it is when it is called:
// written, made or removed in between, it is read again.
TEST(CorvaneReader, GraphicsAreThoseOfTheFileWhenOpened) {
    const QByteArray drum = "KELVOGFX 1\nSHEET Main\nSYMBOL V-100 DRUM3 0.5 0.25 1 0 0 0 0\nEND\n";
    // Has exactly as many bytes as drum ("0.75 0.5" against "0.5 0.25"), so the file's size alone
    // cannot show that it was rewritten.
    const QByteArray moved = "KELVOGFX 1\nSHEET Main\nSYMBOL V-100 DRUM3 0.75 0.5 1 0 0 0 0\nEND\n";
    const QByteArray unknown = "KELVOGFX 1\nSHEET Main\nSYMBOL V-999 DRUM3 0 0 1 0 0 0 0\nEND\n";
    const struct {
        const char* what;
        QByteArray before, after;  // null: no graphics file
        qint16 status;
        double x;  // of V-100, when drawn
    } cases[] = {
        {"unchanged", drum, drum, ResultsReader::kGraphicsReady, 0.5},
        {"rewritten", drum, moved, ResultsReader::kGraphicsReady, 0.75},
        {"made a fault", drum, unknown, CorvaneReader::kGraphicsDoNotMatch, 0},
        {"written at last", QByteArray(), moved, ResultsReader::kGraphicsReady, 0.75},
        {"removed", drum, QByteArray(), 2, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const QString run = DemoWithGraphics(dir, c.before);
        // A display name that is not the id: graphics are named from the run,
        // which is large enough (with comments) to have them read ahead.
        QByteArray text = ReadFile(run).replace("name V-100\n", "name Drum one\n");
        while (text.size() < (1 << 20)) text += "# " + QByteArray(1000, 'x') + "\n";
        // Replaces the copy made by DemoWithGraphics and must come before OpenDemo. Each padding
        // line adds 1003 bytes, and the loop ends once the text has reached 1048576 bytes.
        WriteFile(run, text);
        auto reader = OpenDemo(run);
        // Time for the reading ahead to be done with the first file.
        QThread::msleep(50);
        // The old file goes in every case, so "unchanged" gets a new file with the same bytes and
        // "removed" is left with none. Where there was no file, the failed removal does no harm.
        QFile::remove(dir.File("plant.crg"));
        if (!c.after.isNull()) WriteFile(dir.File("plant.crg"), c.after);
        EXPECT_EQ(reader->OpenGraphics(run), c.status) << c.what;
        const auto drawn = reader->GetBlockGraphic("V-100", "1", "Main");
        EXPECT_EQ(drawn.has_value(), c.status == ResultsReader::kGraphicsReady) << c.what;
        if (drawn) {
            EXPECT_FLOAT_EQ(float(drawn->X), float(c.x)) << c.what;
            // The graphics file knows the block only by its id V-100; the name drawn must come
            // from the run file, where it was changed to "Drum one".
            EXPECT_EQ(drawn->Name.toStdString(), "Drum one") << c.what;
        }
    }
}
