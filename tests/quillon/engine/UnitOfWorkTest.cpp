// A unit of work spans many calls: each call in it is all-or-nothing on
// its own, nothing is seen by others until the commit, and a failure of the
// storage itself is typed so the caller can roll back and stop.
#include "EngineFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

// What a unit's rollback must leave exactly as it was.
struct Dump {
    std::vector<quillon::SqlRow> Rows;
    bool operator==(const Dump&) const = default;
};

// Queries that can give several rows have an ORDER BY, since Dump compares rows by position and
// SQLite promises no order otherwise. The OID counter and the number of audit rows are included,
// so a unit that used up OIDs or left audit rows behind shows even when no object differs.
Dump DumpOf(quillon::WorkspaceDatabase& db) {
    Dump dump;
    for (const char* sql :
         {"SELECT oid, class_name, name, parent_oid, editable FROM objects ORDER BY oid",
          "SELECT oid, case_oid, attribute, component_index, value FROM results"
          " ORDER BY oid, case_oid, attribute, component_index",
          "SELECT oid, name FROM process_cases ORDER BY oid",
          "SELECT oid, name FROM simulation_cases ORDER BY oid",
          "SELECT association, source_oid, target_oid FROM object_mappings"
          " ORDER BY 1, 2, 3",
          "SELECT next_oid FROM oid_sequence", "SELECT COUNT(*) FROM audit_log"})
        for (auto& row : db.Rows(sql)) dump.Rows.push_back(std::move(row));
    return dump;
}

class UnitOfWorkTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        design = CaseOid("Design");
        // A second connection to the same file: it reads only what has been committed, which makes
        // it the observer for what the unit keeps to itself.
        other = Open(path);
    }
    // The names of the Corvane streams another connection sees.
    QStringList SeenByOthers() {
        QStringList names;
        for (const auto& record : data->GetObjects(*other, "Corvane", "Stream", "", design, "", {}))
            names << record.Name;
        return names;
    }
    qint32 design = -1;
    std::unique_ptr<WorkspaceConnection> other;
};

TEST_F(UnitOfWorkTest, NothingIsSeenUntilTheCommitAndAFailedCallIsUndoneAlone) {
    connection->BeginBatch();
    EXPECT_TRUE(connection->InBatch());
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    // A refused value is reported in the reply; the call's other values stay.
    QString reply;
    WriteSim("Stream", "Stream", "S2", {{"TEMP", "hot", ""}, {"PRES", "5", ""}}, design, &reply);
    EXPECT_TRUE(reply.contains("<KelvoError"));
    // Failed calls, one after it had written: each is undone alone.
    EXPECT_TRUE(FailureOf([&] {
                    WriteSim("Block", "", "", {{"POWER", "1", ""}}, design, nullptr,
                             ObjectOid("K-101"), "");
                }).contains("locked"));
    // The member 987654 makes the save fail, and the count of 0 below shows that no case row
    // stayed, while S1 and S2 from the earlier calls survive to the commit.
    EXPECT_FALSE(FailureOf([&] {
                     data->SaveSimulationCase(*connection, -1, "Broken", {s1, 987654});
                 }).isEmpty());
    EXPECT_EQ(data->GetSimulationCases(*connection).Count(), 0);
    EXPECT_EQ(SeenByOthers(), QStringList());
    data->SaveSimulationCase(*connection, -1, "Base", {s1});

    connection->CommitBatch();
    EXPECT_FALSE(connection->InBatch());
    EXPECT_EQ(SeenByOthers(), (QStringList{"S1", "S2"}));
    EXPECT_EQ(Result(ObjectOid("S2"), design, "PRES"), "5");
    EXPECT_EQ(data->GetSimulationCases(*other).Count(), 1);
    ExpectClean();
}

TEST_F(UnitOfWorkTest, ARollbackLeavesTheWorkspaceExactlyAsBefore) {
    // Written before the dump, so the unit's change of TEMP from 300 to 301 touches a row the
    // rollback has to restore, not just remove.
    WriteSim("Stream", "Stream", "KEPT", {{"TEMP", "300", ""}}, design);
    const Dump before = DumpOf(Db());
    qint32 temporary = -1;
    {
        // The batch is a scope guard: the closing brace of this block ends the unit, so the checks
        // after it must stay outside the block.
        WorkspaceBatch batch(*connection);
        temporary = data->CreateProcessCase(*connection, "Temporary");
        const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, temporary);
        WriteSim("Stream", "Stream", "KEPT", {{"TEMP", "301", ""}}, design, nullptr,
                 ObjectOid("KEPT"));
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                    temporary, design, {s1}, {ObjectOid("FEED")});
        data->SaveSimulationCase(*connection, -1, "Base", {s1});
        // Left without Commit: rolled back.
    }
    EXPECT_FALSE(connection->InBatch());
    EXPECT_EQ(DumpOf(Db()), before);
    // The case the unit created is gone for this connection too.
    EXPECT_FALSE(FailureOf([&] {
                     WriteSim("Stream", "Stream", "S9", {{"TEMP", "1", ""}}, temporary);
                 }).isEmpty());

    connection->BeginBatch();
    WriteSim("Stream", "Stream", "S3", {{"TEMP", "300", ""}}, design);
    connection->RollbackBatch();
    EXPECT_EQ(DumpOf(Db()), before);
    ExpectClean();
}

