// The four real DWSIM flowsheets imported by the batch program into fresh demo
// workspaces, and checked against what their own XML says.

#include "DwsimFlowsheetFacts.h"
#include "E2eWorkspace.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QString FlowsheetPath(const char* file) {
    return SourceFile(QStringLiteral("tests/readers/dwsim/fixtures/") + QLatin1String(file));
}

// The workspace's value as read back, against the file's SI value converted
// with the shipped units file; 15 significant digits survive the conversion.
void ExpectConverted(const std::optional<QString>& stored, std::optional<double> si, double factor,
                     const QString& what) {
    ASSERT_TRUE(si) << what.toStdString() << ": the file has no value";
    ASSERT_TRUE(stored) << what.toStdString() << ": not in the workspace";
    bool ok = false;
    const double value = stored->toDouble(&ok);
    ASSERT_TRUE(ok) << what.toStdString() << ": " << stored->toStdString();
    const double expected = *si * factor;
    // The tolerance is relative with an absolute floor. A pressure of 101325 Pa with factor 0.001
    // is expected as 101.325 and may differ by about 1e-11. Below an expected value of 10 the
    // floor of 1e-12 takes over, which also keeps a zero flow comparable.
    EXPECT_NEAR(value, expected, std::max(1e-12, std::fabs(expected) * 1e-13))
        << what.toStdString();
}

// Takes the number after the prefix: "OUT2" with "OUT" gives 2. Another prefix gives -1 and a bare
// "IN" gives 0. The file's connectors count from 1, so neither result can match one of them.
int PortNumber(const QString& port, const char* prefix) {
    if (!port.startsWith(QLatin1String(prefix))) return -1;
    return port.mid(int(qstrlen(prefix))).toInt();
}

// Shared by all tests here, so they run with the same case names and options. The echo and report
// files go to the workspace's own scratch folder.
BatchRun ImportWithDiagram(DemoWorkspace& ws, const QString& path) {
    return ws.Import({QStringLiteral("--results"), path, QStringLiteral("--sim-case"),
                      QStringLiteral("DWSIM run"), QStringLiteral("--process-case"),
                      QStringLiteral("Design"), QStringLiteral("--diagram"),
                      QStringLiteral("--echo"), ws.File(QStringLiteral("echo.txt")),
                      QStringLiteral("--report"), ws.File(QStringLiteral("report.xml"))});
}

// The parameter is the fixture's file name, and each TEST_P below runs once per flowsheet.
class DwsimFlowsheet : public testing::TestWithParam<const char*> {};

TEST_P(DwsimFlowsheet, ImportsEveryStreamAndUnitOperationOfTheDrawing) {
    const QString path = FlowsheetPath(GetParam());
    const DwsimFlowsheetFacts facts = ReadDwsimFacts(path);
    // Without these two checks an empty fact list would let the loops below pass without comparing
    // anything.
    ASSERT_FALSE(facts.streams.empty());
    ASSERT_FALSE(facts.unitOperations.empty());

    DemoWorkspace ws;
    const BatchRun run = ImportWithDiagram(ws, path);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    ASSERT_GT(design, 0);
    const QString dwsim = QStringLiteral("DWSIM");

    // Material streams only, each under its tag with the file's values in
    // the workspace's units.
    EXPECT_EQ(ws.SimObjects(dwsim, QStringLiteral("Stream")).size(), facts.streams.size());
    // Maps OIDs back to tags, so that the connectivity rows, which hold OIDs, can be compared with
    // the file's connectors, which are recorded by tag.
    QHash<qint32, QString> streamTags;
    for (const DwsimStreamFacts& stream : facts.streams) {
        const qint32 oid = ws.SimObject(dwsim, QStringLiteral("Stream"), stream.tag);
        ASSERT_GT(oid, 0) << stream.tag.toStdString();
        streamTags.insert(oid, stream.tag);
        // The factors turn the file's SI values into the stored units: K stays as it is, Pa times
        // 0.001 is kPa, kg/s times 3600 is kg/h, and mol/s times 3.6 is kmol/h.
        ExpectConverted(ws.Result(oid, design, QStringLiteral("TEMP")), stream.temperature, 1,
                        stream.tag + QStringLiteral(" TEMP"));
        ExpectConverted(ws.Result(oid, design, QStringLiteral("PRES")), stream.pressure, 0.001,
                        stream.tag + QStringLiteral(" PRES"));
        ExpectConverted(ws.Result(oid, design, QStringLiteral("MASSFLOW")), stream.massFlow, 3600,
                        stream.tag + QStringLiteral(" MASSFLOW"));
        ExpectConverted(ws.Result(oid, design, QStringLiteral("MOLEFLOW")), stream.molarFlow, 3.6,
                        stream.tag + QStringLiteral(" MOLEFLOW"));
        EXPECT_EQ(ws.Db()
                      .Scalar(QStringLiteral("SELECT class_name FROM objects WHERE oid = ?"), {oid})
                      .toString(),
                  QStringLiteral("Simulation Stream"));
    }

    // The count catches extra blocks, such as an energy stream imported as one, while the loop
    // below catches missing tags.
    EXPECT_EQ(ws.SimObjects(dwsim, QStringLiteral("Block")).size(), facts.unitOperations.size());
    QHash<qint32, QString> unitTags;
    for (const QString& tag : facts.unitOperations) {
        const qint32 oid = ws.SimObject(dwsim, QStringLiteral("Block"), tag);
        ASSERT_GT(oid, 0) << tag.toStdString();
        unitTags.insert(oid, tag);
    }

    // Connectivity: exactly the drawing's connectors between unit operations
    // and material streams.
    std::set<DwsimConnection> stored;
    for (const auto& row : ws.Db().Rows(QStringLiteral(
             "SELECT stream_oid, from_oid, to_oid, from_port, to_port FROM stream_connectivity"))) {
        const QString stream = streamTags.value(row[0].toInt());
        ASSERT_FALSE(stream.isEmpty()) << "connectivity of an object that is no DWSIM stream";
        // One row can yield two connections. A stream from unit A's OUT1 to unit B's IN2 is stored
        // as (stream, A, false, 1) and (stream, B, true, 2). A null or non-positive OID marks an
        // open end and adds nothing.
        if (!row[1].isNull() && row[1].toInt() > 0)
            stored.insert({stream, unitTags.value(row[1].toInt()), false,
                           PortNumber(row[3].toString(), "OUT")});
        if (!row[2].isNull() && row[2].toInt() > 0)
            stored.insert({stream, unitTags.value(row[2].toInt()), true,
                           PortNumber(row[4].toString(), "IN")});
    }
    // An OID that is no known block has an empty tag in the stored set, so it shows up here as a
    // difference, as do missing, extra or wrongly numbered connections.
    EXPECT_EQ(stored, facts.connections);
}

