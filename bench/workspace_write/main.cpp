// Writes N objects of 30 attributes through the data service (one WriteView,
// one transaction each, type checks, audit entry and reply) and the same
// rows through raw libsqlite3 (prepared statements, one transaction), in the
// same run and on the same disk, and prints the ratio. Goal: at most 3.
// A second figure runs the same WriteView calls inside one unit of work
// (one commit at the end; a call creating an object needs no savepoint).
// Both sides run in alternating rounds on fresh files and the fastest round
// of each counts, so a busy machine disturbs the ratio less.
// With QUILLON_TEST_PG_URI naming a PostgreSQL server (a maintenance
// database; scripts/pg-cluster starts one) the same WriteView calls run on a
// server workspace too, against plain libpq inserts of the same rows.
//   bench_workspace_write [objects=10000] [seed=examples/plant/seed.json] [rounds=3]
#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "quillon/engine/ServerAddress.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Shared by the three writers, which keeps their row counts equal, and also the stride of the flat
// value lists.
constexpr int kAttributes = 30;

// Wall-clock and CPU seconds of one phase; CPU time is steadier on a busy
// machine, wall time includes the waits for the disk.
struct Timing {
    double Wall = 0;
    double Cpu = 0;
};

// Adds up the CPU time of all threads of this process. Work done by a PostgreSQL server runs in
// other processes and is not in this figure.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Starts on construction and can be read more than once, since Elapsed takes differences and stops
// nothing. Create it after the preparation that should stay out of the measurement.
class Stopwatch {
public:
    Stopwatch() : m_Cpu(CpuSeconds()) { m_Wall.start(); }
    Timing Elapsed() const { return {m_Wall.nsecsElapsed() / 1e9, CpuSeconds() - m_Cpu}; }

private:
    QElapsedTimer m_Wall;
    double m_Cpu;
};

// Depends on nothing but its two numbers, so the service and the raw writers store identical text:
// object 3, attribute 2 gives 3 * 0.5 + 2 = "3.5".
QString Value(int object, int attribute) {
    return QString::number(object * 0.5 + attribute, 'g', 10);
}

// The path may be a file or the URI of a server database; main passes both. Creating the
// workspace, opening it and building the tables all happen before the clock starts.
Timing ThroughDataService(const QString& seed, const QString& path, int count, bool unit) {
    quillon::CreateWorkspaceFromSeed(seed, path);
    auto connection = CreateQuillonConnection();
    // The cast to a reference throws std::bad_cast if the factory returns another type, and main's
    // handler then reports it.
    auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
    quillon.SetWorkspacePath(path);
    quillon.SetApplicationName("bench_workspace_write");
    quillon.OpenWorkspace();
    auto data = CreateQuillonDataService();
    // Looked up once before the timing and reused for all calls, so the query is no part of the
    // figures.
    const qint32 caseOid = data->GetProcessCases(*connection).Item(1).OID;
    // The caller's tables are built before the clock starts, as the raw side's values are.
    std::vector<std::vector<AttributeRow>> tables(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto& rows = tables[static_cast<size_t>(i)];
        // Room for the 30 values plus the DbName row that carries the object's name.
        rows.reserve(kAttributes + 1);
        for (int a = 1; a <= kAttributes; ++a)
            rows.push_back({QStringLiteral("COMPFLOW(%1)").arg(a), Value(i, a), QString()});
        rows.push_back({QStringLiteral("DbName"), QStringLiteral("S-%1").arg(i), QString()});
    }
    const Stopwatch watch;
    // Begin and commit both lie inside the measured span, so the unit's single commit is charged
    // to it just as the separate commits are in the other mode.
    if (unit) connection->BeginBatch();
    for (const auto& rows : tables) {
        QString reply;
        data->WriteView(*connection, "Corvane", "Stream", "Stream", -1, caseOid, rows, reply);
    }
    if (unit) connection->CommitBatch();
    // The result is computed before the locals are destroyed, so releasing the connection and the
    // tables is not measured.
    return watch.Elapsed();
}

// Accepts the three codes that mean success: OK from most calls, DONE from a finished insert, ROW
// from a step that yields data. Anything else ends the process with code 2 and does not pass
// through main's handler.
void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(2);
    }
}

