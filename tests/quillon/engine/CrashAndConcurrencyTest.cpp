/*
 * Runs a separate writer program against a workspace file to see what survives when it is killed
 * and when two of them write at once. The writer prints the OID of each object it has written, and
 * the tests compare these reports with what they find on opening the database afterwards. Each
 * object must have its complete set of results or not be there at all. The writer has to have
 * ended before its output is collected and the workspace is judged.
 */
#include "EngineFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

namespace {

// Every stream the writer wrote must be whole: its 30 component flows, each
// holding the value the writer gave it (object number + attribute number).
void ExpectWholeObjects(quillon::WorkspaceDatabase& db, const QString& prefix, int* count) {
    // The dash in the pattern keeps the rounds apart: "R1-%" does not match the objects of round
    // 10, whose names begin with "R10-".
    const auto rows = db.Rows(
        "SELECT oid, name FROM objects WHERE application = 'Corvane' AND"
        " usage = 'Stream' AND name LIKE ? ORDER BY oid",
        {prefix + "-%"});
    *count = static_cast<int>(rows.size());
    for (const auto& row : rows) {
        const qint32 oid = row[0].toInt();
        // The object's number is the part of its name after the last dash.
        const int number = row[1].toString().section('-', -1).toInt();
        const auto results = db.Rows(
            "SELECT component_index, value FROM results WHERE oid = ?"
            " ORDER BY component_index",
            {oid});
        // A fatal assertion leaves only this function and needs it to return void, so the count
        // goes out through a pointer and is set before the checks begin.
        ASSERT_EQ(results.size(), 30u) << "object " << oid << " is not whole";
        for (int a = 0; a < 30; ++a) {
            EXPECT_EQ(results[static_cast<size_t>(a)][0].toInt(), a + 1);
            // Object 7, for example, must hold 8 for component 1 and 37 for component 30, so
            // results mixed up between objects would show.
            EXPECT_EQ(results[static_cast<size_t>(a)][1].toInt(), number + a + 1);
        }
    }
}

// Reads what the writer has printed, one OID to a line. The empty piece that split leaves after
// the last line break is passed over, as it would otherwise count as OID 0.
QSet<qint32> Reported(QProcess& writer) {
    QSet<qint32> oids;
    for (const QByteArray& line : writer.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) oids.insert(line.trimmed().toInt());
    return oids;
}

class WorkspaceCrash : public ::testing::TestWithParam<bool> {};

TEST_P(WorkspaceCrash, AKilledWriterLeavesEveryObjectWholeOrAbsent) {
    TempDir dir;
    const ScratchWorkspace scratch(dir, "crash.qws");
    const QString& path = scratch.Name();
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    auto* random = QRandomGenerator::global();
    const bool mixed = GetParam();
    QSet<qint32> returned;
    // The rounds share one workspace, so each writer starts on what the killed ones before it left
    // behind.
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        // A million objects are far more than the writer can finish in the time it gets, so the
        // kill finds it still at work.
        QStringList arguments = {path, "1000000", QStringLiteral("R%1").arg(round)};
        if (mixed) arguments << "mixed";
        writer.start(QUILLON_TEST_WRITER, arguments);
        ASSERT_TRUE(writer.waitForStarted());
        // Kill at a random point: sometimes before the first write returns.
        if (random->bounded(4) != 0) writer.waitForReadyRead(5000);
        // Three rounds in four first wait for some output, so the pause of 5 to 119 ms falls among
        // the writes; the others may stop the writer while it is starting.
        QThread::msleep(random->bounded(5, 120));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        // The set grows over the rounds, so objects reported earlier are looked for again after
        // each later kill.
        returned.unite(Reported(writer));

        auto db = quillon::WorkspaceDatabase::Open(path, false);
        const QStringList faults = quillon::CheckWorkspace(*db);
        ASSERT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        int count = 0;
        ExpectWholeObjects(*db, QStringLiteral("R%1").arg(round), &count);
        // A write that had returned is never lost (the mixed writer deletes some itself).
        if (!mixed) {
            for (qint32 oid : returned)
                EXPECT_TRUE(db->Scalar("SELECT oid FROM objects WHERE oid = ?", {oid}).isValid())
                    << "object " << oid << " was reported written and is gone";
        }
    }
    // Without any report the check for lost objects would pass while testing nothing.
    EXPECT_GT(returned.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, WorkspaceCrash, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Gives the two variants readable names in place of the default
                             // numbering.
                             return std::string(param.param ? "Mixed" : "WriteViewOnly");
                         });

TEST(WorkspaceConcurrency, TwoProcessesWritingAtOnceBothFinishAndNothingIsLost) {
    TempDir dir;
    const ScratchWorkspace scratch(dir, "shared.qws");
    const QString& path = scratch.Name();
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    constexpr int kEach = 250;
    QProcess first, second;
    first.start(QUILLON_TEST_WRITER, {path, QString::number(kEach), "A"});
    // Both writers are started before either is waited for; waiting in between would run them one
    // after the other.
    second.start(QUILLON_TEST_WRITER, {path, QString::number(kEach), "B"});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    const QSet<qint32> a = Reported(first);
    const QSet<qint32> b = Reported(second);
    EXPECT_EQ(a.size(), kEach);
    EXPECT_EQ(b.size(), kEach);
    // The two processes must never be given the same OID, even though they draw from one workspace
    // at the same time.
    EXPECT_FALSE(a.intersects(b));

    auto db = quillon::WorkspaceDatabase::Open(path, false);
    EXPECT_TRUE(quillon::CheckWorkspace(*db).isEmpty());
    int countA = 0, countB = 0;
    ExpectWholeObjects(*db, "A", &countA);
    ExpectWholeObjects(*db, "B", &countB);
    EXPECT_EQ(countA, kEach);
    EXPECT_EQ(countB, kEach);
    // The log has to show one entry for each object from both writers, 500 in all.
    EXPECT_EQ(
        db->Scalar("SELECT COUNT(*) FROM audit_log WHERE application = ?", {"quillon_test_writer"})
            .toInt(),
        2 * kEach);
}

}  // namespace
