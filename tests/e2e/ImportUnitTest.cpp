// The import as one unit of work, seen from outside: the batch program run
// as a process on real workspaces, killed, run side by side, run on
// workspaces that cannot be written, and previewed.
#include "E2eWorkspace.h"
#include "WorkspaceDump.h"

#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A workspace made from the demo seed, with the batch's settings beside it.
class Workspace {
public:
    // The initialisers rely on m_Dir being declared before m_Path: the folder must exist before a
    // path inside it can be formed, so swapping the two members would read m_Dir before it is
    // constructed. The seed is loaded once both are set.
    Workspace() : m_Path(m_Dir.File(QStringLiteral("plant.qws"))) {
        quillon::CreateWorkspaceFromSeed(SourceFile(QStringLiteral("examples/plant/seed.json")),
                                         m_Path);
    }
    QString Path() const { return m_Path; }
    QString File(const QString& name) const { return m_Dir.File(name); }
    QString Folder() const { return m_Dir.Path(); }

    // Starts the batch's import; setup runs in the child before it starts.
    std::unique_ptr<QProcess> Start(const QStringList& arguments,
                                    std::function<void()> setup = {}) const {
        // The caller owns the process. Destroying a QProcess that is still running kills it, so a
        // test that leaves early through a failed assertion does not leave an import behind.
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(BatchEnvironment(File(QStringLiteral("user.ini"))));
        // The modifier must be set before start(), because it runs in the child between fork and
        // exec. An empty function is skipped, so helpers with no child setup can return {}.
        if (setup) process->setChildProcessModifier(setup);
        process->start(BinaryFile(QStringLiteral("bin/simimport-batch")),
                       BatchImportArguments(m_Path, arguments));
        return process;
    }
    // Blocks for up to three minutes. On a timeout the process is killed and waited for, and the
    // result carries only the message in stdErr; exitCode keeps the value BatchRun starts with.
    BatchRun Run(const QStringList& arguments, std::function<void()> setup = {}) const {
        auto process = Start(arguments, std::move(setup));
        BatchRun run;
        if (!process->waitForFinished(180000)) {
            process->kill();
            process->waitForFinished();
            run.stdErr = QStringLiteral("the batch did not finish");
            return run;
        }
        // exitCode() has a meaning only after a normal exit. A run ended by a signal is reported
        // as -1, which cannot be mistaken for the exit code 2 that the rollback tests expect.
        run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        run.stdErr = QString::fromLocal8Bit(process->readAllStandardError());
        run.stdOut = QString::fromLocal8Bit(process->readAllStandardOutput());
        return run;
    }
    // A copy of the workspace file as it is now (the batch has closed it).
    QString Copy(const QString& name) const {
        const QString copy = File(name);
        // QFile::copy refuses to overwrite, so a copy left under the same name has to go first.
        // Removing a file that is not there does no harm.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(m_Path, copy));
        return copy;
    }

private:
    TempDir m_Dir;
    QString m_Path;
};

QStringList ImportArguments(const QString& results, const QString& simCase) {
    return {QStringLiteral("--results"),      results,
            QStringLiteral("--sim-case"),     simCase,
            QStringLiteral("--process-case"), QStringLiteral("Design")};
}

QString DemoResults(const QString& name) {
    return QDir(SourceFile(QStringLiteral("examples/plant"))).filePath(name);
}

// A generated plant's Pellora results file.
QString GeneratedPlant(const QString& folder, int streams, int blocks, int seed) {
    // Blocks until the generator ends, for two minutes at most. Failures are recorded with EXPECT,
    // since a function returning a value cannot use ASSERT; the path is returned either way and
    // the caller's import then fails on it.
    QProcess plantgen;
    plantgen.start(
        BinaryFile(QStringLiteral("bin/plantgen")),
        {QStringLiteral("--streams"), QString::number(streams), QStringLiteral("--blocks"),
         QString::number(blocks), QStringLiteral("--seed"), QString::number(seed),
         QStringLiteral("--out"), folder, QStringLiteral("--format"), QStringLiteral("pellora")});
    EXPECT_TRUE(plantgen.waitForFinished(120000));
    EXPECT_EQ(plantgen.exitCode(), 0) << plantgen.readAllStandardError().toStdString();
    return QDir(folder).filePath(QStringLiteral("plant.pel"));
}

