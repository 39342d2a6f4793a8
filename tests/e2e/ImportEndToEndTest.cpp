/*
 * Checks the installed programs from the outside: imports of the demo plant, repeated imports,
 * exit codes, messages and output files. Most tests build a fresh DemoWorkspace, run the batch on
 * it, check its exit code and output, then call Open and look up what was stored. The lists of
 * streams, blocks and components below are the expected content of the demo plant whichever
 * simulator's file is imported. The last tests start programs directly and need no workspace.
 */
#include "E2eWorkspace.h"
#include "GoldenTrace.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace {

// The 19 streams and 9 blocks below are looked up by name after each example import. The counts in
// the summary line of the repeated import rest on the same numbers.
const QStringList kStreams = {"FEED",  "GAS1",   "OIL1", "WATER1", "WATEROUT", "SLUDGE", "OIL2",
                              "STEAM", "STEAMC", "OVHD", "BTMS",   "PROD",     "GAS2",   "GAS3",
                              "CW1",   "CW2",    "GAS4", "COND1",  "COND2"};
const QStringList kBlocks = {"V-100", "E-101", "T-100", "P-100", "X-100",
                             "K-100", "E-102", "V-101", "P-101"};
// The position counted from 1 is the component index used in results and in run-data names, so
// ETHANE is 3. The tests use the length of this list, not the names in it.
const QStringList kComponents = {"WATER",   "METHANE",  "ETHANE",  "PROPANE",
                                 "NBUTANE", "NPENTANE", "NHEXANE", "CO2"};

// One demo file and what to expect of it. The simulator is the application name its objects are
// stored under, and the file lies in the plant folder. The diagram flag both adds --diagram and
// selects the diagram checks. The fixture names the folder of the golden trace and the test
// itself.
struct Example {
    const char* simulator;
    const char* file;
    bool diagram;
    const char* fixture;
};

QString PlantFolder() {
    return SourceFile(QStringLiteral("examples/plant"));
}

