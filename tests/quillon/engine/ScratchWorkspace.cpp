/*
 * Gives each test a workspace name of its own, a file path or, on a server, a newly created
 * database that is dropped when the object goes. The server work runs through OnServer, which
 * opens a short-lived connection for one statement and hands back the driver's message for the
 * caller to report; an empty m_Database marks the file kind. A global test environment checks,
 * before the tests run, that the server is named and answers.
 */
#include "ScratchWorkspace.h"

#include "quillon/engine/ServerAddress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

QString ServerUri() {
    return qEnvironmentVariable("QUILLON_TEST_PG_URI");
}

// Runs one statement on the server's maintenance database (or the named
// one); the driver's message when it fails.
std::optional<QString> OnServer(const QString& statement, const QString& database = {},
                                bool* answer = nullptr) {
    // Qt registers connections by name, and a repeated name would replace the earlier connection,
    // so each call takes a fresh number.
    static int counter = 0;
    const QString name = QStringLiteral("scratch-admin-%1").arg(++counter);
    std::optional<QString> problem;
    {
        // This inner block makes the query and the database handle go out of scope before
        // removeDatabase, because Qt wants no handles left on a connection when it is removed.
        quillon::ServerAddress address = quillon::ParseServerAddress(ServerUri());
        if (!database.isEmpty()) address = address.WithDatabase(database);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(address.Host);
        if (address.Port > 0) db.setPort(address.Port);
        db.setDatabaseName(address.Database);
        db.setUserName(address.User);
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(statement))
                problem = query.lastError().text();
            else if (answer)
                *answer = query.next() && query.value(0).toBool();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return problem;
}

class ServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!TestOnServer()) return;
        if (ServerUri().isEmpty())
            GTEST_SKIP() << "PostgreSQL engine tests not run: QUILLON_TEST_PG_URI names no "
                            "server (bash scripts/test starts one)";
        if (auto problem = OnServer(QStringLiteral("SELECT 1")))
            FAIL() << "The PostgreSQL server " << ServerUri().toStdString()
                   << " cannot be reached: " << problem->toStdString();
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

}  // namespace

bool TestOnServer() {
    return qEnvironmentVariable("QUILLON_TEST_ENGINE") == QLatin1String("postgresql");
}

ScratchWorkspace::ScratchWorkspace(const TempDir& dir, const QString& fileName) {
    if (!TestOnServer()) {
        m_Name = dir.File(fileName);
        return;
    }
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // workspaces within one: the second in process 4711 is scratch_4711_2.
    m_Database =
        QStringLiteral("scratch_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    // Names made here from numbers alone, so they need no quoting.
    if (auto problem =
            OnServer(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(m_Database)))
        ADD_FAILURE() << "cannot create a scratch database: " << problem->toStdString();
    m_Name = quillon::ParseServerAddress(ServerUri()).WithDatabase(m_Database).Uri();
}

ScratchWorkspace::~ScratchWorkspace() {
    if (m_Database.isEmpty()) return;
    // FORCE ends sessions still connected to the database, which would otherwise make the drop
    // fail.
    if (auto problem =
            OnServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_Database)))
        ADD_FAILURE() << "cannot drop the scratch database: " << problem->toStdString();
}

bool ScratchWorkspace::Exists() const {
    if (m_Database.isEmpty())
        return QFileInfo::exists(m_Name) || QFileInfo::exists(m_Name + QStringLiteral("-wal"));
    // The database itself exists from the constructor on, so tables in its public schema decide; a
    // failed query leaves the answer false and fails the test.
    bool any = false;
    if (auto problem = OnServer(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_tables WHERE"
                                               " schemaname = 'public')"),
                                m_Database, &any))
        ADD_FAILURE() << "cannot look into the scratch database: " << problem->toStdString();
    return any;
}