// `quillon check` as an engineer runs it: exit 0 and "clean".
void ExpectCheckClean(const QString& workspace) {
    QProcess check;
    check.start(BinaryFile(QStringLiteral("bin/quillon")), {QStringLiteral("check"), workspace});
    // ASSERT leaves this helper, not the calling test, so after a timeout the test records the
    // failure and carries on.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString()
                                   << check.readAllStandardError().toStdString();
}

QString QuillonOutput(const QStringList& arguments) {
    QProcess tool;
    tool.start(BinaryFile(QStringLiteral("bin/quillon")), arguments);
    // The exit code is not looked at: a command that fails yields whatever it printed to standard
    // output, possibly nothing.
    EXPECT_TRUE(tool.waitForFinished(60000));
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

int CasesNamed(const QString& workspace, const QString& name) {
    // Counts rather than tests for presence, so a case created twice shows as 2 and fails a
    // comparison with 1.
    auto db = quillon::WorkspaceDatabase::OpenForReading(workspace);
    return db
        ->Scalar(QStringLiteral("SELECT COUNT(*) FROM simulation_cases WHERE name = ?"), {name})
        .toInt();
}

int MembersOf(const QString& workspace, const QString& caseName) {
    // Members are joined by the case's name, so two cases sharing a name would have their members
    // added together. Comparing the result with the plant's size therefore also catches a second
    // set.
    auto db = quillon::WorkspaceDatabase::OpenForReading(workspace);
    return db
        ->Scalar(QStringLiteral("SELECT COUNT(*) FROM simulation_case_members m JOIN"
                                " simulation_cases c ON c.oid = m.case_oid WHERE c.name = ?"),
                 {caseName})
        .toInt();
}

// The first lines in which two dumps differ, for a failure message.
std::string Difference(const QStringList& expected, const QStringList& actual) {
    // Lines are compared by presence alone, so dumps that differ just in order or repetition give
    // an empty text. Additions stop at 5 and the total at 10: with 7 added and 20 missing lines it
    // shows 5 of each, with 2 added it shows 2 and then 8 missing.
    QStringList lines;
    for (const QString& line : actual)
        if (!expected.contains(line) && lines.size() < 5) lines << QStringLiteral("+ ") + line;
    for (const QString& line : expected)
        if (!actual.contains(line) && lines.size() < 10) lines << QStringLiteral("- ") + line;
    return lines.join(QLatin1Char('\n')).toStdString();
}

QByteArray FileHash(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array instead of a hash.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The lines of stderr that are the batch's own (not the results file's reports).
QStringList OwnLines(const QString& stdErr) {
    QStringList lines;
    // Skipping empty parts matters to callers that count lines: the newline ending the last
    // message would otherwise add an empty entry.
    for (const QString& line : stdErr.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("simimport-batch: results:"))) lines << line;
    return lines;
}

