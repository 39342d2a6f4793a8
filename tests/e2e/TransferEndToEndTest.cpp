// The second main job end to end: each simulator's demo results imported by
// the batch, auto-mapped and transferred on the real engine, then read back
// through the data service; a second transfer by the batch on the reloaded
// mappings leaves the same workspace.

#include "E2eWorkspace.h"
#include "app/Reporter.h"
#include "external/ObjectService.h"
#include "import/DbConnection.h"
#include "mapping/AutoMap.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/ResultsTransfer.h"

#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/WorkspaceCheck.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Every message is kept; the test says which it accepts.
class RecordingReporter : public Reporter {
public:
    // Always answers Ok, whatever buttons are offered, so code that asks a question carries on.
    // The entry is stored as "title: text", which keeps the title visible when the list is printed
    // by a failing check.
    Answer Message(Kind, const QString& text, const QString& title, Buttons) override {
        messages << title + QStringLiteral(": ") + text;
        return Answer::Ok;
    }
    // Failures go into the same list as ordinary messages, without a title, so one check on an
    // empty list covers both kinds.
    void ShowFailure(const QString& description) override { messages << description; }
    void Status(const QString&) override {}
    void Progress(qint64, qint64) override {}
    QStringList messages;
};

// One parameter of the suite. The simulator name does double duty: it selects the simulation
// objects in the lookups and becomes the suffix of the test's name, so it has to be a valid and
// unique test name. The file is looked up under examples/plant/.
struct Example {
    const char* simulator;
    const char* file;
};

class TransferExample : public ::testing::TestWithParam<Example> {};

// Finds an engineering object by name. The empty application sets it apart from simulation
// objects, which can carry the same name: FEED exists on both sides. With no matching row the
// result is -1, which the callers' checks for an OID above zero catch.
qint32 EngineeringObject(DemoWorkspace& ws, const QString& name) {
    const QVariant oid = ws.Db().Scalar(
        QStringLiteral("SELECT oid FROM objects WHERE name = ? AND application = ''"), {name});
    return oid.isNull() ? -1 : oid.toInt();
}

double Number(const std::optional<QString>& value) {
    return value ? value->toDouble() : -1e300;
}

// What a transfer leaves: the stored mappings and every result, in order.
QStringList Contents(DemoWorkspace& ws) {
    // The rows are sorted by the queries, so two lists can be compared position by position. OIDs
    // are part of each line, so an object deleted and created again under a new OID would show up
    // as a difference.
    QStringList rows;
    for (const auto& row : ws.Db().Rows(QStringLiteral(
             "SELECT association, source_oid, target_oid FROM object_mappings ORDER BY 1, 2, 3")))
        rows << row[0].toString() + QLatin1Char(' ') + row[1].toString() + QLatin1Char('>') +
                    row[2].toString();
    // A result reads like "12/3 COMPFLOW(4)=0.5": object, case, attribute, component index, value.
    // The texts are passed in a single arg call, so a percent sign inside a value is not taken for
    // a placeholder.
    for (const auto& row : ws.Db().Rows(
             QStringLiteral("SELECT oid, case_oid, attribute, component_index, value FROM results"
                            " ORDER BY 1, 2, 3, 4")))
        rows << QStringLiteral("%1/%2 %3(%4)=%5")
                    .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(),
                         row[4].toString());
    for (const auto& row :
         ws.Db().Rows(QStringLiteral("SELECT oid, name FROM objects ORDER BY oid")))
        rows << row[0].toString() + QLatin1Char(' ') + row[1].toString();
    return rows;
}