// The baseline: the same names and values with no service layer above the library. Schema,
// statements and UTF-8 conversion are finished before the clock starts, leaving binding, stepping
// and the commit to be measured.
Timing ThroughRawSqlite(const QString& path, int count) {
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    // One call runs all the statements in order. The journal mode has to be set outside a
    // transaction, so it comes first. WITHOUT ROWID keeps the result rows in the primary key's own
    // tree instead of a table plus an index.
    Check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                       "CREATE TABLE objects (oid INTEGER PRIMARY KEY, class_name TEXT, name TEXT);"
                       "CREATE TABLE results (oid INTEGER, case_oid INTEGER, attribute TEXT,"
                       " component_index INTEGER, value TEXT,"
                       " PRIMARY KEY (oid, case_oid, attribute, component_index)) WITHOUT ROWID;",
                       nullptr, nullptr, nullptr),
          db, "schema");
    sqlite3_stmt* object = nullptr;
    sqlite3_stmt* result = nullptr;
    // Preparing resolves table names, so it can come only after the schema exists.
    Check(sqlite3_prepare_v2(db, "INSERT INTO objects VALUES (?, ?, ?)", -1, &object, nullptr), db,
          "prepare");
    Check(
        sqlite3_prepare_v2(db, "INSERT INTO results VALUES (?, ?, ?, ?, ?)", -1, &result, nullptr),
        db, "prepare");
    std::vector<QByteArray> names, values;
    for (int i = 0; i < count; ++i) {
        names.push_back(QStringLiteral("S-%1").arg(i).toUtf8());
        // One flat list, object after object: attribute a of object i sits at i * 30 + a - 1, so
        // object 2, attribute 1 is entry 60.
        for (int a = 1; a <= kAttributes; ++a) values.push_back(Value(i, a).toUtf8());
    }
    const Stopwatch watch;
    // Without an explicit transaction each insert would commit by itself, and the baseline would
    // measure commits rather than inserts.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (int i = 0; i < count; ++i) {
        const QByteArray& name = names[static_cast<size_t>(i)];
        // Object numbers start at 2; the result rows below use the same i + 2 to refer to their
        // object, as does the libpq side.
        sqlite3_bind_int(object, 1, i + 2);
        sqlite3_bind_text(object, 2, "Simulation Stream", -1, SQLITE_STATIC);
        // TRANSIENT makes SQLite copy the text during the bind. The literal above outlives the
        // statement, so STATIC avoids a copy there.
        sqlite3_bind_text(object, 3, name.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(object), db, "insert object");
        // A stepped statement must be reset before it is bound again; otherwise the next bind is
        // refused as misuse.
        sqlite3_reset(object);
        for (int a = 1; a <= kAttributes; ++a) {
            const QByteArray& value = values[static_cast<size_t>(i * kAttributes + a - 1)];
            sqlite3_bind_int(result, 1, i + 2);
            sqlite3_bind_int(result, 2, 1);
            sqlite3_bind_text(result, 3, "COMPFLOW", -1, SQLITE_STATIC);
            // The attribute number is the part of the primary key that tells an object's 30 rows
            // apart, as case and attribute name are the same in all of them.
            sqlite3_bind_int(result, 4, a);
            sqlite3_bind_text(result, 5, value.constData(), -1, SQLITE_TRANSIENT);
            Check(sqlite3_step(result), db, "insert result");
            sqlite3_reset(result);
        }
    }
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Read after the commit, so its cost is included, and before the cleanup, which is not.
    const Timing seconds = watch.Elapsed();
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    sqlite3_finalize(object);
    sqlite3_finalize(result);
    sqlite3_close(db);
    return seconds;
}

// A fresh database on the server; its URI.
QString NewServerDatabase(const QString& adminUri, const QString& name) {
    PGconn* admin = PQconnectdb(adminUri.toUtf8().constData());
    if (PQstatus(admin) != CONNECTION_OK) {
        std::fprintf(stderr, "server: %s\n", PQerrorMessage(admin));
        std::exit(2);
    }
    // The name is made here from a fixed word and a number.
    PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + name.toUtf8()).constData()));
    PGresult* made = PQexec(admin, ("CREATE DATABASE " + name.toUtf8()).constData());
    if (PQresultStatus(made) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "create database: %s\n", PQerrorMessage(admin));
        std::exit(2);
    }
    PQclear(made);
    PQfinish(admin);
    // Keeps the rest of the given address and replaces the database. The new database stays on the
    // server until a later run asks for the same name.
    return quillon::ParseServerAddress(adminUri).WithDatabase(name).Uri();
}