TEST(ImportUnit, AKilledImportLeavesTheWorkspaceAsItWasAndTheNextOneCreatesNoDuplicate) {
    Workspace ws;
    const QString plant = GeneratedPlant(ws.File(QStringLiteral("big")), 8000, 2400, 11);
    const QStringList arguments = ImportArguments(plant, QStringLiteral("Big"));

    // How long one whole import takes, on a copy, so the kills fall inside one.
    const QString pristine = ws.Copy(QStringLiteral("pristine.qws"));
    // Two copies with different roles: pristine.qws is used up by the timed import, while
    // saved.qws stays untouched as the source for each restore.
    const QString saved = ws.Copy(QStringLiteral("saved.qws"));
    const QStringList before = DumpWorkspace(ws.Path());
    QElapsedTimer clock;
    clock.start();
    {
        QProcess whole;
        // Built by hand instead of through Start(), which would import into the workspace itself
        // and spoil the state that the kills begin from.
        whole.setProcessEnvironment(BatchEnvironment(ws.File(QStringLiteral("user.ini"))));
        whole.start(BinaryFile(QStringLiteral("bin/simimport-batch")),
                    BatchImportArguments(pristine, arguments));
        ASSERT_TRUE(whole.waitForFinished(180000));
        // Exit codes 0 and 1 both count as an import that was carried out; the tests of failed
        // writes expect 2.
        ASSERT_LE(whole.exitCode(), 1) << whole.readAllStandardError().toStdString();
    }
    const qint64 duration = clock.elapsed();

    // Many kills at random moments, within a time the test sets itself: a
    // run that has committed before its kill narrows the window the kills
    // fall in (the timed import may have been slowed by a busy machine).
    auto* random = QRandomGenerator::global();
    QElapsedTimer budget;
    budget.start();
    // Nine tenths of the measured time, so a 2000 ms import gives a first window of 1800 ms and
    // delays from 0 to 1799 ms. Each run that commits too early cuts the window to two thirds,
    // here 1200 and then 800, with a floor of 20 ms that keeps the bound for the random number
    // positive.
    qint64 window = qMax<qint64>(duration * 9 / 10, 50);
    // Back to the state before: the log a killed run may leave goes too, or
    // it would be read into the copy.
    const auto restore = [&] {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(ws.Path() + suffix);
        // The loop above includes the empty suffix, which removes the workspace file itself;
        // without that QFile::copy would refuse to write over it and return false.
        return QFile::copy(saved, ws.Path());
    };
    int kills = 0;
    // Aims for 12 kills but gives up by time. Below 3 kills the limit is 150 s, from then on 45 s:
    // at 60 s a test with 2 kills goes on, one with 3 stops.
    while (kills < 12 && budget.elapsed() < (kills < 3 ? 150000 : 45000)) {
        SCOPED_TRACE(kills);
        auto process = ws.Start(arguments);
        // Waiting for the start makes the random delay count from a process that exists, not from
        // the request to launch it.
        ASSERT_TRUE(process->waitForStarted());
        QThread::msleep(static_cast<unsigned long>(random->bounded(window)));
        if (process->state() != QProcess::Running) {
            // It finished before the kill: start again from the state before.
            window = qMax<qint64>(window * 2 / 3, 20);
            process->waitForFinished();
            ASSERT_TRUE(restore()) << "the import ended before it could be killed";
            continue;
        }
        process->kill();
        // The killed process must be gone before the workspace is opened for checking, or the
        // check could meet files it still holds.
        ASSERT_TRUE(process->waitForFinished(10000));
        ExpectCheckClean(ws.Path());
        // Just two outcomes are accepted. Either the dump equals the one from before the import,
        // or the import is complete, with one case and 8000 + 2400 = 10400 members; anything in
        // between fails.
        const QStringList after = DumpWorkspace(ws.Path());
        if (after != before) {
            // Killed after its commit, while it closed: then the import is whole.
            window = qMax<qint64>(window * 2 / 3, 20);
            ASSERT_EQ(CasesNamed(ws.Path(), QStringLiteral("Big")), 1) << Difference(before, after);
            ASSERT_EQ(MembersOf(ws.Path(), QStringLiteral("Big")), 8000 + 2400);
            ASSERT_TRUE(restore());
            continue;
        }
        // Counts just the kills that left the workspace as it was. There is no restore on this
        // path, so the next import runs on the very file the killed one left, and remains of
        // several kills would add up.
        ++kills;
    }
    EXPECT_GE(kills, 3);

    // Runs on the workspace that went through the kills, not on a fresh copy, so leftovers the
    // dump might not show could still surface as duplicates here.
    const BatchRun next = ws.Run(arguments);
    ASSERT_LE(next.exitCode, 1) << next.stdErr.toStdString();
    ExpectCheckClean(ws.Path());
    EXPECT_EQ(DuplicateSimulationObjects(ws.Path()), QStringList());
    EXPECT_EQ(CasesNamed(ws.Path(), QStringLiteral("Big")), 1);
    auto db = quillon::WorkspaceDatabase::OpenForReading(ws.Path());
    // Counts streams in the whole workspace, not just in the case, so objects that a killed run
    // left without a case would push the number above 8000.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM objects WHERE application = 'Pellora'"
                                        " AND usage = 'Stream'"))
                  .toInt(),
              8000);
}