TEST_P(DwsimFlowsheet, DrawsTheDiagram) {
    const QString path = FlowsheetPath(GetParam());
    const DwsimFlowsheetFacts facts = ReadDwsimFacts(path);
    DemoWorkspace ws;
    const BatchRun run = ImportWithDiagram(ws, path);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    ws.Open();

    // The drawing as the workspace's diagram: one symbol per unit operation,
    // one connector per material stream.
    EXPECT_FALSE(run.stdErr.contains(QLatin1String("--diagram ignored")))
        << run.stdErr.toStdString();
    const auto diagrams = ws.Db().Rows(QStringLiteral("SELECT oid FROM diagrams"));
    // Must hold before diagrams[0] is used in the queries below.
    ASSERT_EQ(diagrams.size(), 1u);
    EXPECT_EQ(
        ws.Db()
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM diagram_symbols WHERE diagram_oid = ?"),
                    {diagrams[0][0]})
            .toInt(),
        int(facts.unitOperations.size()));
    // Counted per stream, not per connection: a stream between two units has two entries in
    // facts.connections but one connector in the diagram.
    EXPECT_EQ(
        ws.Db()
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM diagram_connectors WHERE diagram_oid = ?"),
                    {diagrams[0][0]})
            .toInt(),
        int(facts.streams.size()));
}

TEST(DwsimBrokenFlowsheet, IsReportedAndImportsNothing) {
    DemoWorkspace ws;
    QFile tiny(SourceFile(QStringLiteral("tests/readers/dwsim/fixtures/tiny.dwxml")));
    ASSERT_TRUE(tiny.open(QIODevice::ReadOnly));
    QByteArray text = tiny.readAll();
    // Points one connector at an object that does not exist. Should the fixture's text change so
    // that nothing is replaced, the checks for "GHOST" below fail instead of passing unnoticed.
    text.replace("AttachedToObjID=\"MAT-2\"", "AttachedToObjID=\"GHOST\"");
    const QString path = ws.File(QStringLiteral("broken.dwxml"));
    QFile broken(path);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(text);
    // Closing flushes the text to disk before the separate batch process reads it.
    broken.close();

    const BatchRun run = ImportWithDiagram(ws, path);
    EXPECT_EQ(run.exitCode, 2) << run.stdErr.toStdString();
    // The message has to give the file and a line in it, not just the bad name.
    EXPECT_TRUE(run.stdErr.contains(path + QStringLiteral(", line "))) << run.stdErr.toStdString();
    EXPECT_TRUE(run.stdErr.contains(QStringLiteral("\"GHOST\", which is not in the drawing")))
        << run.stdErr.toStdString();
    // Looks into the workspace itself, since a failing exit code alone would not rule out a partly
    // written import.
    ws.Open();
    EXPECT_TRUE(ws.SimObjects(QStringLiteral("DWSIM"), QStringLiteral("Stream")).empty());
    EXPECT_TRUE(ws.SimObjects(QStringLiteral("DWSIM"), QStringLiteral("Block")).empty());
}

INSTANTIATE_TEST_SUITE_P(OpenFlowsheets, DwsimFlowsheet,
                         testing::Values("benzene-toluene-distillation.dwxmz",
                                         "biogas-to-grid.dwxmz",
                                         "natural-gas-dew-point-control.dwxmz",
                                         "propane-refrigeration-cycle.dwxmz"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // Test names may hold only letters, digits and underscores, so
                             // "biogas-to-grid.dwxmz" becomes "biogas_to_grid".
                             QString name = QString::fromLatin1(param.param).section('.', 0, 0);
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

}  // namespace