// Runs in stages that depend on each other: import by the batch, one mapping planted by hand,
// mapping and transfer in this process, checks on the stored data, and finally the batch transfer
// on the same workspace. Assertions guard the values that later stages need.
TEST_P(TransferExample, AutoMapAndTransferLandInTheEngineeringObjects) {
    const Example ex = GetParam();
    const QString simulator = QString::fromLatin1(ex.simulator);
    DemoWorkspace ws;
    const BatchRun import = ws.Import({QStringLiteral("--results"),
                                       SourceFile(QStringLiteral("examples/plant/")) + ex.file,
                                       QStringLiteral("--sim-case"), QStringLiteral("Demo run"),
                                       QStringLiteral("--process-case"), QStringLiteral("Design")});
    ASSERT_EQ(import.exitCode, 0) << import.stdErr.toStdString();
    // The workspace is opened after the batch has finished, and opened again after the second
    // batch run further down, so the lookups read what the batch stored.
    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    ASSERT_GT(design, 0);

    // Looks the object up afresh on each call and does not cache the OID. The same lambda can
    // therefore tell after the transfer whether an object has been deleted, in which case it gives
    // -1.
    auto sim = [&](const char* kind, const char* name) {
        return ws.SimObject(simulator, QString::fromLatin1(kind), QString::fromLatin1(name));
    };
    // STEAM was mapped onto the locked Steam Supply by someone else.
    const qint32 steam = sim("Stream", "STEAM");
    const qint32 steamSupply = EngineeringObject(ws, QStringLiteral("Steam Supply"));
    ASSERT_GT(steam, 0);
    ASSERT_GT(steamSupply, 0);
    // Written straight into the table before the mapper loads, so the load meets it as a mapping
    // that already exists. Planting it after LoadDatabaseObjects would leave the mapper unaware of
    // it.
    ws.Db().Execute(QStringLiteral("INSERT INTO object_mappings (association, source_oid,"
                                   " target_oid) VALUES (?, ?, ?)"),
                    {QStringLiteral("Uo Equipment Transfer"), steam, steamSupply});
    // Counted before the transfer, to be compared with the count afterwards.
    const int steamSupplyResults = ws.ResultCount(steamSupply, design);

    RecordingReporter reporter;
    // The mapper asks the workspace through this callback whether one class derives from another.
    // It holds ws by reference, so ws has to outlive the mapper; declaring ws first ensures that.
    MapperModel mapper(reporter, [&ws](const QString& className, const QString& base) {
        return ws.Data().IsDerivedClass(ws.Connection(), className, base);
    });
    SimCasePtr simCase;
    for (const SimulationCaseRecord& row : ws.Data().GetSimulationCases(ws.Connection()))
        if (row.Name == QLatin1String("Demo run"))
            simCase = DbConnection::MakeSimCase(row.OID, row.Name, row.Associations.Items());
    // Stays null when no case has the name, and the load source below takes its raw pointer, so
    // the test stops here in that case.
    ASSERT_TRUE(simCase);
    const MapperLoadSource source{&ws.Connection(), &ws.Data(), simCase.get(),
                                  QStringLiteral("Demo run"), design};
    // The load reports through its return text: an empty text lets the test go on, and anything
    // else is printed as the reason it stopped.
    ASSERT_EQ(LoadDatabaseObjects(mapper, source), "");
    // Tabs 0 to 2 are mapped by name. The row counts in the transfer report are indexed the same
    // way: streams, equipment, ports.
    for (int tab = 0; tab < 3; ++tab) AutoMap(mapper.Tab(tab));
    // Port names differ from stream names: FEED enters V-100 by hand.
    MappingActions::AddPair(mapper.Tab(TabKind::Port), QStringLiteral("FEED"),
                            QStringLiteral("V-100 IN"), 0);
    // Neither the automatic mapping nor the pair added by hand may have raised a message. The
    // check stands before the transfer, so it speaks for the mapping steps alone.
    EXPECT_TRUE(reporter.messages.isEmpty()) << reporter.messages.join('\n').toStdString();

    mapper.SetOptions(TransferOptions::kDefault);
    // The services structure holds plain pointers to the connection, the data service and this
    // object, so this owner must stay alive until TransferResults has returned.
    const std::unique_ptr<ObjectService> objects = CreateQuillonObjectService();
    TransferServices services;
    services.Connection = &ws.Connection();
    services.Data = &ws.Data();
    services.Objects = objects.get();
    services.ProcessCaseID = design;
    const TransferReport report = TransferResults(mapper, services);
    EXPECT_EQ(report.ErrorCount, 0) << report.ErrorXml.toStdString();
    // The stream and equipment counts are lower bounds, which leaves room for demo files of
    // different size. Seven is the number of streams checked one by one below. The port count is
    // exact, since a single pair was added by hand.
    EXPECT_GE(report.Rows[0], 7);
    EXPECT_GE(report.Rows[1], 5);
    EXPECT_EQ(report.Rows[2], 1);
    EXPECT_GE(report.Deleted, 8);

    // Process streams hold the simulation's values, the mapping and the
    // total of their component flows.
    for (const char* name : {"FEED", "GAS1", "OIL1", "OIL2", "BTMS", "PROD", "GAS4"}) {
        const qint32 from = sim("Stream", name);
        const qint32 to = EngineeringObject(ws, QString::fromLatin1(name));
        ASSERT_GT(from, 0) << name;
        ASSERT_GT(to, 0) << name;
        // Both sides are optional texts and are compared as stored, so a value that was converted
        // or rounded on its way would fail here.
        EXPECT_EQ(ws.Result(to, design, QStringLiteral("TEMP")),
                  ws.Result(from, design, QStringLiteral("TEMP")))
            << name;
        // Component 3 stands as a sample for the values held per component; the sum below takes in
        // the others.
        EXPECT_EQ(ws.Result(to, design, QStringLiteral("COMPFLOW"), 3),
                  ws.Result(from, design, QStringLiteral("COMPFLOW"), 3))
            << name;
        // Adds up the flows of components 1 to 8 and skips those without a value, so a stream with
        // flows 2 and 3 for two components gives 5.
        double total = 0;
        for (int i = 1; i <= 8; ++i)
            if (auto flow = ws.Result(from, design, QStringLiteral("COMPFLOW"), i))
                total += flow->toDouble();
        // The tolerance grows with the total: 5000 allows 0.005. Below 1 it stays at 1e-6, so a
        // tiny or zero total does not demand an exact match.
        EXPECT_NEAR(Number(ws.Result(to, design, QStringLiteral("TOTALCOMPFLOW"))), total,
                    1e-6 * std::max(1.0, total))
            << name;
        // Exactly one row: a missing mapping gives 0, and a pair stored twice gives 2.
        EXPECT_EQ(ws.Db()
                      .Scalar(QStringLiteral("SELECT COUNT(*) FROM object_mappings WHERE"
                                             " association = 'Uo Equipment Transfer' AND"
                                             " source_oid = ? AND target_oid = ?"),
                              {from, to})
                      .toInt(),
                  1)
            << name;
    }

    // Equipment: the mapped results and the operating conditions derived
    // from the streams at its unit operation.
    const qint32 e101 = EngineeringObject(ws, QStringLiteral("E-101"));
    EXPECT_EQ(ws.Result(e101, design, QStringLiteral("DUTY")),
              ws.Result(sim("Block", "E-101"), design, QStringLiteral("DUTY")));
    const qint32 v100 = EngineeringObject(ws, QStringLiteral("V-100"));
    const double tmax = Number(ws.Result(v100, design, QStringLiteral("OPTEMPMAX")));
    // FEED enters V-100 through the port pair added by hand, so the highest operating temperature
    // of V-100 cannot lie below that of FEED.
    EXPECT_GE(tmax, Number(ws.Result(sim("Stream", "FEED"), design, QStringLiteral("TEMP"))));
    // The design temperature is derived from the maximum just read: a maximum of 60 has to give
    // 88.
    EXPECT_NEAR(Number(ws.Result(v100, design, QStringLiteral("DESIGNTEMP"))), tmax + 28, 1e-6);

    // The port got the process stream's values.
    const qint32 port = EngineeringObject(ws, QStringLiteral("V-100 IN"));
    // The port's name differs from the stream's, so this also shows that the pair added by hand
    // was transferred.
    EXPECT_EQ(ws.Result(port, design, QStringLiteral("TEMP")),
              ws.Result(sim("Stream", "FEED"), design, QStringLiteral("TEMP")));

    // Unmapped simulation objects are gone without a trace; STEAM, mapped
    // onto the locked Steam Supply, stays with that mapping, and Steam
    // Supply is untouched.
    EXPECT_EQ(sim("Block", "X-100"), -1);
    EXPECT_EQ(sim("Stream", "STEAMC"), -1);
    // Compared with the OID taken before the transfer, so a STEAM deleted and created anew would
    // not pass.
    EXPECT_EQ(sim("Stream", "STEAM"), steam);
    EXPECT_EQ(ws.Db()
                  .Scalar(QStringLiteral("SELECT COUNT(*) FROM object_mappings WHERE"
                                         " source_oid = ? AND target_oid = ?"),
                          {steam, steamSupply})
                  .toInt(),
              1);
    EXPECT_EQ(ws.ResultCount(steamSupply, design), steamSupplyResults);
    EXPECT_EQ(quillon::CheckWorkspace(ws.Db()), QStringList());

    // A second transfer of the reloaded mappings, by the batch: the same workspace.
    const QStringList after = Contents(ws);
    // Nothing is mapped by hand for this run: the batch works from the mappings that the first
    // transfer stored, including the port pair.
    const BatchRun again = ws.Run(QStringLiteral("transfer"),
                                  {QStringLiteral("--sim-case"), QStringLiteral("Demo run"),
                                   QStringLiteral("--process-case"), QStringLiteral("Design")});
    ASSERT_EQ(again.exitCode, 0) << again.stdErr.toStdString();
    EXPECT_TRUE(again.stdOut.startsWith(QStringLiteral("transferred ")))
        << again.stdOut.toStdString();
    ws.Open();
    EXPECT_EQ(Contents(ws), after);
}