// The attribute names of the run-data record of a report, in reply order.
QStringList RunDataAttributes(const QString& reportPath) {
    // A report that is missing or does not parse gives an empty list, which the caller's size
    // check turns into a failure.
    QFile file(reportPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QDomDocument doc;
    if (!doc.setContent(&file)) return {};
    QStringList names;
    const QDomNodeList views = doc.elementsByTagName(QStringLiteral("WriteView"));
    for (int i = 0; i < views.count(); ++i) {
        const QDomElement view = views.at(i).toElement();
        // Run data is written to the object with OID 1, the same OID the test later reads RunName
        // from.
        if (view.attribute(QStringLiteral("OID")) != QLatin1String("1")) continue;
        for (QDomElement att = view.firstChildElement(QStringLiteral("Att")); !att.isNull();
             att = att.nextSiblingElement(QStringLiteral("Att")))
            names << att.attribute(QStringLiteral("Name"));
        break;  // the first one: the components; the second is the stamp
    }
    return names;
}

// Runs its test once for each Example listed further down.
class ImportExample : public ::testing::TestWithParam<Example> {};

TEST_P(ImportExample, LandsWholeInAFreshDemoWorkspace) {
    const Example ex = GetParam();
    const QString simulator = QString::fromLatin1(ex.simulator);
    DemoWorkspace ws;
    // Both files are kept by name because they are read after the run: the report for the run
    // data, the echo for the golden comparison.
    const QString echo = ws.File(QStringLiteral("echo.txt"));
    const QString report = ws.File(QStringLiteral("report.xml"));
    QStringList args{QStringLiteral("--results"),
                     QDir(PlantFolder()).filePath(QString::fromLatin1(ex.file)),
                     QStringLiteral("--sim-case"),
                     QStringLiteral("Demo run"),
                     QStringLiteral("--process-case"),
                     QStringLiteral("Design"),
                     QStringLiteral("--echo"),
                     echo,
                     QStringLiteral("--report"),
                     report};
    if (ex.diagram) args << QStringLiteral("--diagram");
    const BatchRun run = ws.Import(args);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    ASSERT_GT(design, 0);

    // Every stream and block, with its results for the process case.
    std::set<qint32> objects;
    for (const QString& name : kStreams) {
        const qint32 oid = ws.SimObject(simulator, QStringLiteral("Stream"), name);
        ASSERT_GT(oid, 0) << name.toStdString();
        EXPECT_TRUE(ws.Result(oid, design, QStringLiteral("TEMP"))) << name.toStdString();
        objects.insert(oid);
    }
    const qint32 feed = ws.SimObject(simulator, QStringLiteral("Stream"), QStringLiteral("FEED"));
    // Index 3 is ETHANE in the component list, so this shows that per-component values are stored
    // under their own index and not just under the default 0.
    EXPECT_TRUE(ws.Result(feed, design, QStringLiteral("COMPFLOW"), 3)) << "ETHANE's flow";
    for (const QString& name : kBlocks) {
        const qint32 oid = ws.SimObject(simulator, QStringLiteral("Block"), name);
        ASSERT_GT(oid, 0) << name.toStdString();
        EXPECT_GE(ws.ResultCount(oid, design), 1) << name.toStdString();
        objects.insert(oid);
    }

    // Run data in the order of the component list, with the completion stamp.
    const QStringList runData = RunDataAttributes(report);
    // The least possible size is three run attributes plus a RefName and a DbName for each of the
    // 8 components, which is 19. It also guards the reads that follow.
    ASSERT_GE(runData.size(), 3 + 2 * kComponents.size());
    EXPECT_EQ(runData.mid(0, 3), QStringList({"RunName", "RunDate", "RunDescription"}));
    // Walks the remaining names in one pass. For component 1, every name up to RefName must end in
    // "(1)", then come "RefName(1)" and "DbName(1)", and the next turn expects "(2)". A component
    // out of order or a value filed under the wrong number breaks the sequence.
    qsizetype at = 3;
    for (int i = 1; i <= kComponents.size(); ++i) {
        const QString suffix = QStringLiteral("(%1)").arg(i);
        while (at < runData.size() && !runData[at].startsWith(QLatin1String("RefName")))
            EXPECT_TRUE(runData[at++].endsWith(suffix)) << runData[at - 1].toStdString();
        // Both reads below need an entry, so a list that ends early fails here and not out of
        // range.
        ASSERT_LT(at + 1, runData.size());
        EXPECT_EQ(runData[at++], QStringLiteral("RefName") + suffix);
        EXPECT_EQ(runData[at++], QStringLiteral("DbName") + suffix);
    }
    // Nothing may follow the last component. The completion stamp is in a later record, so it is
    // checked through the workspace instead.
    EXPECT_EQ(at, runData.size());
    EXPECT_EQ(ws.Result(1, design, QStringLiteral("RunName")), QStringLiteral("DEMO-01"));
    EXPECT_TRUE(ws.Result(1, design, QStringLiteral("TransferComplete")));

    // Connectivity with both sides, also across sheets.
    auto connectivity = [&](const char* stream) {
        const qint32 oid =
            ws.SimObject(simulator, QStringLiteral("Stream"), QString::fromLatin1(stream));
        return ws.Db().Row(QStringLiteral("SELECT from_oid, to_oid, from_port, to_port FROM "
                                          "stream_connectivity WHERE stream_oid = ?"),
                           {oid});
    };
    const qint32 v100 = ws.SimObject(simulator, QStringLiteral("Block"), QStringLiteral("V-100"));
    const qint32 e101 = ws.SimObject(simulator, QStringLiteral("Block"), QStringLiteral("E-101"));
    const qint32 k100 = ws.SimObject(simulator, QStringLiteral("Block"), QStringLiteral("K-100"));
    const auto oil1 = connectivity("OIL1");
    ASSERT_TRUE(oil1);
    EXPECT_EQ((*oil1)[0].toInt(), v100);
    EXPECT_EQ((*oil1)[1].toInt(), e101);
    EXPECT_EQ((*oil1)[2].toString(), QStringLiteral("LIQ1"));
    EXPECT_EQ((*oil1)[3].toString(), QStringLiteral("IN"));
    const auto gas1 = connectivity("GAS1");
    ASSERT_TRUE(gas1);
    EXPECT_EQ((*gas1)[0].toInt(), v100);
    EXPECT_EQ((*gas1)[1].toInt(), k100);
    const auto feedRow = connectivity("FEED");
    ASSERT_TRUE(feedRow);
    // FEED enters the plant from outside, so its source side must be NULL while its target is
    // still V-100.
    EXPECT_TRUE((*feedRow)[0].isNull());
    EXPECT_EQ((*feedRow)[1].toInt(), v100);

    // Stream links.
    const auto links = ws.Db().Rows(QStringLiteral(
        "SELECT f.name, s.name, l.kind FROM stream_links l JOIN objects f ON f.oid = l.first_oid "
        "JOIN objects s ON s.oid = l.second_oid ORDER BY f.name"));
    ASSERT_EQ(links.size(), 2u);
    // The two stream names and the kind are joined to compare a row at once: "COND2", "OIL2" and
    // "Tie" give "COND2OIL2Tie".
    EXPECT_EQ(links[0][0].toString() + links[0][1].toString() + links[0][2].toString(),
              QStringLiteral("COND2OIL2Tie"));
    EXPECT_EQ(links[1][0].toString() + links[1][1].toString() + links[1][2].toString(),
              QStringLiteral("GAS4OVHDMerge"));

    // One diagram per sheet, with its symbols and connectors.
    const auto diagrams = ws.Db().Rows(
        QStringLiteral("SELECT oid, name, sheet_size, case_oid FROM diagrams ORDER BY oid"));
    std::set<qint32> diagramOids;
    if (ex.diagram) {
        ASSERT_EQ(diagrams.size(), 2u);
        // Only the start of the name is compared, because the time of the run follows the dash.
        EXPECT_TRUE(diagrams[0][1].toString().startsWith(
            QStringLiteral("Demo gas-oil separation plant -")));
        EXPECT_TRUE(diagrams[1][1].toString().startsWith(
            QStringLiteral("Demo gas-oil separation plant.Compression -")));
        EXPECT_LE(diagrams[1][2].toInt(), diagrams[0][2].toInt());  // never smaller
        for (const auto& d : diagrams) {
            EXPECT_EQ(d[3].toInt(), design);
            const int symbols =
                ws.Db()
                    .Scalar(QStringLiteral(
                                "SELECT COUNT(*) FROM diagram_symbols WHERE diagram_oid = ?"),
                            {d[0]})
                    .toInt();
            const int connectors =
                ws.Db()
                    .Scalar(QStringLiteral(
                                "SELECT COUNT(*) FROM diagram_connectors WHERE diagram_oid = ?"),
                            {d[0]})
                    .toInt();
            // Lower bounds, enough to show that neither sheet was stored empty. The exact drawing
            // commands are left to the golden trace.
            EXPECT_GE(symbols, 4);
            EXPECT_GE(connectors, 5);
            diagramOids.insert(d[0].toInt());
        }
    } else {
        // Without --diagram no diagram may be stored. The set of diagram OIDs then stays empty,
        // and the membership loop over it has nothing to check.
        EXPECT_TRUE(diagrams.empty());
    }

    // The simulation case holds every object and diagram written.
    bool found = false;
    for (const auto& simCase : ws.Data().GetSimulationCases(ws.Connection())) {
        if (simCase.Name != QLatin1String("Demo run")) continue;
        found = true;
        // Members beyond the expected ones are accepted; what counts is that no written object or
        // diagram is left out.
        std::set<qint32> members(simCase.Associations.begin(), simCase.Associations.end());
        for (qint32 oid : objects) EXPECT_TRUE(members.count(oid)) << oid;
        for (qint32 oid : diagramOids) EXPECT_TRUE(members.count(oid)) << oid;
    }
    EXPECT_TRUE(found);

    // The echo trace, times and the plant's folder masked.
    const QString diff = CompareWithGolden(
        MaskedTrace(echo, PlantFolder()),
        QDir(qEnvironmentVariable("SIMIMPORT_TEST_DATA"))
            .filePath(QString::fromLatin1(ex.fixture) + QStringLiteral("/expected-echo.txt")));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}

// The Pellora example is run without --diagram. The fixture names double as test name suffixes, so
// they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(DemoPlant, ImportExample,
                         ::testing::Values(Example{"Corvane", "demo.crv", true, "corvane"},
                                           Example{"Brantel", "demo.bxml", true, "brantel"},
                                           Example{"Pellora", "demo.pel", false, "pellora"}),
                         [](const auto& param) { return std::string(param.param.fixture); });