TEST(ImportUnit, ImportsStartedTogetherIntoOneNewCaseNameMakeOneCaseWithOneSetOfObjects) {
    Workspace ws;
    const QStringList arguments =
        ImportArguments(DemoResults(QStringLiteral("demo.pel")), QStringLiteral("Parallel"));
    std::vector<std::unique_ptr<QProcess>> runs;
    // The processes are all started before the first wait, which lets them overlap; waiting inside
    // this loop would run them one after another.
    for (int i = 0; i < 3; ++i) runs.push_back(ws.Start(arguments));
    int succeeded = 0;
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        const QString stdErr = QString::fromLocal8Bit(run->readAllStandardError());
        // Each run either lands whole or fails cleanly, saying why.
        if (run->exitCode() <= 1)
            ++succeeded;
        else
            EXPECT_TRUE(stdErr.contains(QLatin1String("rolled back"))) << stdErr.toStdString();
    }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(CasesNamed(ws.Path(), QStringLiteral("Parallel")), 1);
    EXPECT_EQ(DuplicateSimulationObjects(ws.Path()), QStringList());
    auto db = quillon::WorkspaceDatabase::OpenForReading(ws.Path());
    // One set: the plant's 19 streams and 9 blocks, each once.
    EXPECT_EQ(
        db->Scalar(QStringLiteral(
                       "SELECT COUNT(*) FROM simulation_case_members m JOIN simulation_cases c ON"
                       " c.oid = m.case_oid WHERE c.name = 'Parallel'"))
            .toInt(),
        28);
    // The same 28 is expected of the objects themselves, whatever case they belong to. The member
    // count alone would miss a second set of objects that no case refers to.
    EXPECT_EQ(db->Scalar(QStringLiteral("SELECT COUNT(*) FROM objects WHERE application = 'Pellora'"
                                        " AND usage IN ('Stream', 'Block')"))
                  .toInt(),
              28);
}

// A workspace that cannot be written, and how the test makes it so.
struct Unwritable {
    // Also used as the test name's suffix, where GoogleTest accepts no spaces or hyphens, and
    // compared with "Damaged" in the test body.
    const char* name;
    const char* cause;  // a pattern the one line names the cause by
    // Two stages: make itself runs in the test process and prepares the files, and the function it
    // returns runs in the child just before the batch. An empty result means that the child needs
    // no preparation.
    std::function<std::function<void()>(Workspace&)> make;  // answers the child's setup
};

