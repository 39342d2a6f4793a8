/*
 * Reads the demo plant, writes it out again as run, graphics and summary, and reads that back, so
 * the writer is judged by what the parser and the reader get from it. The first test stays in
 * memory with CorvaneTextsOf, the second goes through files on disk with WriteCorvane. The last
 * two check the refusals: content that the text format cannot carry, and a folder that cannot be
 * written, must both raise a Failure.
 */
#include "CorvaneGraphics.h"
#include "CorvaneParser.h"
#include "CorvaneReader.h"
#include "CorvaneTestPaths.h"
#include "corvane/CorvaneWriter.h"
#include "external/Failure.h"
#include "readers/common/SamePlant.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// EXPECT and not ASSERT, because GoogleTest's ASSERT macros need a function returning void. After
// a failed open the test goes on with empty bytes.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

simdata::Simulation ParseRun(const QByteArray& bytes, CorvaneFileKind kind = CorvaneFileKind::Run) {
    return ParseCorvane(bytes, "w.crv", kind, CorvaneModels::Builtin(), CorvaneSchema::Builtin());
}

}  // namespace

TEST(CorvaneWriter, DemoPlantSurvivesARoundTrip) {
    const auto demo = ParseRun(ReadFile(Example("demo.crv")));
    const auto texts = CorvaneTextsOf(demo);
    ExpectSamePlant(demo, ParseRun(texts.run));

    // The summary text has to be parsed as its own kind. It keeps the demo's streams but no links,
    // and Main is its only sheet.
    auto summary = ParseRun(texts.summary, CorvaneFileKind::Summary);
    EXPECT_EQ(summary.sheets, QStringList({"Main"}));
    EXPECT_TRUE(summary.links.empty());
    EXPECT_EQ(summary.streams.size(), demo.streams.size());
}

TEST(CorvaneWriter, WritesRunGraphicsAndSummaryThatTheReaderReads) {
    // The demo with its graphics, as the reader holds it.
    CorvaneReader demoReader(nullptr, PluginFolder());
    ASSERT_TRUE(demoReader.OpenResults(Example("demo.crv"), QString()));
    ASSERT_EQ(demoReader.OpenGraphics(Example("demo.crv")), 0);
    simdata::Simulation plant = ParseRun(ReadFile(Example("demo.crv")));
    simdata::Simulation drawn = plant;
    QString message;
    CorvaneGraphics graphics(PluginFolder());
    // Read fills a copy, and only symbols and lines are taken from it, so whatever else it changes
    // there stays out of the plant that is written.
    ASSERT_EQ(graphics.Read(Example("demo.crg"), drawn, message), 0) << message.toStdString();
    plant.symbols = drawn.symbols;
    plant.lines = drawn.lines;
    // Set by hand so that the check on the first block below shows the sub id was carried through
    // the file. Item counts from 1, so blocks[0] here is Item(1) there.
    plant.blocks[0].subId = "2";

    TempDir dir;
    // Only the .crv path is given; the .crg and .sum files must appear beside it under the same
    // base name.
    WriteCorvane(plant, dir.File("copy.crv"));
    ASSERT_TRUE(QFile::exists(dir.File("copy.crg")));
    ASSERT_TRUE(QFile::exists(dir.File("copy.sum")));

    CorvaneReader reader(nullptr, PluginFolder());
    ASSERT_TRUE(reader.OpenResults(dir.File("copy.crv"), QString()));
    ASSERT_EQ(reader.OpenGraphics(dir.File("copy.crv")), 0)
        << reader.GraphicsMessage().toStdString();
    EXPECT_EQ(reader.BlockIds().Item(1).SubID, "2");
    for (const auto& sheet : reader.SheetNames()) {
        for (const auto& stream : plant.streams) {
            const auto a = demoReader.GetStreamGraphic(stream.id, sheet);
            const auto b = reader.GetStreamGraphic(stream.id, sheet);
            // A stream need not be drawn on a given sheet, but both readers must agree on that
            // before either graphic is dereferenced.
            ASSERT_EQ(a.has_value(), b.has_value()) << stream.id.toStdString();
            if (!a) continue;
            ASSERT_EQ(a->PointCount(), b->PointCount());
            for (int k = 0; k < a->PointCount(); ++k) {
                ASSERT_EQ(a->Points[size_t(k)].has_value(), b->Points[size_t(k)].has_value());
                if (a->Points[size_t(k)]) {
                    EXPECT_FLOAT_EQ(a->Points[size_t(k)]->X, b->Points[size_t(k)]->X);
                }
            }
        }
    }
    const auto symbol = reader.GetBlockGraphic("Compression", "1", "Main");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->Symbol, "HIERARCHY");

    CorvaneReader summary(nullptr, PluginFolder());
    EXPECT_TRUE(summary.OpenResults(dir.File("copy.sum"), QString()));
    EXPECT_EQ(summary.StreamIds().Count(), 19);
}

TEST(CorvaneWriter, RefusesWhatTheFormatCannotHold) {
    // A plant that the writer accepts, as the last line of this test proves. Each case changes one
    // thing in a fresh copy, so the throw can only come from that change.
    auto base = [] {
        simdata::Simulation sim;
        simdata::Stream s;
        s.id = "S1";
        s.name = "S1";
        s.sheet = "Main";
        s.results = {{"TEMP", "40", "C", ""}};
        sim.streams.push_back(s);
        return sim;
    };
    std::vector<std::pair<const char*, simdata::Simulation>> cases;
    auto add = [&](const char* name, auto change) {
        auto sim = base();
        change(sim);
        cases.emplace_back(name, std::move(sim));
    };
    add("id with a space", [](auto& sim) { sim.streams[0].id = "S 1"; });
    add("value not a number", [](auto& sim) { sim.streams[0].results[0].Value = "hot"; });
    add("result named as a directive", [](auto& sim) { sim.streams[0].results[0].Name = "name"; });
    add("unit with a space", [](auto& sim) { sim.streams[0].results[0].Unit = "deg C"; });
    add("name with a line break", [](auto& sim) { sim.streams[0].name = "A\nB"; });
    for (const auto& [name, sim] : cases) EXPECT_THROW(CorvaneTextsOf(sim), Failure) << name;
    EXPECT_NO_THROW(CorvaneTextsOf(base()));
}

TEST(CorvaneWriter, UnwritableFolderIsAFailureNamingTheFile) {
    try {
        WriteCorvane(simdata::Simulation(), "/nonexistent/folder/plant.crv");
        // FAIL reports and returns without throwing a Failure, so the catch below does not swallow
        // it.
        FAIL() << "written";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Description().contains("/nonexistent/folder/plant.crv"));
    }
}
