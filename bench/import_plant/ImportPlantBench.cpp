// A generated plant of 10,000 streams (about 30 attributes each), 3,000
// blocks, 20 components and two sheets with diagram, imported by
// simimport-batch into a fresh demo workspace; against a minimal program that
// inserts as many result rows into SQLite in one transaction. Prints both
// times, their ratio (goal: 4 or less) and the batch's peak memory against
// the results file's size.

#include "engine/SeedLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs a program and measures its wall time and peak resident memory.
ChildRun RunChild(const QStringList& command, const QString& userSettings) {
    std::vector<QByteArray> args;
    for (const QString& a : command) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUILLON_USER_SETTINGS", userSettings.toLocal8Bit().constData(), 1);
        setenv("QUILLON_MACHINE_SETTINGS", SIMIMPORT_BINARY_DIR "/share/simimport/machine.ini", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (!freopen("/dev/null", "w", stderr)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

qint64 CountResults(const QString& workspace) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
    db.setDatabaseName(workspace);
    qint64 rows = -1;
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM results")) && q.next())
            rows = q.value(0).toLongLong();
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return rows;
}

// The baseline: the same number of result rows, one prepared insert, one
// transaction, in a file of its own.
double RawInserts(const QString& path, qint64 rows) {
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        if (!db.open()) return -1;
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(
            QStringLiteral("CREATE TABLE results (oid INTEGER NOT NULL, case_oid INTEGER NOT "
                           "NULL, attribute TEXT NOT NULL, component_index INTEGER NOT NULL, "
                           "value TEXT NOT NULL, PRIMARY KEY (oid, case_oid, attribute, "
                           "component_index))"));
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO results VALUES (?, ?, ?, ?, ?)"));
        for (qint64 i = 0; i < rows; ++i) {
            insert.bindValue(0, int(1000 + i / 30));
            insert.bindValue(1, 2);
            insert.bindValue(2, QStringLiteral("COMPFLOW"));
            insert.bindValue(3, int(i % 30));
            insert.bindValue(4, QString::number(double(i) * 0.37, 'g', 10));
            if (!insert.exec()) {
                std::fprintf(stderr, "insert failed: %s\n",
                             insert.lastError().text().toLocal8Bit().constData());
                return -1;
            }
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return double(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    QDir().mkpath(folder);
    const QString bin = QStringLiteral(SIMIMPORT_BINARY_DIR "/bin/");
    const QString plant = QDir(folder).filePath(QStringLiteral("plant.crv"));

    if (!QFileInfo::exists(plant)) {
        std::printf("generating the plant in %s ...\n", folder.toLocal8Bit().constData());
        const ChildRun gen = RunChild(
            {bin + QStringLiteral("plantgen"), QStringLiteral("--streams"), QStringLiteral("10000"),
             QStringLiteral("--blocks"), QStringLiteral("3000"), QStringLiteral("--components"),
             QStringLiteral("20"), QStringLiteral("--sheets"), QStringLiteral("2"),
             QStringLiteral("--format"), QStringLiteral("corvane"), QStringLiteral("--out"), folder,
             QStringLiteral("--name"), QStringLiteral("plant")},
            QDir(folder).filePath(QStringLiteral("user.ini")));
        if (gen.exitCode != 0) {
            std::fprintf(stderr, "plantgen failed (%d)\n", gen.exitCode);
            return 1;
        }
    }

    const QString workspace = QDir(folder).filePath(QStringLiteral("bench.qws"));
    QFile::remove(workspace);
    quillon::CreateWorkspaceFromSeed(
        QStringLiteral(SIMIMPORT_SOURCE_DIR "/examples/plant/seed.json"), workspace);
    const qint64 before = CountResults(workspace);

    const ChildRun batch = RunChild(
        {bin + QStringLiteral("simimport-batch"), QStringLiteral("import"),
         QStringLiteral("--workspace"), workspace, QStringLiteral("--results"), plant,
         QStringLiteral("--sim-case"), QStringLiteral("Bench"), QStringLiteral("--process-case"),
         QStringLiteral("Design"), QStringLiteral("--diagram")},
        QDir(folder).filePath(QStringLiteral("user.ini")));
    if (batch.exitCode != 0 && batch.exitCode != 1) {
        std::fprintf(stderr, "simimport-batch failed (%d)\n", batch.exitCode);
        return 1;
    }
    const qint64 rows = CountResults(workspace) - before;
    const double raw = RawInserts(QDir(folder).filePath(QStringLiteral("raw.sqlite")), rows);
    QFile::remove(QDir(folder).filePath(QStringLiteral("raw.sqlite")));

    const double fileMiB =
        double(QFileInfo(plant).size() +
               QFileInfo(QDir(folder).filePath(QStringLiteral("plant.crg"))).size() +
               QFileInfo(QDir(folder).filePath(QStringLiteral("plant.sum"))).size()) /
        (1024.0 * 1024.0);
    const double peakMiB = double(batch.peakKiB) / 1024.0;
    std::printf("result rows written:      %lld\n", static_cast<long long>(rows));
    std::printf("simimport-batch import:   %.2f s (exit %d)\n", batch.seconds, batch.exitCode);
    std::printf("raw SQLite inserts:       %.2f s\n", raw);
    std::printf("ratio import / raw:       %.1f (goal <= 4)\n",
                raw > 0 ? batch.seconds / raw : 0.0);
    std::printf("peak memory of the batch: %.0f MiB for %.1f MiB of results files (%.1fx)\n",
                peakMiB, fileMiB, fileMiB > 0 ? peakMiB / fileMiB : 0.0);
    return 0;
}