TEST_F(UnitOfWorkTest, OutsideAUnitEachCallCommitsOnItsOwn) {
    WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    EXPECT_EQ(SeenByOthers(), QStringList{"S1"});
    EXPECT_FALSE(FailureOf([&] { connection->CommitBatch(); }).isEmpty());
    connection->BeginBatch();
    // Units do not nest: a second BeginBatch fails, and the first unit is still open afterwards,
    // which is why RollbackBatch follows.
    EXPECT_FALSE(FailureOf([&] { connection->BeginBatch(); }).isEmpty());
    connection->RollbackBatch();
    // Closing the workspace undoes an open unit.
    connection->BeginBatch();
    WriteSim("Stream", "Stream", "S2", {{"TEMP", "300", ""}}, design);
    connection->CloseWorkspace();
    EXPECT_EQ(SeenByOthers(), QStringList{"S1"});
}

TEST_F(UnitOfWorkTest, AnotherWriterWaitsForTheUnitAndThenFindsItsWork) {
    auto otherData = CreateQuillonDataService();
    connection->BeginBatch();
    WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    // The write below blocks this thread, so the commit has to come from another one; the 300 ms
    // delay gives that write time to start waiting.
    QThread* committer = QThread::create([&] {
        QThread::msleep(300);
        connection->CommitBatch();
    });
    committer->start();
    // Blocks on the busy timeout until the unit commits, then writes.
    QString reply;
    otherData->WriteView(*other, "Corvane", "Stream", "Stream", -1, design, {{"DbName", "S2", ""}},
                         reply);
    // The thread must have finished before it is deleted, since Qt does not allow destroying a
    // running QThread, and its lambda uses this test's connection.
    committer->wait();
    delete committer;
    EXPECT_EQ(SeenByOthers(), (QStringList{"S1", "S2"}));
}

// Conditions that leave the database unwritable, made real on the
// connection's own SQLite handle.
struct StorageCase {
    const char* What;
    const char* Pragma;
    StorageFailure::Cause Cause;
};

class StorageFailureTest : public UnitOfWorkTest,
                           public ::testing::WithParamInterface<StorageCase> {
protected:
    void Apply(const QString& pragma) {
        QSqlQuery query(Db().Handle());
        ASSERT_TRUE(query.exec(pragma));
    }
    // A write big enough to need new pages of the file.
    void WriteLarge(const QString& name) {
        // 400 components of 200 characters come to 80,000 characters a stream, so 50 calls would
        // store about 4 million; free space inside the existing pages is not meant to absorb that.
        std::vector<AttributeRow> rows;
        for (int a = 1; a <= 400; ++a)
            rows.push_back({QStringLiteral("COMPFLOW(%1)").arg(a), QString(200, QChar('7')), ""});
        WriteSim("Stream", "Stream", name, rows, design);
    }
};

TEST_P(StorageFailureTest, IsTypedSpoilsTheUnitAndTheRollbackKeepsTheWorkspace) {
    const StorageCase& c = GetParam();
    const Dump before = DumpOf(Db());
    connection->BeginBatch();
    WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    const QString pageCount = Db().Scalar("PRAGMA page_count").toString();
    // Setting max_page_count to the present size stops the file from growing, so the failure comes
    // once free pages run out. S1 was written before that, which leaves the unit with work to
    // lose.
    Apply(QString::fromLatin1(c.Pragma).arg(pageCount));
    try {
        for (int i = 0; i < 50; ++i) WriteLarge(QStringLiteral("BIG%1").arg(i));
        FAIL() << "no write failed";
    } catch (const StorageFailure& failure) {
        EXPECT_EQ(failure.Reason(), c.Cause) << failure.Description().toStdString();
        EXPECT_TRUE(failure.Description().startsWith("<KelvoError"));
    }
    // Every later call and the commit raise it again; nothing is kept.
    EXPECT_THROW(WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design), StorageFailure);
    // The commit throws and still closes the unit, so no RollbackBatch is needed before the
    // workspace is used again.
    EXPECT_THROW(connection->CommitBatch(), StorageFailure);
    EXPECT_FALSE(connection->InBatch());
    Apply(QStringLiteral("PRAGMA query_only=0"));
    Apply(QStringLiteral("PRAGMA max_page_count=1000000"));
    EXPECT_EQ(DumpOf(Db()), before);
    // Outside a unit the same failure is typed too.
    Apply(QString::fromLatin1(c.Pragma).arg(Db().Scalar("PRAGMA page_count").toString()));
    EXPECT_THROW(for (int i = 0; i < 50; ++i) WriteLarge(QStringLiteral("ALONE%1").arg(i)),
                 StorageFailure);
}