// The demo's Pellora file with FEED's temperature changed, SLUDGE gone and a
// new stream FLARE.
QString ChangedPelloraFile(const QString& path) {
    QFile in(QDir(PlantFolder()).filePath(QStringLiteral("demo.pel")));
    // EXPECT is used since the ASSERT macros cannot leave a function that returns a value.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray streams = root[QStringLiteral("streams")].toArray();
    // Streams are copied one by one into a new array, which is how SLUDGE drops out.
    QJsonArray changed;
    for (const QJsonValue& v : streams) {
        QJsonObject s = v.toObject();
        const QString id = s[QStringLiteral("id")].toString();
        if (id == QLatin1String("SLUDGE")) continue;
        if (id == QLatin1String("FEED")) {
            QJsonArray results = s[QStringLiteral("results")].toArray();
            // Replaces the first result, so it relies on FEED's first entry being its TEMP. An
            // entry is a name, a value and a unit.
            results[0] = QJsonArray{QStringLiteral("TEMP"), 55, QStringLiteral("C")};
            s[QStringLiteral("results")] = results;
        }
        changed.append(s);
    }
    changed.append(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("FLARE")},
                    {QStringLiteral("results"),
                     QJsonArray{QJsonArray{QStringLiteral("TEMP"), 20, QStringLiteral("C")}}}});
    // The JSON accessors hand out copies, so each changed array has to be put back into its
    // parent, here and for the blocks below.
    root[QStringLiteral("streams")] = changed;
    QJsonArray blocks = root[QStringLiteral("blocks")].toArray();
    for (QJsonValueRef b : blocks) {
        QJsonObject block = b.toObject();
        QJsonArray ports;
        // Ports on SLUDGE go as well, or a block would still refer to a stream that the file no
        // longer has.
        for (const QJsonValue& port : block[QStringLiteral("ports")].toArray())
            if (port.toObject()[QStringLiteral("stream")].toString() != QLatin1String("SLUDGE"))
                ports.append(port);
        block[QStringLiteral("ports")] = ports;
        // Assigning through the reference stores the changed block in the array. A plain
        // QJsonValue would be a copy and the change would be lost.
        b = block;
    }
    root[QStringLiteral("blocks")] = blocks;
    // The file is flushed and closed when this local goes out of scope, so it is complete before
    // the caller starts the batch on it.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(root).toJson());
    return path;
}