// Takes ownership of the result and frees it, so callers can pass a call's return value directly
// and must not use it afterwards. A null result counts as a fatal error in PQresultStatus and is
// caught too.
void CheckPq(PGresult* result, PGconn* db, const char* what) {
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s: %s\n", what, PQerrorMessage(db));
        std::exit(2);
    }
    PQclear(result);
}

// The server counterpart of ThroughRawSqlite, with the same rows and again a single transaction.
// It needs an empty database, since it creates its tables without checking for existing ones.
Timing ThroughRawLibpq(const QString& uri, int count) {
    PGconn* db = PQconnectdb(uri.toUtf8().constData());
    if (PQstatus(db) != CONNECTION_OK) {
        std::fprintf(stderr, "connect: %s\n", PQerrorMessage(db));
        std::exit(2);
    }
    CheckPq(PQexec(db,
                   "CREATE TABLE objects (oid INTEGER PRIMARY KEY, class_name TEXT, name TEXT);"
                   "CREATE TABLE results (oid INTEGER, case_oid INTEGER, attribute TEXT,"
                   " component_index INTEGER, value TEXT,"
                   " PRIMARY KEY (oid, case_oid, attribute, component_index))"),
            db, "schema");
    // The statement belongs to this connection under the given name. With no parameter types
    // passed, the server infers them from the columns.
    CheckPq(PQprepare(db, "object", "INSERT INTO objects VALUES ($1, $2, $3)", 3, nullptr), db,
            "prepare");
    CheckPq(PQprepare(db, "result", "INSERT INTO results VALUES ($1, $2, $3, $4, $5)", 5, nullptr),
            db, "prepare");
    // Parameters are sent as text, so the numbers are converted here too, before the clock starts.
    std::vector<QByteArray> names, values, numbers;
    for (int i = 0; i < count; ++i) {
        names.push_back(QStringLiteral("S-%1").arg(i).toUtf8());
        numbers.push_back(QByteArray::number(i + 2));
        for (int a = 1; a <= kAttributes; ++a) values.push_back(Value(i, a).toUtf8());
    }
    std::vector<QByteArray> components;
    for (int a = 1; a <= kAttributes; ++a) components.push_back(QByteArray::number(a));
    const Stopwatch watch;
    CheckPq(PQexec(db, "BEGIN"), db, "begin");
    for (int i = 0; i < count; ++i) {
        // These pointers refer into the vectors filled above, which must not change while the loop
        // runs.
        const char* object[] = {numbers[static_cast<size_t>(i)].constData(), "Simulation Stream",
                                names[static_cast<size_t>(i)].constData()};
        CheckPq(PQexecPrepared(db, "object", 3, object, nullptr, nullptr, 0), db, "insert object");
        for (int a = 1; a <= kAttributes; ++a) {
            const char* result[] = {
                numbers[static_cast<size_t>(i)].constData(), "1", "COMPFLOW",
                components[static_cast<size_t>(a - 1)].constData(),
                values[static_cast<size_t>(i * kAttributes + a - 1)].constData()};
            // Null lengths and formats mean zero-terminated text. The call waits for the server's
            // answer, so an object costs 31 round trips: one for itself and 30 for its values.
            CheckPq(PQexecPrepared(db, "result", 5, result, nullptr, nullptr, 0), db,
                    "insert result");
        }
    }
    CheckPq(PQexec(db, "COMMIT"), db, "commit");
    const Timing seconds = watch.Elapsed();
    PQfinish(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString seed =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(SIMIMPORT_SEED_PATH);
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir dir;
    if (!dir.isValid()) return 2;
    try {
        // Starts above any real time, so the first round always replaces it.
        Timing raw{1e300, 1e300};
        Timing service{1e300, 1e300};
        Timing batched{1e300, 1e300};
        // Takes the minimum of wall and CPU separately, so they can come from different rounds:
        // 2.0/1.5 followed by 1.8/1.6 leaves 1.8/1.5.
        const auto keepBest = [](Timing& best, const Timing& round) {
            best.Wall = std::min(best.Wall, round.Wall);
            best.Cpu = std::min(best.Cpu, round.Cpu);
        };
        // The round number in the file names gives each pass a new database, and the shared
        // temporary folder puts them all on one disk.
        for (int round = 0; round < rounds; ++round) {
            const QString suffix = QString::number(round);
            keepBest(raw,
                     ThroughRawSqlite(QDir(dir.path()).filePath("raw" + suffix + ".db"), count));
            keepBest(service,
                     ThroughDataService(seed, QDir(dir.path()).filePath("bench" + suffix + ".qws"),
                                        count, false));
            keepBest(batched,
                     ThroughDataService(seed, QDir(dir.path()).filePath("unit" + suffix + ".qws"),
                                        count, true));
        }
        std::printf("objects: %d x %d attributes, best of %d rounds\n", count, kAttributes, rounds);
        std::printf("raw SQLite, one transaction:      %7.3f s wall, %7.3f s CPU\n", raw.Wall,
                    raw.Cpu);
        // Seconds become microseconds per object: 2.5 s for 10000 objects is 250 us.
        std::printf(
            "WriteView, one transaction each:  %7.3f s wall, %7.3f s CPU (%.1f us per "
            "object)\n",
            service.Wall, service.Cpu, service.Wall * 1e6 / count);
        std::printf(
            "WriteView, all in one unit:       %7.3f s wall, %7.3f s CPU (%.1f us per "
            "object)\n",
            batched.Wall, batched.Cpu, batched.Wall * 1e6 / count);
        std::printf("ratio WriteView / raw: %.2f wall, %.2f CPU (goal <= 3)\n",
                    service.Wall / raw.Wall, service.Cpu / raw.Cpu);
        std::printf("ratio WriteView in one unit / raw: %.2f wall, %.2f CPU\n",
                    batched.Wall / raw.Wall, batched.Cpu / raw.Cpu);
        // Unset and empty are treated alike: the SQLite figures stand alone and the run still
        // succeeds.
        const QString server = qEnvironmentVariable("QUILLON_TEST_PG_URI");
        if (server.isEmpty()) {
            std::printf("PostgreSQL: not measured (QUILLON_TEST_PG_URI names no server)\n");
            return 0;
        }
        Timing pq{1e300, 1e300};
        Timing onServer{1e300, 1e300};
        Timing serverUnit{1e300, 1e300};
        for (int round = 0; round < rounds; ++round) {
            const QString suffix = QString::number(round);
            // The database is created while the argument is evaluated, before the writer starts
            // its clock. The three name prefixes keep the writers' tables apart within a round.
            keepBest(pq, ThroughRawLibpq(NewServerDatabase(server, "bench_raw_" + suffix), count));
            keepBest(onServer,
                     ThroughDataService(seed, NewServerDatabase(server, "bench_ws_" + suffix),
                                        count, false));
            keepBest(serverUnit,
                     ThroughDataService(seed, NewServerDatabase(server, "bench_unit_" + suffix),
                                        count, true));
        }
        std::printf("plain libpq inserts, one transaction: %7.3f s wall, %7.3f s CPU\n", pq.Wall,
                    pq.Cpu);
        std::printf("WriteView on PostgreSQL, each alone:  %7.3f s wall, %7.3f s CPU\n",
                    onServer.Wall, onServer.Cpu);
        std::printf("WriteView on PostgreSQL, one unit:    %7.3f s wall, %7.3f s CPU\n",
                    serverUnit.Wall, serverUnit.Cpu);
        // Compares wall time alone, because the CPU figures above cover this client and not the
        // server's share of the work.
        std::printf("ratio PostgreSQL WriteView / libpq: %.2f wall; in one unit %.2f wall\n",
                    onServer.Wall / pq.Wall, serverUnit.Wall / pq.Wall);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench_workspace_write: %s\n", failure.what());
        return 2;
    }
    return 0;
}
