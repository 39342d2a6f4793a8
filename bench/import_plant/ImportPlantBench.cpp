// A generated plant (10,000 streams of about 30 attributes, 3,000 blocks,
// 20 components, two sheets with diagram) in each simulator's format,
// imported by simimport-batch into a fresh demo workspace, against the
// limit it stands for: the same object and result rows written through the
// SQLite C API into the workspace's own tables (a fresh copy of the same
// seeded workspace, its indexes and pragmas) in one transaction. The two
// sides run in alternating rounds and the best of each counts. Prints, per
// format, both times and their ratio (goal: at most 2), and the import's
// peak memory as a multiple of the results files (goal: at most 4).
//   bench_import_plant [folder, "" for a scratch one] [rounds=3] [streams=10000]

#include "engine/SeedLoader.h"
#include "engine/WorkspaceDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Both sides start from this seed, so the raw rows meet the same tables and indexes as the
// import's.
const QString kSeed = QStringLiteral(SIMIMPORT_SOURCE_DIR "/examples/plant/seed.json");

// Sent through a pipe as raw bytes, so it must stay plain data without pointers or strings. An
// exit code of -1 means that the program did not start or did not end normally.
struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    long peakKiB = 0;
};

// Writes or reads all of a buffer over a pipe.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        // write may accept only part of the buffer: if 6 of 10 bytes go out, the next turn starts
        // at byte 6 with 4 left.
        const ssize_t n = write(fd, at, size);
        if (n <= 0) return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}
bool ReadAll(int fd, void* data, size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, at, size);
        // Zero means that the other end closed the pipe, which counts as a failure here because
        // bytes are still due.
        if (n <= 0) return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

