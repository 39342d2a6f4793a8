/*
 * Runs the batch commands end to end on a demo workspace: a results file is imported, then automap
 * pairs its streams and equipment with the plant's by name. The result is checked in the three
 * places where it appears: the JSON output, which Tabs() turns into lookups, the report file and
 * the plain text of a second run. The import has to come first, since automap works on the
 * simulation case it creates. A separate test covers requests that automap must refuse.
 */
#include "E2eWorkspace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// One mapping tab as told in the JSON output. A source has one target in rows: a repeated source
// would replace the earlier entry.
struct Tab {
    QHash<QString, QString> rows;  // source -> target
    QStringList unmappedSources, unmappedTargets;
    bool incomplete = false;
};

// Gives the tabs keyed by their name, such as "Streams". Output that is not valid JSON yields an
// empty map instead of an error, so callers have to check the size.
std::map<QString, Tab> Tabs(const QString& json) {
    std::map<QString, Tab> tabs;
    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).object()["tabs"].toArray();
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        Tab tab;
        for (const QJsonValue& row : object["rows"].toArray())
            tab.rows.insert(row["source"].toString(), row["target"].toString());
        for (const QJsonValue& s : object["unmappedSources"].toArray())
            tab.unmappedSources << s.toString();
        for (const QJsonValue& t : object["unmappedTargets"].toArray())
            tab.unmappedTargets << t.toString();
        // The presence of the key counts, whatever its value.
        tab.incomplete = object.contains("incomplete");
        tabs[object["tab"].toString()] = tab;
    }
    return tabs;
}

class AutoMapEndToEnd : public ::testing::TestWithParam<const char*> {};

}  // namespace

// Each demo results file imported, then auto-mapped: the streams and the
// equipment the seed names as the simulation does are mapped by name, the
// others (named differently in the plant, or locked) are left.
TEST_P(AutoMapEndToEnd, MapsTheDemoPlantByName) {
    DemoWorkspace ws;
    const QString results =
        QDir(SourceFile("examples/plant")).filePath(QString::fromLatin1(GetParam()));
    const BatchRun import =
        ws.Import({"--results", results, "--sim-case", "Base", "--process-case", "Design"});
    // An import may end with exit code 1 and the test still goes on; the automap run below has to
    // end with 0.
    ASSERT_LE(import.exitCode, 1) << import.stdErr.toStdString();
    const BatchRun run = ws.Run("automap", {"--sim-case", "Base", "--process-case", "Design",
                                            "--json", "--report", ws.File("automap.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    // Not const, because operator[] is used on it below. That operator adds an empty Tab for an
    // absent name, so a renamed tab shows up as failed name checks.
    auto tabs = Tabs(run.stdOut);
    ASSERT_EQ(tabs.size(), 3u) << run.stdOut.toStdString();
    const Tab& streams = tabs["Streams"];
    // value() gives an empty string for a source without a row, so an unmapped name fails the
    // comparison with itself.
    for (const char* name : {"FEED", "GAS1", "OIL1", "OIL2", "BTMS", "PROD", "GAS4"})
        EXPECT_EQ(streams.rows.value(name), name) << name;
    EXPECT_TRUE(streams.unmappedSources.contains("STEAM"));          // "Steam Supply" in the plant
    EXPECT_FALSE(streams.unmappedTargets.contains("Steam Supply"));  // locked: shown nowhere
    const Tab& equipment = tabs["Equipment"];
    for (const char* name : {"V-100", "E-101", "T-100", "P-100", "K-100", "V-101"})
        EXPECT_EQ(equipment.rows.value(name), name) << name;
    EXPECT_TRUE(equipment.unmappedSources.contains("E-102"));  // HX-102 in the plant
    EXPECT_TRUE(equipment.unmappedTargets.contains("HX-102"));
    EXPECT_FALSE(equipment.unmappedTargets.contains("K-101"));  // locked
    EXPECT_FALSE(streams.incomplete || equipment.incomplete);
    QFile report(ws.File("automap.xml"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // Compared byte for byte: a run without errors still writes a report, with an empty Errors
    // element and no line break at the end.
    EXPECT_EQ(report.readAll(), "<?xml version=\"1.0\"?><Errors></Errors>");

    // Nothing was stored: a second run finds the same names unmapped again.
    const BatchRun again = ws.Run(
        "automap", {"--sim-case", "Base", "--process-case", "Design", "--tabs", "equipment"});
    ASSERT_EQ(again.exitCode, 0) << again.stdErr.toStdString();
    EXPECT_TRUE(again.stdOut.contains("Equipment: 6 rows (6 auto-mapped)"))
        << again.stdOut.toStdString();
    EXPECT_TRUE(again.stdOut.contains("Streams: 0 rows (0 auto-mapped)"))
        << again.stdOut.toStdString();
    EXPECT_TRUE(again.stdOut.contains("(not auto-mapped)"));
}

// One run of the whole test for each results format, each in a workspace of its own.
INSTANTIATE_TEST_SUITE_P(DemoFiles, AutoMapEndToEnd,
                         ::testing::Values("demo.crv", "demo.bxml", "demo.pel"));

// Refusals end with exit code 2 and name the offending value or option on the error stream. No
// import runs here, so the second request must be answered with the unknown tab, whatever the case
// holds.
TEST(AutoMapBatch, RefusesWhatItCannotRun) {
    DemoWorkspace ws;
    BatchRun run = ws.Run("automap", {"--sim-case", "Nowhere", "--process-case", "Design"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains("no simulation case \"Nowhere\"")) << run.stdErr.toStdString();
    run = ws.Run("automap", {"--sim-case", "Base", "--process-case", "Design", "--tabs", "pumps"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains("Unknown tab \"pumps\"")) << run.stdErr.toStdString();
    run = ws.Run("automap", {"--process-case", "Design"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains("Missing --sim-case")) << run.stdErr.toStdString();
}