std::function<void()> ReadOnly(Workspace& ws) {
    QFile::setPermissions(ws.Path(),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The folder stays writable (the write-ahead log lives there); root writes
    // any file, so the run then drops to an ordinary user.
    QFile::setPermissions(ws.Folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    if (geteuid() != 0) return {};
    return [] {
        // The group goes first, because once the user is changed the process may no longer change
        // its group. _exit skips the exit handlers inherited from the test process, and 99 differs
        // from the expected 2, so a failed change of user shows up as a failure.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    };
}

std::function<void()> Damaged(Workspace& ws) {
    int root = 0;
    {
        // The page number has to be read while the file is still intact, and the inner scope
        // closes the database before its file is overwritten.
        auto db = quillon::WorkspaceDatabase::OpenForReading(ws.Path());
        root =
            db->Scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'results'"))
                .toInt();
    }
    QFile file(ws.Path());
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so with pages of 4096 bytes root page 5 starts at byte 16384.
    // Overwriting the root page of the results table makes that table unreadable while the file's
    // header stays whole.
    file.seek(static_cast<qint64>(root - 1) * 4096);
    file.write(QByteArray(4096, '\xff'));
    return {};
}

std::function<void()> FileSizeLimit(Workspace&) {
    // Above the log's index (32 KiB), below what the import's log needs.
    return [] {
        // Set in the child so that the test process keeps its own limit; exec preserves it for the
        // batch. Exceeding it raises SIGXFSZ, which ends a process by default, so an exit code of
        // 2 also shows that the batch outlives the signal.
        const rlimit limit{96 * 1024, 96 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

class UnwritableWorkspace : public ::testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableWorkspace, RollsBackExitsTwoAndNamesTheCauseInOneLine) {
    Workspace ws;
    // Large enough that its log outgrows the file size limit.
    const QString plant = GeneratedPlant(ws.File(QStringLiteral("plant")), 400, 120, 3);
    // Taken before make() runs, since a damaged workspace may not be readable for a dump
    // afterwards.
    const QStringList before = DumpWorkspace(ws.Path());
    const auto setup = GetParam().make(ws);
    // Taken after make(), which may itself change the file: the hash must describe the damaged
    // workspace as the batch finds it.
    const QByteArray hash = FileHash(ws.Path());

    const BatchRun run = ws.Run(ImportArguments(plant, QStringLiteral("New case")), setup);
    EXPECT_EQ(run.exitCode, 2) << run.stdErr.toStdString();
    const QStringList lines = OwnLines(run.stdErr);
    // ASSERT, because the checks below index lines[0], which does not exist if the batch printed
    // nothing of its own.
    ASSERT_EQ(lines.size(), 1) << run.stdErr.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("rolled back"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QRegularExpression(QString::fromLatin1(GetParam().cause),
                                                     QRegularExpression::CaseInsensitiveOption)))
        << lines[0].toStdString();
    EXPECT_EQ(FileHash(ws.Path()), hash) << "the workspace file changed";
    // The hash covers the main file's bytes alone, so the contents are compared as well. The
    // damaged workspace is left out because its dump may not be readable.
    if (QString::fromLatin1(GetParam().name) != QLatin1String("Damaged")) {
        const QStringList after = DumpWorkspace(ws.Path());
        EXPECT_EQ(after, before) << Difference(before, after);
    }
}

INSTANTIATE_TEST_SUITE_P(Storage, UnwritableWorkspace,
                         ::testing::Values(Unwritable{"ReadOnly", "read-?only", ReadOnly},
                                           Unwritable{"Damaged", "damaged|malformed", Damaged},
                                           Unwritable{"FileSizeLimit", "full|file size limit",
                                                      FileSizeLimit}),
                         [](const ::testing::TestParamInfo<Unwritable>& param) {
                             return std::string(param.param.name);
                         });

// The changes a --diff file lists, in the dump's terms.
DumpChanges ChangesOfDiff(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    DumpChanges changes;
    const auto text = [](const QJsonValue& value) {
        // A JSON null becomes "(none)", while toString() turns a missing entry or a number into an
        // empty string. Values are therefore expected as JSON strings, and "no value" stays
        // distinct from an empty one.
        return value.isNull() ? QStringLiteral("(none)") : value.toString();
    };
    for (const char* list : {"created", "changed"}) {
        for (const QJsonValue& entry : root.value(QLatin1String(list)).toArray()) {
            const QJsonObject object = entry.toObject();
            const QString title = object.value(QStringLiteral("kind")).toString() +
                                  QLatin1Char(' ') +
                                  object.value(QStringLiteral("name")).toString();
            // Only new objects are listed by title; the values of both lists go into the same map,
            // so a changed object appears there alone.
            if (QLatin1String(list) == QLatin1String("created")) changes.created.insert(title);
            for (const QJsonValue& v : object.value(QStringLiteral("values")).toArray()) {
                const QJsonObject value = v.toObject();
                // The key is title, attribute and case joined by bars: kind "Stream", name "S1",
                // attribute "Flow" and case "Plant" give "Stream S1|Flow|Plant". It must keep the
                // form ChangesBetween uses, as the two maps are compared directly.
                changes.values[title + QLatin1Char('|') +
                               value.value(QStringLiteral("attribute")).toString() +
                               QLatin1Char('|') + value.value(QStringLiteral("case")).toString()] =
                    {text(value.value(QStringLiteral("old"))),
                     text(value.value(QStringLiteral("new")))};
            }
        }
    }
    // An object leaving a case is identified as case and oid, such as "Plant|42", not by its
    // title.
    for (const QJsonValue& entry : root.value(QStringLiteral("leaving")).toArray())
        changes.leaving.insert(
            entry.toObject().value(QStringLiteral("case")).toString() + QLatin1Char('|') +
            QString::number(entry.toObject().value(QStringLiteral("oid")).toInt()));
    return changes;
}

// A plant imported first (or none), then the plant previewed and imported.
struct Preview {
    const char* name;
    int firstStreams;  // 0: nothing imported before
    int streams;
    int seed;
};

class DryRun : public ::testing::TestWithParam<Preview> {};

TEST_P(DryRun, ChangesNothingAndListsExactlyTheChangesTheImportThenMakes) {
    const Preview p = GetParam();
    Workspace ws;
    if (p.firstStreams > 0) {
        const QString first =
            GeneratedPlant(ws.File(QStringLiteral("first")), p.firstStreams, 12, 1);
        const BatchRun run = ws.Run(ImportArguments(first, QStringLiteral("Plant")));
        ASSERT_LE(run.exitCode, 1) << run.stdErr.toStdString();
    }
    const QString plant = GeneratedPlant(ws.File(QStringLiteral("second")), p.streams, 12, p.seed);
    // Both are taken after the optional first import. The file copy is what ChangesBetween later
    // compares the real import with; the dump serves to show that the preview wrote nothing.
    const QString before = ws.Copy(QStringLiteral("before.qws"));
    const QStringList dumpBefore = DumpWorkspace(ws.Path());

    const QString diff = ws.File(QStringLiteral("diff.json"));
    QStringList arguments = ImportArguments(plant, QStringLiteral("Plant"));
    // The preview gets the same arguments as the real import plus --diff. Both must start from the
    // same contents, so the preview comes first and is checked for writes before the import runs.
    const BatchRun dry = ws.Run(arguments + QStringList{QStringLiteral("--diff"), diff});
    ASSERT_LE(dry.exitCode, 1) << dry.stdErr.toStdString();
    EXPECT_TRUE(dry.stdOut.contains(QLatin1String("nothing was written")))
        << dry.stdOut.toStdString();
    EXPECT_TRUE(dry.stdOut.contains(QLatin1String("Values changing:")));
    const QStringList dumpAfter = DumpWorkspace(ws.Path());
    EXPECT_EQ(dumpAfter, dumpBefore) << "the dry run wrote: " << Difference(dumpBefore, dumpAfter);

    const BatchRun real = ws.Run(arguments);
    ASSERT_LE(real.exitCode, 1) << real.stdErr.toStdString();
    const DumpChanges made = ChangesBetween(before, ws.Path());
    const DumpChanges listed = ChangesOfDiff(diff);
    // Guards the comparisons below, which would also hold if the import had changed nothing and
    // the list were empty.
    EXPECT_FALSE(made.values.empty());
    EXPECT_EQ(listed.created, made.created);
    EXPECT_EQ(listed.leaving, made.leaving);
    // Time stamps of the two runs differ; every other value is the same.
    std::map<QString, std::pair<QString, QString>> listedValues, madeValues;
    // Both sides pass through the same filter. The bars around the attribute make it match as a
    // whole, so "Stream S1|RunDate|Plant" is dropped while an attribute that merely begins with
    // RunDate is kept.
    for (const auto& [from, to] :
         {std::pair{&listed.values, &listedValues}, std::pair{&made.values, &madeValues}})
        for (const auto& [key, change] : *from)
            if (!key.contains(QLatin1String("|TransferComplete|")) &&
                !key.contains(QLatin1String("|RunDate|")))
                (*to)[key] = change;
    EXPECT_EQ(listedValues, madeValues);
    // Applies when the second plant has fewer streams than the first, as with 40 and then 34: the
    // case must then lose members, so the comparison of leaving objects is not between two empty
    // sets.
    if (p.firstStreams > p.streams) {
        EXPECT_FALSE(made.leaving.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Plants, DryRun,
                         ::testing::Values(Preview{"NewCase", 0, 30, 2},
                                           Preview{"ExistingCaseFewerStreams", 40, 34, 2}),
                         [](const ::testing::TestParamInfo<Preview>& param) {
                             return std::string(param.param.name);
                         });

TEST(ImportUnit, AnotherReaderSeesTheWorkspaceAsBeforeUntilTheImportCommits) {
    Workspace ws;
    const QString plant = GeneratedPlant(ws.File(QStringLiteral("big")), 8000, 2400, 5);
    const QString echo = ws.File(QStringLiteral("echo.txt"));
    auto process = ws.Start(ImportArguments(plant, QStringLiteral("Big")) +
                            QStringList{QStringLiteral("--echo"), echo});
    ASSERT_TRUE(process->waitForStarted());
    // Streams are being written once the trace holds a few of them.
    QElapsedTimer clock;
    clock.start();
    // A new QFileInfo is made on each pass because an existing one caches the size; a trace not
    // yet created counts as 0 bytes. The wait ends after a minute even if the trace stays short.
    while (QFileInfo(echo).size() < 200000 && process->state() == QProcess::Running &&
           clock.elapsed() < 60000)
        QThread::msleep(10);
    const QString during = QuillonOutput({QStringLiteral("cases"), ws.Path()});
    const bool stillRunning = process->state() == QProcess::Running;
    ASSERT_TRUE(process->waitForFinished(180000));
    ASSERT_LE(process->exitCode(), 1) << process->readAllStandardError().toStdString();
    ASSERT_TRUE(stillRunning) << "the import ended before the reader looked";
    EXPECT_FALSE(during.contains(QLatin1String("Big"))) << during.toStdString();
    // The same command must show the case once the import has finished. This gives the check above
    // its weight: the name was absent because the import had not committed, not because the
    // command leaves it out.
    EXPECT_TRUE(QuillonOutput({QStringLiteral("cases"), ws.Path()}).contains(QLatin1String("Big")));
}

}  // namespace
