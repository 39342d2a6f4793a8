// Server workspaces: how a postgresql:// name is read and shown, and the
// retry of calls that lost to other writers.
#include "EngineFixture.h"

#include "quillon/engine/CallRetry.h"
#include "quillon/engine/PostgresDialect.h"
#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/SqlTransaction.h"

namespace {

using quillon::ParseServerAddress;
using quillon::ShownWorkspaceName;

TEST(ServerAddress, AUriIsReadIntoItsPartsAndWrittenBackTheSame) {
    const auto address =
        ParseServerAddress("postgresql://alice@db.example:6543/plant%20one?sslmode=require");
    EXPECT_EQ(address.Host, "db.example");
    EXPECT_EQ(address.Port, 6543);
    EXPECT_EQ(address.User, "alice");
    EXPECT_EQ(address.Database, "plant one");
    ASSERT_EQ(address.Options.size(), 1u);
    EXPECT_EQ(address.Options[0].first, "sslmode");
    // Reading the rewritten address back checks that the space, decoded from %20 above, survives
    // being written out by Uri.
    EXPECT_EQ(ParseServerAddress(address.Uri()).Database, "plant one");
    // Leading spaces, capitals and the shorter postgres scheme are all accepted; a plain path is
    // not taken for a server.
    EXPECT_TRUE(quillon::IsServerWorkspace("  POSTGRES://h/d"));
    EXPECT_FALSE(quillon::IsServerWorkspace("/data/plant.qws"));
}

TEST(ServerAddress, APasswordIsRefusedAndNeverRepeated) {
    const struct {
        const char* uri;
        const char* expected;
    } cases[] = {
        {"postgresql://alice:s3cret@db/plant", "password"},
        {"postgresql://alice@db/plant?password=s3cret", "password"},
        {"postgresql://alice@db/plant?PassWord=s3cret&sslmode=require", "password"},
        {"postgresql://alice:s3cret@db", "password"},
        {"postgresql://alice@db", "names no database"},
        {"postgresql://db/plant?options=a;password=s3cret", "not allowed"},
        {"postgresql://db/plant?bad-key=1", "not a connection option"},
    };
    // Each address is tried twice: once for the reason given by the failure, and once through
    // ShownWorkspaceName, which has to hide the password even in a text that the parser refuses.
    for (const auto& c : cases) {
        const QString failure = FailureOf([&] { ParseServerAddress(c.uri); });
        EXPECT_TRUE(failure.contains(c.expected)) << c.uri << ": " << failure.toStdString();
        EXPECT_FALSE(failure.contains("s3cret")) << failure.toStdString();
        EXPECT_FALSE(ShownWorkspaceName(c.uri).contains("s3cret")) << c.uri;
    }
    EXPECT_EQ(ShownWorkspaceName("postgresql://alice:s3cret@db:5/plant"),
              "postgresql://alice@db:5/plant");
    // A colon and an at sign in a file path look like a user and password but are left alone.
    EXPECT_EQ(ShownWorkspaceName("/files/a:b@c.qws"), "/files/a:b@c.qws");
    // Opening refuses it the same way, naming the workspace without it.
    const QString open = FailureOf(
        [] { quillon::WorkspaceDatabase::Open("postgresql://alice:s3cret@db/plant", false); });
    EXPECT_TRUE(open.startsWith("<KelvoError"));
    EXPECT_TRUE(open.contains("postgresql://alice@db/plant"));
    EXPECT_FALSE(open.contains("s3cret"));
}

// Question marks inside single or double quotes are text and get no number, so the first one
// counted here is the one after x =.
TEST(ServerStatements, PlaceholdersAreNumberedOutsideQuotedText) {
    EXPECT_EQ(quillon::postgres::NumberedPlaceholders(
                  "SELECT '?', \"a?\" FROM t WHERE x = ? AND y IN (?, ?)"),
              "SELECT '?', \"a?\" FROM t WHERE x = $1 AND y IN ($2, $3)");
}

TEST_F(EngineTest, ACallThatLostToOtherWritersIsRunAgainThenReportedAsItsFailure) {
    int runs = 0;
    EXPECT_EQ(quillon::RunWithRetry(*connection,
                                    [&] {
                                        // Runs 1 and 2 throw and run 3 returns 7, so the limit
                                        // must allow at least three attempts.
                                        if (++runs < 3) throw quillon::RetryableFailure("lost");
                                        return 7;
                                    }),
              7);
    EXPECT_EQ(runs, 3);
    runs = 0;
    try {
        quillon::RunWithRetry(*connection, [&]() -> int {
            ++runs;
            throw quillon::RetryableFailure("<KelvoError Desc=\"lost\"/>");
        });
        ADD_FAILURE() << "no failure";
    } catch (const quillon::RetryableFailure&) {
        // This handler stands before the one for Failure so that a RetryableFailure getting out
        // unconverted is told apart from the expected kind.
        ADD_FAILURE() << "the last failure is reported as the call's own";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(), "<KelvoError Desc=\"lost\"/>");
    }
    EXPECT_EQ(runs, quillon::kCallAttempts);
    // Inside a unit of work the unit's earlier calls cannot be run again.
    connection->BeginBatch();
    runs = 0;
    EXPECT_THROW(quillon::RunWithRetry(*connection,
                                       [&]() -> int {
                                           ++runs;
                                           throw quillon::RetryableFailure("lost");
                                       }),
                 Failure);
    EXPECT_EQ(runs, 1);
    connection->RollbackBatch();
}

TEST_F(EngineTest, AReadSnapshotKeepsSeeingWhatWasThereWhenItsFirstReadRan) {
    const qint32 design = CaseOid("Design");
    // A second connection to the same workspace does the writing, since the change has to come
    // from outside the snapshot.
    auto other = Open(path);
    const auto count = [&] {
        return Db().Scalar("SELECT COUNT(*) FROM objects WHERE name = 'LATE'").toInt();
    };
    {
        quillon::ReadSnapshot snapshot(Db());
        // This read is needed before the write: it fixes the state that the snapshot shows, and
        // without it LATE could already be visible at the next count.
        EXPECT_EQ(count(), 0);
        QString reply;
        data->WriteView(*other, "Corvane", "Stream", "Stream", -1, design, {{"DbName", "LATE", ""}},
                        reply);
        EXPECT_EQ(count(), 0);
    }
    // The snapshot ended with the block above, so a new read finds the row.
    EXPECT_EQ(count(), 1);
}

TEST_F(EngineTest, TheWorkspaceNameOfAServerWorkspaceIsItsDatabase) {
    // The comparison needs path to be a server address, which it is not when the tests run on
    // SQLite files.
    if (!TestOnServer()) GTEST_SKIP() << "a server workspace's name";
    EXPECT_EQ(connection->WorkspaceName(), quillon::ParseServerAddress(path).Database);
}

}  // namespace