// The last argument names each instance after its simulator, so a failure reads ".../Corvane"
// instead of ".../0". Names have to stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(DemoPlant, TransferExample,
                         ::testing::Values(Example{"Corvane", "demo.crv"},
                                           Example{"Brantel", "demo.bxml"},
                                           Example{"Pellora", "demo.pel"}),
                         [](const auto& param) { return std::string(param.param.simulator); });

// Both runs end with exit code 2, so the text on the error stream is what tells the two causes
// apart. No results are imported first.
TEST(TransferBatch, ItsExitCodesAndOptions) {
    DemoWorkspace ws;
    // No such simulation case: the transfer cannot run.
    BatchRun run = ws.Run(QStringLiteral("transfer"),
                          {QStringLiteral("--sim-case"), QStringLiteral("Nope"),
                           QStringLiteral("--process-case"), QStringLiteral("Design")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains(QStringLiteral("no simulation case named \"Nope\"")))
        << run.stdErr.toStdString();
    run = ws.Run(QStringLiteral("transfer"), {QStringLiteral("--flags"), QStringLiteral("x")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.stdErr.contains(QStringLiteral("--flags"))) << run.stdErr.toStdString();
}

}  // namespace

namespace {

// Equipment for the unit operation X-100, which the seed has no item for,
// created by the batch and transferred: the new item holds its results.
TEST(CreateBatch, NewEquipmentHoldsItsResultsAfterATransfer) {
    DemoWorkspace ws;
    const QStringList cases{QStringLiteral("--sim-case"), QStringLiteral("Demo run"),
                            QStringLiteral("--process-case"), QStringLiteral("Design")};
    BatchRun run = ws.Import(QStringList{QStringLiteral("--results"),
                                         SourceFile(QStringLiteral("examples/plant/demo.pel"))} +
                             cases);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    // Asks for a class that X-100 may not get. The refused run must leave no item behind, as the
    // next run still creates one.
    run = ws.Run(
        QStringLiteral("create"),
        cases + QStringList{QStringLiteral("--class-of"), QStringLiteral("X-100=Process Stream")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.stdErr.contains(QStringLiteral("class \"Process Stream\" is not offered for X-100")))
        << run.stdErr.toStdString();
    // The name is given in lower case and still finds X-100. Creating has to come before the
    // transfer: without an item to map onto, a transfer deletes X-100, as the plant test above
    // shows.
    run = ws.Run(QStringLiteral("create"), cases + QStringList{QStringLiteral("--class-of"),
                                                               QStringLiteral("x-100=Equipment")});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    EXPECT_TRUE(run.stdOut.startsWith(QStringLiteral("created 1 equipment item(s)")))
        << run.stdOut.toStdString();
    run = ws.Run(QStringLiteral("transfer"), cases + QStringList{QStringLiteral("--no-delete")});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();

    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    const qint32 block =
        ws.SimObject(QStringLiteral("Pellora"), QStringLiteral("Block"), QStringLiteral("X-100"));
    // The empty application leaves out the simulation block, which has the same name, and the
    // class condition confirms that the requested class was used.
    const QVariant item = ws.Db().Scalar(
        QStringLiteral("SELECT oid FROM objects WHERE name = 'X-100' AND application = ''"
                       " AND class_name = 'Equipment'"));
    // A null value would turn into OID 0 in the lookups below, so the test stops here.
    ASSERT_FALSE(item.isNull());
    EXPECT_EQ(ws.Result(item.toInt(), design, QStringLiteral("POWER")),
              ws.Result(block, design, QStringLiteral("POWER")));
    EXPECT_EQ(ws.Db()
                  .Scalar(QStringLiteral("SELECT COUNT(*) FROM object_mappings WHERE"
                                         " source_oid = ? AND target_oid = ?"),
                          {block, item})
                  .toInt(),
              1);
    EXPECT_EQ(quillon::CheckWorkspace(ws.Db()), QStringList());
}

}  // namespace

namespace {

TEST(AutoMapTransferBatch, MapsByNameAndTransfersInOneRun) {
    DemoWorkspace ws;
    const QStringList cases{QStringLiteral("--sim-case"), QStringLiteral("Demo run"),
                            QStringLiteral("--process-case"), QStringLiteral("Design")};
    BatchRun run = ws.Import(QStringList{QStringLiteral("--results"),
                                         SourceFile(QStringLiteral("examples/plant/demo.bxml"))} +
                             cases);
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    run = ws.Run(QStringLiteral("automap"), cases + QStringList{QStringLiteral("--transfer")});
    ASSERT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
    // The counts are exact for this demo file. No port is mapped because ports are named
    // differently from streams, as in "V-100 IN" for FEED, so mapping by name finds no partner.
    EXPECT_TRUE(
        run.stdOut.contains(QStringLiteral("transferred 13 stream, 6 equipment and 0 port "
                                           "rows")))
        << run.stdOut.toStdString();
    ws.Open();
    const qint32 design = ws.ProcessCase(QStringLiteral("Design"));
    const qint32 gas1 = EngineeringObject(ws, QStringLiteral("GAS1"));
    // GAS1 is a sample that shows the transferred values were stored in the workspace, beyond what
    // the printed counts say.
    EXPECT_EQ(ws.Result(gas1, design, QStringLiteral("TEMP")),
              ws.Result(ws.SimObject(QStringLiteral("Brantel"), QStringLiteral("Stream"),
                                     QStringLiteral("GAS1")),
                        design, QStringLiteral("TEMP")));
}

}  // namespace