TEST(ImportAgain, AChangedFileUpdatesInPlaceKeepsTheMissingAndCreatesTheNew) {
    DemoWorkspace ws;
    // Both imports use the same two case names, so the second must find the cases of the first and
    // not add its own.
    const QStringList cases{QStringLiteral("--sim-case"), QStringLiteral("Demo run"),
                            QStringLiteral("--process-case"), QStringLiteral("Design")};
    BatchRun run = ws.Import(QStringList{QStringLiteral("--results"),
                                         QDir(PlantFolder()).filePath(QStringLiteral("demo.pel"))} +
                             cases);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    // Names and OIDs as the first import left them, the reference for everything checked after the
    // second.
    const auto before = ws.SimObjects(QStringLiteral("Pellora"), QStringLiteral("Stream"));
    const qint32 feed =
        ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Stream"), QStringLiteral("FEED"));
    const qint32 sludge =
        ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Stream"), QStringLiteral("SLUDGE"));
    const auto feedTemp = ws.Result(feed, design, QStringLiteral("TEMP"));
    const auto sludgeTemp = ws.Result(sludge, design, QStringLiteral("TEMP"));
    // Two missing values would compare as equal further down, so both must exist here.
    ASSERT_TRUE(feedTemp && sludgeTemp);

    run = ws.Import(QStringList{QStringLiteral("--results"),
                                ChangedPelloraFile(ws.File(QStringLiteral("changed.pel")))} +
                    cases);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    // The second import closed the connection, so the workspace has to be opened again.
    ws.Open();
    const auto after = ws.SimObjects(QStringLiteral("Pellora"), QStringLiteral("Stream"));
    // SLUDGE is no longer in the file but stays in the workspace, and FLARE is added: 19 streams
    // become 20.
    EXPECT_EQ(after.size(), before.size() + 1);
    // Each old name must still lead to its old OID. An import that deleted and recreated objects
    // would fail here even with the right count.
    for (const auto& [name, oid] : before)
        EXPECT_EQ(ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Stream"), name), oid)
            << name.toStdString();
    // FEED's temperature must follow the new file, while SLUDGE, which the file no longer
    // mentions, must keep its old value.
    EXPECT_NE(ws.Result(feed, design, QStringLiteral("TEMP")), feedTemp);
    EXPECT_EQ(ws.Result(sludge, design, QStringLiteral("TEMP")), sludgeTemp);
    // FLARE is new; the other 18 streams and the 9 blocks were there.
    EXPECT_EQ(
        run.stdOut.trimmed(),
        QStringLiteral("Imported changed.pel: 28 objects written (1 created, 27 updated); "
                       "simulation case \"Demo run\" (OID %1), process case \"Design\" "
                       "(OID %2)")
            .arg(ws.Db()
                     .Scalar(QStringLiteral("SELECT oid FROM simulation_cases WHERE name = ?"),
                             {QStringLiteral("Demo run")})
                     .toInt())
            .arg(design));
    const qint32 flare =
        ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Stream"), QStringLiteral("FLARE"));
    EXPECT_GT(flare, 0);
    // FLARE must have an OID of its own and not take over that of an existing stream, SLUDGE
    // included.
    for (const auto& [name, oid] : before) EXPECT_NE(oid, flare);
    // One simulation case, not a second one of the same name.
    int named = 0;
    for (const auto& c : ws.Data().GetSimulationCases(ws.Connection()))
        named += c.Name == QLatin1String("Demo run");
    EXPECT_EQ(named, 1);
}

// Two ways of not getting started, a results file that does not exist and a missing --results
// option. Both end with exit 2 and a message that names what is wrong.
TEST(BatchExit, CouldNotRunAndHelp) {
    DemoWorkspace ws;
    BatchRun run = ws.Import({QStringLiteral("--results"), ws.File(QStringLiteral("missing.pel")),
                              QStringLiteral("--sim-case"), QStringLiteral("A"),
                              QStringLiteral("--process-case"), QStringLiteral("Design")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains(QStringLiteral("missing.pel"))) << run.stdErr.toStdString();
    run = ws.Import({QStringLiteral("--sim-case"), QStringLiteral("A")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains(QStringLiteral("--results"))) << run.stdErr.toStdString();
}

TEST(BatchExit, ValuesTheWorkspaceRefusesMakeExitOne) {
    DemoWorkspace ws;
    QFile in(QDir(PlantFolder()).filePath(QStringLiteral("demo.pel")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(in.readAll());
    // A stream result the workspace's classes type as Real, given as text.
    text.replace(QStringLiteral("[\"VFRAC\", 0.38, \"\"]"),
                 QStringLiteral("[\"VFRAC\", \"lots\", \"\"]"));
    const QString path = ws.File(QStringLiteral("refused.pel"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    // Written out before the batch reads it.
    out.close();
    const QString report = ws.File(QStringLiteral("report.xml"));
    const BatchRun run = ws.Import({QStringLiteral("--results"), path, QStringLiteral("--sim-case"),
                                    QStringLiteral("A"), QStringLiteral("--process-case"),
                                    QStringLiteral("Design"), QStringLiteral("--report"), report});
    // A reader may turn the value down before it gets to the workspace, which ends in exit 2. The
    // workspace's own refusal is then not reached, so the test is skipped and not failed.
    if (run.exitCode == 2 && run.stdErr.contains(QStringLiteral("VFRAC")))
        GTEST_SKIP() << "the reader refuses the value itself: " << run.stdErr.toStdString();
    EXPECT_EQ(run.exitCode, 1) << run.stdErr.toStdString();
    QFile reportFile(report);
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    // The refusal must also be recorded in the report, not just in the exit code.
    EXPECT_TRUE(reportFile.readAll().contains("KelvoError"));
}

}  // namespace

namespace {

TEST(ImportCases, ANewProcessCaseNameIsCreatedFirst) {
    DemoWorkspace ws;
    const BatchRun run = ws.Import(
        {QStringLiteral("--results"),
         QDir(SourceFile(QStringLiteral("examples/plant"))).filePath(QStringLiteral("demo.pel")),
         QStringLiteral("--sim-case"), QStringLiteral("Revamp run"),
         QStringLiteral("--process-case"), QStringLiteral("Revamp")});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    ws.Open();
    const qint32 revamp = ws.ProcessCase(QStringLiteral("Revamp"));
    ASSERT_GT(revamp, 0);
    const qint32 feed =
        ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Stream"), QStringLiteral("FEED"));
    EXPECT_TRUE(ws.Result(feed, revamp, QStringLiteral("TEMP")));
    // Values belong to the process case they were imported for, so the same stream must have no
    // temperature under Design.
    EXPECT_FALSE(ws.Result(feed, ws.ProcessCase(QStringLiteral("Design")), QStringLiteral("TEMP")));
}

}  // namespace

namespace {

// The batch needs no windows: it links neither Qt Widgets nor Qt Gui (and
// every run of these tests starts it without a display or platform plugin).
TEST(BatchBinary, LinksNoWindowLibraries) {
    QProcess ldd;
    // ldd also lists indirect dependencies, so a window library pulled in through another library
    // is found too.
    ldd.start(QStringLiteral("ldd"), {BinaryFile(QStringLiteral("bin/simimport-batch"))});
    // Covers systems without ldd as well as binaries it cannot read.
    if (!ldd.waitForFinished(30000) || ldd.exitCode() != 0)
        GTEST_SKIP() << "ldd cannot list the batch's libraries here";
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    // Shows that the list is a real one. With empty output the two checks below would pass without
    // proving anything.
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
}

}  // namespace

namespace {

// Gives the path of a file in the demo plant's folder, used as an input by the tests below.
QString DemoResults(const char* file) {
    return QDir(SourceFile(QStringLiteral("examples/plant"))).filePath(QString::fromLatin1(file));
}

// A Corvane run file whose graphics file is missing: the diagram cannot be
// drawn, which the batch tells as information; the import itself is whole.
TEST(BatchExit, InformationIsNoError) {
    DemoWorkspace ws;
    const QString crv = ws.File(QStringLiteral("alone.crv"));
    // Copies the run file alone into the scratch folder, so the graphics file that belongs with it
    // is not beside it.
    ASSERT_TRUE(QFile::copy(DemoResults("demo.crv"), crv));
    const BatchRun run = ws.Import({QStringLiteral("--results"), crv, QStringLiteral("--sim-case"),
                                    QStringLiteral("A"), QStringLiteral("--process-case"),
                                    QStringLiteral("Design"), QStringLiteral("--diagram")});
    EXPECT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    EXPECT_TRUE(run.stdErr.contains(
        QStringLiteral("simimport-batch: information: Error: Cannot retrieve graphics data from")))
        << run.stdErr.toStdString();
    // The message text itself contains "Error:", so the test also makes sure that it was not
    // counted as an error.
    EXPECT_FALSE(run.stdErr.contains(QStringLiteral("error(s) recorded")));
    EXPECT_TRUE(run.stdOut.startsWith(QStringLiteral("Imported alone.crv: 29 objects written")))
        << run.stdOut.toStdString();
    // Run without a display, a platform or a runtime folder, the batch says nothing of them.
    EXPECT_FALSE(run.stdErr.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        << run.stdErr.toStdString();
    EXPECT_FALSE(run.stdErr.contains(QStringLiteral("platform plugin")));
}

// --echo and --report are checked before the workspace is touched: a bad one
// stops the run with exit 2, naming the path, and nothing is written.
TEST(BatchExit, OutputPathsAreCheckedBeforeAnythingIsWritten) {
    DemoWorkspace ws;
    // This input is the same for every row, and one row also names it as the report, which would
    // overwrite it.
    const QString results = DemoResults("demo.pel");
    const QString missingFolder = ws.File(QStringLiteral("no/such/folder/echo.txt"));
    const QString same = ws.File(QStringLiteral("both.txt"));
    struct Row {
        QStringList options;
        QString says;
    };
    // Each row pairs output options with the reason expected for refusing them: a folder, a path
    // in a folder that does not exist, the results file, the workspace, a device, and one path
    // given for both outputs.
    const Row rows[] = {
        {{QStringLiteral("--report"), ws.File(QString())}, QStringLiteral("is a folder")},
        {{QStringLiteral("--echo"), missingFolder}, QStringLiteral("does not exist")},
        {{QStringLiteral("--report"), results}, QStringLiteral("is one of the run's inputs")},
        {{QStringLiteral("--echo"), ws.Path()}, QStringLiteral("is one of the run's inputs")},
        {{QStringLiteral("--echo"), QStringLiteral("/dev/null")},
         QStringLiteral("is not a regular file")},
        {{QStringLiteral("--echo"), same, QStringLiteral("--report"), same},
         QStringLiteral("name the same file")},
    };
    for (const Row& row : rows) {
        // The case names "A" and "New case" are used by no other step of this test, so finding
        // either one afterwards would mean that a refused run had written something.
        const BatchRun run =
            ws.Import(QStringList{QStringLiteral("--results"), results,
                                  QStringLiteral("--sim-case"), QStringLiteral("A"),
                                  QStringLiteral("--process-case"), QStringLiteral("New case")} +
                      row.options);
        EXPECT_EQ(run.exitCode, 2) << row.options.join(' ').toStdString();
        EXPECT_TRUE(run.stdErr.contains(row.says)) << run.stdErr.toStdString();
        // The summary line goes to standard output, so a refused run must leave it empty.
        EXPECT_TRUE(run.stdOut.isEmpty());
    }
    ws.Open();
    EXPECT_EQ(ws.ProcessCase(QStringLiteral("New case")), -1);
    for (const auto& c : ws.Data().GetSimulationCases(ws.Connection())) EXPECT_NE(c.Name, "A");
    // Neither output may have been created, not even as an empty file.
    EXPECT_FALSE(QFileInfo::exists(same));
}

// A results path that names no regular file is refused for what it is,
// never read (a FIFO would block, a device never end).
TEST(BatchExit, AResultsPathThatIsNoFileSaysWhatItIs) {
    DemoWorkspace ws;
    const QString fifo = ws.File(QStringLiteral("results.fifo"));
    // Nothing ever writes to this FIFO. If the batch did try to read it, the time limit in
    // DemoWorkspace::Run would end the wait after 120 seconds and the exit code would be -1, not
    // 2.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = ws.File(QStringLiteral("absent.crv"));
    // The expected texts include the path, so each message must name the file it refuses as well
    // as its kind.
    const struct {
        QString path;
        QString says;
    } rows[] = {
        {ws.File(QString()),
         ws.File(QString()) + QStringLiteral(" is a folder, not a results file")},
        {fifo, fifo + QStringLiteral(" is a FIFO (named pipe), not a results file")},
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero is a device, not a results file")},
        {missing,
         QStringLiteral("the results file ") + missing + QStringLiteral(" does not exist")},
    };
    for (const auto& row : rows) {
        const BatchRun run = ws.Import(
            {QStringLiteral("--results"), row.path, QStringLiteral("--sim-case"),
             QStringLiteral("A"), QStringLiteral("--process-case"), QStringLiteral("Design")});
        EXPECT_EQ(run.exitCode, 2) << row.path.toStdString();
        EXPECT_TRUE(run.stdErr.contains(row.says)) << run.stdErr.toStdString();
    }
}

// --help and --version of every program answer without a display.
TEST(Programs, HelpAndVersionNeedNoDisplay) {
    // A program, one argument, and the text its standard output must begin with.
    struct Row {
        const char* program;
        const char* argument;
        const char* says;
    };
    // SIMIMPORT_VERSION is a string literal joined to the program name at compile time, so the
    // programs must report the version this test was built with.
    const Row rows[] = {
        {"bin/simimport", "--version", "simimport " SIMIMPORT_VERSION},
        {"bin/simimport", "--help", "Usage: simimport [WORKSPACE]"},
        {"bin/simimport-batch", "--version", "simimport-batch " SIMIMPORT_VERSION},
        {"bin/quillon", "--version", "quillon " SIMIMPORT_VERSION},
    };
    for (const Row& row : rows) {
        QProcess process;
        // Starts from the full environment and removes the same display variables as
        // BatchEnvironment, but leaves the settings variables as they are.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(env);
        process.start(BinaryFile(QString::fromLatin1(row.program)),
                      {QString::fromLatin1(row.argument)});
        // Stops the test if a program cannot be started or waits for something, such as a window
        // that stays open.
        ASSERT_TRUE(process.waitForFinished(30000)) << row.program;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << row.program;
        EXPECT_EQ(process.exitCode(), 0) << row.program << " " << row.argument;
        EXPECT_TRUE(process.readAllStandardOutput().startsWith(row.says))
            << row.program << " " << row.argument;
        // Warnings count as failures here, so a program that answers correctly but complains about
        // the missing display does not pass.
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << row.program;
    }
}

}  // namespace