INSTANTIATE_TEST_SUITE_P(Causes, StorageFailureTest,
                         ::testing::Values(StorageCase{"ReadOnly", "PRAGMA query_only=1 -- %1",
                                                       StorageFailure::Cause::ReadOnly},
                                           StorageCase{"Full", "PRAGMA max_page_count=%1",
                                                       StorageFailure::Cause::Full}),
                         [](const ::testing::TestParamInfo<StorageCase>& param) {
                             return std::string(param.param.What);
                         });

TEST_F(UnitOfWorkTest, ADamagedFileIsATypedFailure) {
    for (int i = 0; i < 20; ++i)
        WriteSim("Stream", "Stream", QStringLiteral("S%1").arg(i),
                 {{"TEMP", "300", ""}, {"PRES", "5", ""}}, design);
    // SQLite numbers pages from 1, so the root page starts at (root - 1) * pageSize: root 5 with
    // pages of 4096 bytes would be at offset 16384.
    const qint64 root =
        Db().Scalar("SELECT rootpage FROM sqlite_master WHERE name = 'results'").toLongLong();
    const qint64 pageSize = Db().Scalar("PRAGMA page_size").toLongLong();
    // Both connections have to go before the file is changed: a newer copy of the page in the log,
    // or in a connection's cache, could hide the damage.
    other.reset();
    connection->CloseWorkspace();  // the last connection folds the log into the file
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((root - 1) * pageSize));
        // A page of 0xff bytes has no valid b-tree page type, so SQLite reports corruption once it
        // reads the table's root.
        file.write(QByteArray(static_cast<int>(pageSize), '\xff'));
    }
    connection = Open(path);
    connection->BeginBatch();
    try {
        WriteSim("Stream", "Stream", "S-NEW", {{"TEMP", "300", ""}}, design);
        FAIL() << "a write into a damaged table succeeded";
    } catch (const StorageFailure& failure) {
        EXPECT_EQ(failure.Reason(), StorageFailure::Cause::Damaged)
            << failure.Description().toStdString();
    }
    EXPECT_THROW(connection->CommitBatch(), StorageFailure);
}

// A disk that fills up, as a file size limit: a failure of the call, typed
// as the storage's, never a signal; the unit leaves nothing behind.
TEST(UnitOfWorkCrash, AFileSizeLimitIsAStorageFailureAndTheUnitLeavesNothing) {
    TempDir dir;
    const QString path = dir.File("limit.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    const Dump before = [&] {
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        return DumpOf(*db);
    }();
    // The limit holds for each file the writer extends, its log included, and leaves 262,144 bytes
    // beyond the workspace's present size, so the unit can write for a while before it is stopped.
    const rlim_t limit = static_cast<rlim_t>(QFileInfo(path).size()) + 256 * 1024;
    QProcess writer;
    // Runs in the child between fork and exec, so the test process keeps its own limits. An
    // ignored signal stays ignored across exec; otherwise SIGXFSZ would end the writer instead of
    // letting the write fail with an error. The code 127 cannot be mistaken for the 3 expected
    // below.
    writer.setChildProcessModifier([limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    });
    writer.start(QUILLON_TEST_WRITER, {path, "1000000", "F", "unit"});
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 3) << writer.readAllStandardError().toStdString();
    auto db = quillon::WorkspaceDatabase::Open(path, false);
    EXPECT_TRUE(quillon::CheckWorkspace(*db).isEmpty());
    EXPECT_EQ(DumpOf(*db), before);
}

TEST(UnitOfWorkCrash, AKilledUnitLeavesNothingOfItself) {
    TempDir dir;
    const QString path = dir.File("unit.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    const Dump before = [&] {
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        return DumpOf(*db);
    }();
    // The rounds share one file and one dump, so leftovers of one would also show in the next. The
    // thresholds of 50, 100, 150 and 200 lines put the kills at different depths of the unit.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        writer.start(QUILLON_TEST_WRITER,
                     {path, "1000000", QStringLiteral("U%1").arg(round), "unit"});
        ASSERT_TRUE(writer.waitForStarted());
        // Killed once it has written (and been answered) many times.
        int written = 0;
        // Also stops after 10 seconds without output; a slow writer is then killed with fewer
        // lines, and only none at all fails the test.
        while (written < 50 * (round + 1) && writer.waitForReadyRead(10000))
            written += static_cast<int>(writer.readAllStandardOutput().count('\n'));
        ASSERT_GT(written, 0);
        // On Unix this is SIGKILL, which the writer cannot handle, so it gets no chance to roll
        // back; that is left to the next opening of the database.
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(5000));
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        EXPECT_TRUE(quillon::CheckWorkspace(*db).isEmpty());
        EXPECT_EQ(DumpOf(*db), before);
    }
}

}  // namespace