// Runs a program and measures its wall time and peak resident memory.
ChildRun Spawn(const std::vector<std::string>& args, const std::string& userSettings) {
    // The pointers borrow the strings in args, which outlive the call, and execv needs the null
    // entry at the end.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the measured program sees these values and the caller's
        // environment stays as it was.
        setenv("QUILLON_USER_SETTINGS", userSettings.c_str(), 1);
        setenv("QUILLON_MACHINE_SETTINGS", SIMIMPORT_BINARY_DIR "/share/simimport/machine.ini", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Output is discarded, so the time does not depend on a terminal; 127 marks a program that
        // could not be started.
        if (!freopen("/dev/null", "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the parent.
        _exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, not a total over all of them. A child ended by a
    // signal keeps the code -1.
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    // Read after the wait, so the time spans the program from fork to exit.
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 3.1 s is 2 - 0.8 = 1.2
    // s.
    run.seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
    // Linux gives this figure in KiB, which is what the field holds.
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Starts the programs it is sent from a small process forked before this
// one grows: a child forked from here would count this process's pages,
// the rows it holds among them, in its own peak (a child's ru_maxrss takes
// in the memory it had before its exec).
class Launcher {
public:
    // Call first thing in main.
    void Start() {
        // One pipe for each direction: requests go to the child, replies come back.
        int requests[2], replies[2];
        // On failure the descriptors stay at -1, and each later Run answers the default result
        // with exit code -1.
        if (pipe(requests) != 0 || pipe(replies) != 0) return;
        const pid_t pid = fork();
        if (pid < 0) return;
        if (pid == 0) {
            // The child must drop its copy of the writing end, or it would never see the end of
            // the requests when the parent exits, and would wait forever.
            close(requests[1]);
            close(replies[0]);
            Serve(requests[0], replies[1]);
            // Serve returns when the parent is gone; the child must stop here and not go on into
            // the rest of main.
            _exit(0);
        }
        // Closing the parent's copy of the reply end lets ReadAll fail, instead of blocking, if
        // the launcher process dies.
        close(requests[0]);
        close(replies[1]);
        m_Requests = requests[1];
        m_Replies = replies[0];
    }

    ChildRun Run(const QStringList& command, const QString& userSettings) {
        if (m_Requests < 0) return {};
        // The child must not write out what this process still holds in its buffers.
        std::fflush(stdout);
        std::fflush(stderr);
        QStringList all = command;
        // The settings path travels as the first text, and Serve takes it off again before
        // starting the program.
        all.prepend(userSettings);
        bool ok = true;
        // A request is the number of texts, then a length and the bytes for each. A settings path
        // with a two-word command is sent as 3 followed by three length and text pairs.
        const quint32 count = quint32(all.size());
        ok = ok && WriteAll(m_Requests, &count, sizeof count);
        for (const QString& text : all) {
            const QByteArray bytes = text.toLocal8Bit();
            const quint32 size = quint32(bytes.size());
            // Once a write has failed, ok keeps the remaining ones from being tried.
            ok = ok && WriteAll(m_Requests, &size, sizeof size) &&
                 WriteAll(m_Requests, bytes.constData(), size);
        }
        ChildRun run;
        // Blocks until the program has ended, since the launcher replies only then; runs therefore
        // go one at a time.
        if (!ok || !ReadAll(m_Replies, &run, sizeof run)) return {};
        return run;
    }

private:
    static void Serve(int requests, int replies) {
        for (;;) {
            quint32 count = 0;
            // A closed pipe ends the loop. A usable request has at least two texts, the settings
            // path and the program.
            if (!ReadAll(requests, &count, sizeof count) || count < 2) return;
            std::vector<std::string> texts(count);
            for (std::string& text : texts) {
                quint32 size = 0;
                if (!ReadAll(requests, &size, sizeof size)) return;
                text.resize(size);
                if (size > 0 && !ReadAll(requests, text.data(), size)) return;
            }
            // Copied out before the erase, which removes the first text and leaves the program at
            // the front.
            const std::string settings = texts.front();
            texts.erase(texts.begin());
            const ChildRun run = Spawn(texts, settings);
            if (!WriteAll(replies, &run, sizeof run)) return;
        }
    }

    int m_Requests = -1;
    int m_Replies = -1;
};

// Global so that RunChild can reach it; main must start it before the first run.
Launcher g_Launcher;

ChildRun RunChild(const QStringList& command, const QString& userSettings) {
    return g_Launcher.Run(command, userSettings);
}

// The object and result rows an import wrote, as UTF-8 texts and numbers
// ready to bind, so the baseline's clock measures only the writes.
struct Rows {
    struct Object {
        qint64 oid = 0;
        QByteArray texts[7];  // class, name, usage, application, application class, ref name,
                              // modified
        QVariant parent;
        int editable = 1;
    };
    // One result value, bound in this order by WriteRaw after its object rows are in.
    struct Result {
        qint64 oid = 0;
        qint64 caseOid = 0;
        QByteArray attribute;
        qint64 component = 0;
        QByteArray value;
    };
    std::vector<Object> objects;
    std::vector<Result> results;
};

// Read between seeding and import, this gives the lowest OID the import can hand out, which lets
// WrittenRows tell its objects from the seeded ones.
qint64 NextOid(const QString& workspace) {
    auto db = quillon::WorkspaceDatabase::OpenForReading(workspace);
    return db->Scalar(QStringLiteral("SELECT next_oid FROM oid_sequence")).toLongLong();
}

Rows WrittenRows(const QString& workspace, qint64 firstNew) {
    auto db = quillon::WorkspaceDatabase::OpenForReading(workspace);
    Rows rows;
    for (const auto& row : db->Rows(
             QStringLiteral("SELECT oid, class_name, name, usage, application, application_class,"
                            " ref_name, modified_at, parent_oid, editable FROM objects"
                            " WHERE oid >= ? ORDER BY oid"),
             {firstNew})) {
        Rows::Object object;
        object.oid = row[0].toLongLong();
        // Column 0 is the OID, so text i comes from column i + 1: texts[0] is the class name and
        // texts[6] the modification time in column 7.
        for (int i = 0; i < 7; ++i) object.texts[i] = row[size_t(i) + 1].toString().toUtf8();
        // Kept as a QVariant so that a null parent stays apart from the number 0.
        object.parent = row[8];
        object.editable = row[9].toInt();
        rows.objects.push_back(std::move(object));
    }
    // Results of object 1 are taken as well, whatever firstNew is, besides those of the new
    // objects.
    for (const auto& row : db->Rows(
             QStringLiteral("SELECT oid, case_oid, attribute, component_index, value FROM results"
                            " WHERE oid >= ? OR oid = 1"),
             {firstNew}))
        rows.results.push_back({row[0].toLongLong(), row[1].toLongLong(),
                                row[2].toString().toUtf8(), row[3].toLongLong(),
                                row[4].toString().toUtf8()});
    return rows;
}

// Accepts the good codes of both kinds of call: SQLITE_OK from exec and prepare, SQLITE_DONE or
// SQLITE_ROW from a step. Anything else is printed with the connection's last message.
bool Ok(int rc, sqlite3* db, const char* what) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    return false;
}

// Both times count from the same start, so closed includes commit. They stay at -1 when any step
// failed.
struct RawTimes {
    double commit = -1;  // to the end of the transaction: the baseline
    double closed = -1;  // to the closed file, its log copied back as the import's is
};

// The baseline: the rows into a fresh copy of the seeded workspace, with the
// engine's pragmas, in one transaction. Seconds, or -1.
RawTimes WriteRaw(const QString& path, const Rows& rows) {
    QFile::remove(path);
    // Seeding comes before the timer starts, so only the rows are measured.
    quillon::CreateWorkspaceFromSeed(kSeed, path);
    sqlite3* db = nullptr;
    if (!Ok(sqlite3_open(path.toUtf8().constData(), &db), db, "open")) return {};
    bool ok = Ok(sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                              " PRAGMA wal_autocheckpoint=8000; PRAGMA temp_store=MEMORY;"
                              " PRAGMA foreign_keys=ON",
                              nullptr, nullptr, nullptr),
                 db, "pragmas");
    sqlite3_stmt* object = nullptr;
    sqlite3_stmt* result = nullptr;
    // From here each step runs only if the ones before it succeeded. A statement left unprepared
    // stays null, which sqlite3_finalize accepts.
    ok = ok && Ok(sqlite3_prepare_v2(db,
                                     "INSERT INTO objects (oid, class_name, name, usage,"
                                     " application, application_class, ref_name, modified_at,"
                                     " parent_oid, editable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     -1, &object, nullptr),
                  db, "prepare");
    ok = ok && Ok(sqlite3_prepare_v2(db,
                                     "INSERT INTO results (oid, case_oid, attribute,"
                                     " component_index, value) VALUES (?, ?, ?, ?, ?)",
                                     -1, &result, nullptr),
                  db, "prepare");
    // Started after the statements are prepared, so opening and preparing are left out of the
    // baseline.
    QElapsedTimer timer;
    timer.start();
    // IMMEDIATE takes the write lock at once rather than at the first insert.
    ok = ok && Ok(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    // Objects go in before results, so any reference from a result to its object can be met with
    // foreign keys on.
    for (size_t i = 0; ok && i < rows.objects.size(); ++i) {
        const Rows::Object& o = rows.objects[i];
        sqlite3_bind_int64(object, 1, o.oid);
        // Text t goes to parameter t + 2, because parameters count from 1 and the first is the
        // OID: the seven texts fill 2 to 8. SQLITE_STATIC makes SQLite use the bytes in place, so
        // rows must stay unchanged until the step is done.
        for (int t = 0; t < 7; ++t)
            sqlite3_bind_text(object, t + 2, o.texts[t].constData(), int(o.texts[t].size()),
                              SQLITE_STATIC);
        if (o.parent.isNull())
            sqlite3_bind_null(object, 9);
        else
            sqlite3_bind_int64(object, 9, o.parent.toLongLong());
        sqlite3_bind_int(object, 10, o.editable);
        ok = Ok(sqlite3_step(object), db, "insert object");
        // A statement must be reset before it can be bound and run again. The old bindings remain,
        // but each turn replaces all ten.
        sqlite3_reset(object);
    }
    for (size_t i = 0; ok && i < rows.results.size(); ++i) {
        const Rows::Result& r = rows.results[i];
        sqlite3_bind_int64(result, 1, r.oid);
        sqlite3_bind_int64(result, 2, r.caseOid);
        sqlite3_bind_text(result, 3, r.attribute.constData(), int(r.attribute.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(result, 4, r.component);
        sqlite3_bind_text(result, 5, r.value.constData(), int(r.value.size()), SQLITE_STATIC);
        ok = Ok(sqlite3_step(result), db, "insert result");
        // As above; here all five parameters are bound anew for each row.
        sqlite3_reset(result);
    }
    ok = ok && Ok(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // Taken right after the commit, so cleaning up and closing count only towards the second time.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Both statements must go first: sqlite3_close refuses while one is still open, and the log
    // would not be copied back.
    sqlite3_finalize(object);
    sqlite3_finalize(result);
    sqlite3_close(db);
    const double closed = double(timer.nsecsElapsed()) / 1e9;
    // Tested only now, so a failed run also releases its statements and connection.
    if (!ok) return {};
    return {seconds, closed};
}

// Adds up the files directly in the folder, without subfolders. Each format has its own folder, so
// the sum covers what plantgen wrote for that one.
qint64 FolderBytes(const QString& folder) {
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) bytes += file.size();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    g_Launcher.Start();
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    // An empty folder argument (to give the later ones) means a scratch folder.
    const QString folder = argc > 1 && *argv[1] ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    // Text that is not a number gives 0, which is raised to one round.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QString streams = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("10000");
    const QString bin = QStringLiteral(SIMIMPORT_BINARY_DIR "/bin/");
    const QString settings = QDir(folder).filePath(QStringLiteral("user.ini"));
    // The flag decides whether the import is asked for the diagram; the last format is imported
    // without one.
    const struct {
        const char* name;
        const char* extension;
        bool diagram;
    } formats[] = {{"corvane", "crv", true}, {"brantel", "bxml", true}, {"pellora", "pel", false}};

    std::printf("%s streams, best of %d alternating rounds per side\n",
                streams.toLocal8Bit().constData(), rounds);
    std::printf("%-8s %10s %10s %10s %7s %10s %10s %7s\n", "format", "rows", "import s", "raw s",
                "ratio", "peak MiB", "files MiB", "memory");
    int failures = 0;
    for (const auto& format : formats) {
        const QString name = QString::fromLatin1(format.name);
        const QString sub = QDir(folder).filePath(name);
        QDir().mkpath(sub);
        const QString plant =
            QDir(sub).filePath(QStringLiteral("plant.") + QString::fromLatin1(format.extension));
        // A plant already in the folder is used again, whatever stream count it was made with.
        if (!QFileInfo::exists(plant)) {
            // Three blocks go with every ten streams: 10000 * 3 / 10 = 3000.
            const ChildRun gen = RunChild(
                {bin + QStringLiteral("plantgen"), QStringLiteral("--streams"), streams,
                 QStringLiteral("--blocks"), QString::number(streams.toInt() * 3 / 10),
                 QStringLiteral("--components"), QStringLiteral("20"), QStringLiteral("--sheets"),
                 QStringLiteral("2"), QStringLiteral("--format"), name, QStringLiteral("--out"),
                 sub, QStringLiteral("--name"), QStringLiteral("plant")},
                settings);
            if (gen.exitCode != 0 || !QFileInfo::exists(plant)) {
                std::fprintf(stderr, "plantgen %s failed (%d)\n", format.name, gen.exitCode);
                // A format that fails is counted and skipped, so the others are still measured.
                ++failures;
                continue;
            }
        }
        const double filesMiB = double(FolderBytes(sub)) / (1024.0 * 1024.0);
        const QString workspace = QDir(folder).filePath(QStringLiteral("bench.qws"));
        const QString raw = QDir(folder).filePath(QStringLiteral("raw.qws"));
        // Starts far above any real time, so the first round that finishes sets each best value.
        double bestImport = 1e300, bestRaw = 1e300, bestRawClosed = 1e300;
        long peakKiB = 0;
        size_t rowCount = 0;
        Rows rows;
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            // The log and shared-memory files go along with the database, since a log left from
            // the last round would not belong to the new file.
            QFile::remove(workspace);
            QFile::remove(workspace + "-wal");
            QFile::remove(workspace + "-shm");
            quillon::CreateWorkspaceFromSeed(kSeed, workspace);
            // Must be read after the seeding and before the import, which moves the sequence on.
            const qint64 firstNew = NextOid(workspace);
            QStringList command = {bin + QStringLiteral("simimport-batch"),
                                   QStringLiteral("import"),
                                   QStringLiteral("--workspace"),
                                   workspace,
                                   QStringLiteral("--results"),
                                   plant,
                                   QStringLiteral("--sim-case"),
                                   QStringLiteral("Bench"),
                                   QStringLiteral("--process-case"),
                                   QStringLiteral("Design")};
            if (format.diagram) command << QStringLiteral("--diagram");
            const ChildRun batch = RunChild(command, settings);
            // 1 is accepted too: the batch answers it when blocks of the plant report errors, and
            // the rows are still written.
            if (batch.exitCode != 0 && batch.exitCode != 1) {
                std::fprintf(stderr, "simimport-batch failed on %s (%d)\n", format.name,
                             batch.exitCode);
                failed = true;
                break;
            }
            bestImport = std::min(bestImport, batch.seconds);
            // The time keeps the best round, but the memory keeps the worst.
            peakKiB = std::max(peakKiB, batch.peakKiB);
            // The rows are read back once, outside the import's time, and every raw round writes
            // this same set.
            if (round == 0) {
                rows = WrittenRows(workspace, firstNew);
                rowCount = rows.objects.size() + rows.results.size();
            }
            const RawTimes times = WriteRaw(raw, rows);
            // A time below zero is WriteRaw's mark for a failed step.
            if (times.commit < 0) {
                failed = true;
                break;
            }
            bestRaw = std::min(bestRaw, times.commit);
            bestRawClosed = std::min(bestRawClosed, times.closed);
        }
        // The raw copy is removed before the failure check, so it goes in either case.
        for (const QString& file : {raw, raw + "-wal", raw + "-shm"}) QFile::remove(file);
        if (failed) {
            ++failures;
            continue;
        }
        const double peakMiB = double(peakKiB) / 1024.0;
        // The main ratio sets the import's full run against the raw commit: 3.0 s against 2.0 s
        // prints 1.5. The guard avoids a division by zero for empty files.
        std::printf("%-8s %10zu %10.2f %10.2f %7.1f %10.0f %10.1f %6.1fx\n", format.name, rowCount,
                    bestImport, bestRaw, bestImport / bestRaw, peakMiB, filesMiB,
                    filesMiB > 0 ? peakMiB / filesMiB : 0.0);
        std::printf("%-8s the raw side to its closed file %.2f s: import / that %.1f\n",
                    format.name, bestRawClosed, bestImport / bestRawClosed);
        // Flushed after each format, so a finished line shows while the next one runs.
        std::fflush(stdout);
    }
    std::printf(
        "ratio: import / raw C API rows in one transaction (goal <= 2); memory: the "
        "import's peak / results files (goal <= 4); the import's time runs to its closed "
        "workspace, so the second line counts the raw side's close too\n");
    // Only failed runs change the exit code; a ratio above its goal does not.
    return failures == 0 ? 0 : 1;
}
