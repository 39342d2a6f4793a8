/*
 * Tests a workspace file from the first check through opening, upgrading and sharing to the
 * transactions beneath. The file tests mostly create a workspace from the demo seed in a temporary
 * folder, alter it through a handle that is closed again, and then look at what a check or a fresh
 * open makes of it. The transaction tests use a bare SQLite table instead, so that commit,
 * rollback and locking are seen without the engine's schema. Named Qt connections are shared by
 * the whole process, so each one has to be closed and its handles dropped before its name is
 * removed.
 */
#include "EngineFixture.h"

#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/SqliteDialect.h"
#include "quillon/engine/WorkspaceFile.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <dlfcn.h>

namespace {

TEST(WorkspaceFile, MissingAndForeignFilesAreNamedClearly) {
    TempDir dir;
    // CheckWorkspaceFile returns the reason for a refusal, or nullopt when it has none, as for the
    // freshly created workspace in the next test.
    EXPECT_TRUE(quillon::CheckWorkspaceFile(dir.File("none.qws"))->contains("does not exist"));
    QFile text(dir.File("notes.qws"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some notes\n");
    // Closing flushes the buffered text, so the check reads the contents and not an empty file.
    text.close();
    EXPECT_TRUE(quillon::CheckWorkspaceFile(text.fileName())->contains("not a Quillon workspace"));
    {
        // The block ends the life of this handle before removeDatabase, which expects no
        // QSqlDatabase object to be using the connection any more.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-db");
        other.setDatabaseName(dir.File("other.db"));
        ASSERT_TRUE(other.open());
        // The table makes this a real SQLite database, which gets past the test for a foreign
        // format and is refused for its lacking schema version.
        QSqlQuery(other).exec("CREATE TABLE t (x INTEGER)");
        other.close();
    }
    QSqlDatabase::removeDatabase("other-db");
    EXPECT_TRUE(quillon::CheckWorkspaceFile(dir.File("other.db"))->contains("no schema version"));
    EXPECT_FALSE(QFile::exists(dir.File("none.qws")));  // checking never creates a file
}

TEST(WorkspaceFile, ANewerSchemaVersionIsRefusedAndOpenRaisesAKelvoError) {
    TempDir dir;
    const QString path = dir.File("future.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    EXPECT_EQ(quillon::CheckWorkspaceFile(path), std::nullopt);
    {
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        db->Execute("UPDATE schema_version SET version = ?", {quillon::kSchemaVersion + 1});
    }
    EXPECT_TRUE(quillon::CheckWorkspaceFile(path)->contains("newer"));
    auto connection = CreateQuillonConnection();
    auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
    quillon.SetWorkspacePath(path);
    // Setting the path stands outside FailureOf, so the refusal has to come from OpenWorkspace
    // itself.
    const QString failure = FailureOf([&] { connection->OpenWorkspace(); });
    EXPECT_TRUE(failure.startsWith("<KelvoError Desc=\"")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("newer"));
    EXPECT_NE(connection->ConnectionState(), WorkspaceConnection::kStateOpen);
}

TEST(WorkspaceFile, AnOlderFileIsUpgradedWhenOpenedForWritingOnly) {
    TempDir dir;
    const QString path = dir.File("old.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    // Takes the index names from the statements of schema step 2, so the test follows that step
    // when indexes are added. section(' ', 5, 5) picks the sixth word, counting from 0, which is
    // the name in a statement that begins CREATE INDEX IF NOT EXISTS name.
    const QStringList indexes = [&] {
        QStringList names;
        const auto dialect = quillon::DialectFor(path);
        for (const QString& statement : quillon::SchemaStepStatements(*dialect, 2))
            names << statement.section(' ', 5, 5);
        return names;
    }();
    ASSERT_FALSE(indexes.isEmpty());
    // Counts how many of the listed indexes exist. Names a and b are joined to IN ('a', 'b'), and
    // the count equals indexes.size() when none is missing.
    const auto present = [&](quillon::WorkspaceDatabase& db) {
        return db
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"
                                   " AND name IN ('%1')")
                        .arg(indexes.join("', '")))
            .toInt();
    };
    {
        // A file as the engine of schema version 1 wrote it.
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        // A new file already holds the indexes, so the drops below do take something away.
        EXPECT_EQ(present(*db), indexes.size());
        for (const QString& index : indexes) db->Execute("DROP INDEX " + index);
        db->Execute("UPDATE schema_version SET version = 1");
    }
    {
        // Opening for reading must leave the file alone: the version stays 1, the indexes stay
        // absent, and the check still finds no fault in that older state.
        auto reading = quillon::WorkspaceDatabase::OpenForReading(path);
        EXPECT_EQ(reading->Scalar("SELECT version FROM schema_version").toInt(), 1);
        EXPECT_EQ(present(*reading), 0);
        EXPECT_TRUE(quillon::CheckWorkspace(*reading).isEmpty());
    }
    // The same file opened for writing is brought to the current version, and the dropped indexes
    // are back.
    auto db = quillon::WorkspaceDatabase::Open(path, false);
    EXPECT_EQ(db->Scalar("SELECT version FROM schema_version").toInt(), quillon::kSchemaVersion);
    EXPECT_EQ(present(*db), indexes.size());
    EXPECT_TRUE(quillon::CheckWorkspace(*db).isEmpty());
}

TEST(WorkspaceFile, TheDriversSqliteMustBeTheLinkedOne) {
    EXPECT_EQ(
        quillon::sqlite::LibraryMismatch("3.40.1", "2022-12-28 abc", "3.40.1", "2022-12-28 abc"),
        std::nullopt);
    // Each entry differs from the linked library in one field, the version or the source id, so a
    // match in the other field must not be enough.
    const struct {
        const char* Version;
        const char* SourceId;
    } others[] = {{"3.46.0", "2022-12-28 abc"}, {"3.40.1", "2023-01-01 def"}};
    for (const auto& other : others) {
        const auto refusal = quillon::sqlite::LibraryMismatch(other.Version, other.SourceId,
                                                              "3.40.1", "2022-12-28 abc");
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->contains(other.Version)) << refusal->toStdString();
        EXPECT_TRUE(refusal->contains("3.40.1")) << refusal->toStdString();
        EXPECT_TRUE(refusal->contains("Qt SQLite driver")) << refusal->toStdString();
    }
    // This machine's driver passes the check that every open makes.
    TempDir dir;
    const QString path = dir.File("plant.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    auto db = quillon::WorkspaceDatabase::Open(path, false);
    EXPECT_NO_THROW(quillon::sqlite::RequireDriverLibrary(db->Handle()));
}

TEST(WorkspaceFile, ConnectionsOpenCloseAndReportTheirState) {
    TempDir dir;
    const QString path = dir.File("plant.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    auto first = CreateQuillonConnection();
    auto second = CreateQuillonConnection();
    EXPECT_EQ(first->ConnectionState(), 0);
    for (auto* c : {first.get(), second.get()}) {
        dynamic_cast<quillon::QuillonConnection&>(*c).SetWorkspacePath(path);
        c->OpenWorkspace();
        EXPECT_EQ(c->ConnectionState(), WorkspaceConnection::kStateOpen);
    }
    EXPECT_EQ(first->WorkspaceName(), "plant");
    auto data = CreateQuillonDataService();
    const qint32 oid = data->CreateProcessCase(*first, "Winter");
    // The demo workspace has two cases, so the new one is the third, and Item counts from 1.
    EXPECT_EQ(data->GetProcessCases(*second).Item(3).OID, oid);  // seen by the other connection
    first->CloseWorkspace();
    EXPECT_EQ(first->ConnectionState(), 0);
    EXPECT_TRUE(FailureOf([&] { data->GetProcessCases(*first); }).startsWith("<KelvoError"));
    EXPECT_EQ(data->GetProcessCases(*second).Count(), 3);
}

class TransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = QSqlDatabase::addDatabase("QSQLITE", "transaction-test");
        db.setDatabaseName(dir.File("t.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE t (x INTEGER)");
    }
    // The order matters: close the connection, let go of the member's handle by assigning an empty
    // one, then remove the name. SetUp can then add the same name again for the next test.
    void TearDown() override {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("transaction-test");
    }
    // Counts on the connection under test, which also sees its own uncommitted rows. A count of 0
    // after a scope ends thus means the insert was undone, not merely hidden.
    int Rows() {
        QSqlQuery query(db);
        query.exec("SELECT COUNT(*) FROM t");
        query.next();
        return query.value(0).toInt();
    }
    TempDir dir;
    QSqlDatabase db;
};

TEST_F(TransactionTest, CommitKeepsTheChange) {
    quillon::SqlTransaction transaction(db);
    QSqlQuery(db).exec("INSERT INTO t VALUES (1)");
    transaction.Commit();
    EXPECT_FALSE(transaction.IsOpen());
    EXPECT_EQ(Rows(), 1);
    // A transaction can be committed once; a second call throws instead of passing silently.
    EXPECT_THROW(transaction.Commit(), Failure);
}

TEST_F(TransactionTest, LeavingTheScopeUncommittedRollsBack) {
    {
        quillon::SqlTransaction transaction(db);
        QSqlQuery(db).exec("INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(Rows(), 0);
}

TEST_F(TransactionTest, AnExceptionRollsBack) {
    try {
        quillon::SqlTransaction transaction(db);
        QSqlQuery(db).exec("INSERT INTO t VALUES (1)");
        // Unwinding destroys the transaction before the handler is entered, so the rollback is
        // done by the time the rows are counted.
        throw Failure("stop");
    } catch (const Failure&) {
    }
    EXPECT_EQ(Rows(), 0);
    quillon::SqlTransaction again(db);  // the database is free again
    again.Commit();
}

TEST_F(TransactionTest, ASecondWriterWaitsThenFailsWithAKelvoErrorWhileTheFirstHoldsTheLock) {
    // Constructing the transaction is enough to take the write lock: neither side runs a
    // statement, yet the second constructor fails.
    quillon::SqlTransaction first(db);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "transaction-other");
        other.setDatabaseName(dir.File("t.db"));
        // Shortens the wait for the lock to 50 ms. The option has to be set before open(), which
        // is when the driver reads it.
        other.setConnectOptions("QSQLITE_BUSY_TIMEOUT=50");
        ASSERT_TRUE(other.open());
        EXPECT_TRUE(
            FailureOf([&] { quillon::SqlTransaction second(other); }).startsWith("<KelvoError"));
        other.close();
    }
    QSqlDatabase::removeDatabase("transaction-other");
    // The first writer still holds its transaction after the other's failure and can commit it.
    first.Commit();
}

// The engine takes libpq only for a server workspace: a file workspace,
// opened and written, leaves it and the libraries it pulls in unloaded.
TEST(WorkspaceFile, IsOpenedAndWrittenWithoutThePostgreSQLClientLibrary) {
    TempDir dir;
    const QString path = dir.File("plant.qws");
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    auto connection = CreateQuillonConnection();
    auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
    quillon.SetWorkspacePath(path);
    quillon.SetApplicationName("KelvoSimImporter");
    quillon.OpenWorkspace();
    auto data = CreateQuillonDataService();
    QString reply;
    std::vector<AttributeRow> rows = {{"TEMP", "300", "K"}, {"DbName", "S1", ""}};
    // OID -1 asks for a new object and 2 is the case's OID; the result is the OID of the object
    // written.
    EXPECT_GT(data->WriteView(*connection, "Corvane", "Stream", "MATERIAL", -1, 2, rows, reply), 0);
    connection->CloseWorkspace();
    // With RTLD_NOLOAD, dlopen loads nothing and returns a handle just when the library is already
    // in the process. The answer covers the whole process, so a test that loaded libpq earlier in
    // the same run would make this fail too.
    EXPECT_EQ(dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

}  // namespace
