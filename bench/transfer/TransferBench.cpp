// The transfer of a generated plant (10,000 streams, 3,000 blocks, 20
// components) against its import in the same run: the plant is imported by
// simimport-batch into a fresh demo workspace (timed: the baseline), every
// simulation stream gets a process stream and every unit operation an
// equipment item of its name, mapped onto it as a stored mapping (not
// timed), and simimport-batch transfer moves the results of every pair with
// the follow-up calculations (timed). Best of the rounds on each side;
// prints both times and their ratio (goal: at most 1).
//   bench_transfer [folder] [rounds=3] [streams=10000]

#include "engine/SeedLoader.h"
#include "engine/SqlTransaction.h"
#include "engine/WorkspaceDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kSeed = QStringLiteral(SIMIMPORT_SOURCE_DIR "/examples/plant/seed.json");

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
};

ChildRun RunChild(const QStringList& command, const QString& userSettings) {
    std::vector<QByteArray> args;
    for (const QString& a : command) args.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUILLON_USER_SETTINGS", userSettings.toLocal8Bit().constData(), 1);
        setenv("QUILLON_MACHINE_SETTINGS", SIMIMPORT_BINARY_DIR "/share/simimport/machine.ini", 1);
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    return run;
}

// An engineering object for every simulation stream and block, mapped onto
// it; answers the number of pairs of each kind.
std::pair<int, int> MapEverything(const QString& workspace) {
    auto db = quillon::WorkspaceDatabase::Open(workspace, false);
    quillon::SqlTransaction transaction(*db);
    qint64 next = db->Scalar(QStringLiteral("SELECT next_oid FROM oid_sequence")).toLongLong();
    int streams = 0, blocks = 0;
    const auto rows =
        db->Rows(QStringLiteral("SELECT oid, name, usage FROM objects WHERE application <> ''"
                                " AND usage IN ('Stream', 'Block') ORDER BY oid"));
    for (const auto& row : rows) {
        const bool stream = row[2].toString() == QLatin1String("Stream");
        const qint64 oid = next++;
        db->Execute(QStringLiteral("INSERT INTO objects (oid, class_name, name, parent_oid,"
                                   " editable, usage, application, application_class, ref_name,"
                                   " modified_at) VALUES (?, ?, ?, NULL, 1, ?, '', '', '',"
                                   " '2026-12-24T00:00:00Z')"),
                    {oid, stream ? QStringLiteral("Process Stream") : QStringLiteral("Equipment"),
                     row[1].toString(), row[2].toString()});
        db->Execute(QStringLiteral("INSERT INTO object_mappings (association, source_oid,"
                                   " target_oid) VALUES ('Uo Equipment Transfer', ?, ?)"),
                    {row[0], oid});
        (stream ? streams : blocks)++;
    }
    db->Execute(QStringLiteral("UPDATE oid_sequence SET next_oid = ?"), {next});
    transaction.Commit();
    return {streams, blocks};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    // An empty folder argument (to give the later ones) means a scratch folder.
    const QString folder = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString streams = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("10000");
    const QString bin = QStringLiteral(SIMIMPORT_BINARY_DIR "/bin/");
    const QString settings = QDir(folder).filePath(QStringLiteral("user.ini"));
    const QString plant = QDir(folder).filePath(QStringLiteral("plant.crv"));
    if (!QFileInfo::exists(plant)) {
        const ChildRun gen = RunChild(
            {bin + QStringLiteral("plantgen"), QStringLiteral("--streams"), streams,
             QStringLiteral("--blocks"), QString::number(streams.toInt() * 3 / 10),
             QStringLiteral("--components"), QStringLiteral("20"), QStringLiteral("--sheets"),
             QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("corvane"),
             QStringLiteral("--out"), folder, QStringLiteral("--name"), QStringLiteral("plant")},
            settings);
        if (gen.exitCode != 0 || !QFileInfo::exists(plant)) {
            std::fprintf(stderr, "plantgen failed (%d)\n", gen.exitCode);
            return 1;
        }
    }
    const QString workspace = QDir(folder).filePath(QStringLiteral("bench.qws"));
    double bestImport = 1e300, bestTransfer = 1e300;
    std::pair<int, int> pairs;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& file : {workspace, workspace + "-wal", workspace + "-shm"})
            QFile::remove(file);
        quillon::CreateWorkspaceFromSeed(kSeed, workspace);
        const ChildRun import =
            RunChild({bin + QStringLiteral("simimport-batch"), QStringLiteral("import"),
                      QStringLiteral("--workspace"), workspace, QStringLiteral("--results"), plant,
                      QStringLiteral("--sim-case"), QStringLiteral("Bench"),
                      QStringLiteral("--process-case"), QStringLiteral("Design")},
                     settings);
        if (import.exitCode != 0 && import.exitCode != 1) {
            std::fprintf(stderr, "the import failed (%d)\n", import.exitCode);
            return 1;
        }
        pairs = MapEverything(workspace);
        // Streams and unit operations, no deletion, no ports.
        const ChildRun transfer =
            RunChild({bin + QStringLiteral("simimport-batch"), QStringLiteral("transfer"),
                      QStringLiteral("--workspace"), workspace, QStringLiteral("--sim-case"),
                      QStringLiteral("Bench"), QStringLiteral("--process-case"),
                      QStringLiteral("Design"), QStringLiteral("--flags"), QStringLiteral("6")},
                     settings);
        if (transfer.exitCode != 0 && transfer.exitCode != 1) {
            std::fprintf(stderr, "the transfer failed (%d)\n", transfer.exitCode);
            return 1;
        }
        bestImport = std::min(bestImport, import.seconds);
        bestTransfer = std::min(bestTransfer, transfer.seconds);
    }
    std::printf("%d stream pairs, %d equipment pairs, best of %d rounds\n", pairs.first,
                pairs.second, rounds);
    std::printf(
        "import %.2f s, transfer %.2f s, ratio %.2f (transfer / import of the same plant; "
        "goal <= 1)\n",
        bestImport, bestTransfer, bestTransfer / bestImport);
    return 0;
}
