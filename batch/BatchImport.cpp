#include "BatchImport.h"

#include "BatchProgress.h"
#include "BatchReporter.h"
#include "app/RunSession.h"
#include "external/SettingsKey.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "import/ImportPreview.h"
#include "import/OpenSequence.h"
#include "quillon/engine/ServerAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <cstdio>
#include <optional>

namespace {

void Tell(const QString& line) {
    std::fprintf(stderr, "simimport-batch: %s\n", line.toLocal8Bit().constData());
}

// Writes the whole file or, when it cannot (a full disk), leaves none and
// says why: a half-written file is never left behind.
bool WriteWholeFile(const QString& what, const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Tell(QStringLiteral("cannot write the %1 %2: %3").arg(what, path, file.errorString()));
        return false;
    }
    return true;
}

// Written a piece at a time from the text the report holds; whole or not at
// all, as any other file of the run.
bool WriteReport(const QString& path, const ErrorReportText& xml) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !xml.WriteUtf8(file) || !file.commit()) {
        Tell(QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// Why a file the run is to write (what: "--report") cannot be written, or
// nullopt: it must be a regular file or new, in a folder that can be
// written, and none of the run's inputs.
std::optional<QString> OutputPathProblem(const QString& what, const QString& path,
                                         const QStringList& inputs) {
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    for (const QString& input : inputs)
        if (info.exists() && info.canonicalFilePath() == QFileInfo(input).canonicalFilePath())
            return QStringLiteral("%1 %2 is one of the run's inputs").arg(what, shown);
    if (info.isDir()) return QStringLiteral("%1 %2 is a folder").arg(what, shown);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 %2 is not a regular file").arg(what, shown);
    if (info.exists() && !info.isWritable())
        return QStringLiteral("%1 %2 cannot be written").arg(what, shown);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("%1 %2: the folder %3 does not exist")
            .arg(what, shown, QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable())
        return QStringLiteral("%1 %2: the folder %3 cannot be written")
            .arg(what, shown, QDir::toNativeSeparators(folder.filePath()));
    return std::nullopt;
}

// The one line a successful run ends with on stdout.
QString Summary(const BatchOptions& options, const ImportReport& report, const RunSession& session,
                qint32 processCaseId) {
    const SimCasePtr simCase = session.ActiveSimCase();
    return QStringLiteral(
               "Imported %1: %2 objects written (%3 created, %4 updated); simulation "
               "case \"%5\"%6, process case \"%7\" (OID %8)")
        .arg(QFileInfo(options.results).fileName())
        .arg(report.ObjectsCreated + report.ObjectsUpdated)
        .arg(report.ObjectsCreated)
        .arg(report.ObjectsUpdated)
        .arg(options.simCase,
             simCase ? QStringLiteral(" (OID %1)").arg(simCase->OID())
                     : QStringLiteral(" (not saved)"),
             options.processCase)
        .arg(processCaseId);
}

// The workspace's path as the one-line command-line text the suite reads.
QString CommandLineOf(const QString& path) {
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

// Start-up as the main window's load does it; false when no workspace opened.
bool OpenWorkspace(RunSession& session, const QString& workspace) {
    try {
        session.LoadSimulatorSettings();
        DbConnection::ConnectWorkspace(session, CommandLineOf(workspace));
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure));
    }
    return session.IsWorkspaceOpen();
}

// Why a results path cannot be read as a file: a missing path, or what it
// names instead of a regular file; "" for a regular file.
QString ResultsPathProblem(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("the results file %1 does not exist").arg(path);
    if (S_ISREG(info.st_mode)) return QString();
    const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a FIFO (named pipe)"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "a special file";
    return QStringLiteral("%1 is %2, not a results file").arg(path, QLatin1String(kind));
}

}  // namespace

int RunBatchImport(const BatchOptions& options, bool progressOnTerminal, int terminalColumns) {
    // A postgresql:// workspace is on a server, not a file; its name is
    // shown without any password it may carry.
    const bool onServer = quillon::IsServerWorkspace(options.workspace);
    const QString shown = quillon::ShownWorkspaceName(options.workspace);
    if (!onServer && !QFileInfo::exists(options.workspace)) {
        Tell(QStringLiteral("the workspace %1 does not exist").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    if (const QString problem = ResultsPathProblem(options.results); !problem.isEmpty()) {
        Tell(problem);
        return kBatchCouldNotRun;
    }
    const QString results = QFileInfo(options.results).absoluteFilePath();
    const QString echo =
        options.echo.isEmpty() ? QString() : QFileInfo(options.echo).absoluteFilePath();
    // Nothing is written before both outputs are known to be writable.
    const QStringList inputs{options.workspace, options.results};
    for (const auto& [what, path] : {std::pair{QStringLiteral("--echo"), options.echo},
                                     std::pair{QStringLiteral("--report"), options.report},
                                     std::pair{QStringLiteral("--diff"), options.diff}}) {
        if (path.isEmpty()) continue;
        if (const auto problem = OutputPathProblem(what, path, inputs)) {
            Tell(*problem);
            return kBatchCouldNotRun;
        }
    }
    if (!echo.isEmpty() && !options.report.isEmpty() &&
        echo == QFileInfo(options.report).absoluteFilePath()) {
        Tell(QStringLiteral("--echo and --report name the same file %1").arg(options.echo));
        return kBatchCouldNotRun;
    }

    BatchReporter reporter;
    BatchProgress progress(progressOnTerminal, terminalColumns);
    reporter.beforeLine = [&progress] { progress.Interrupt(); };
    reporter.onStatus = [&progress](const QString& text) { progress.Message(text); };
    reporter.onProgress = [&progress](qint64 done, qint64 total) {
        progress.SetProgress(done, total);
    };
    RunSession session(&reporter);

    if (!OpenWorkspace(session, onServer ? options.workspace
                                         : QFileInfo(options.workspace).absoluteFilePath())) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(shown));
        return kBatchCouldNotRun;
    }

    // What start-up told stays on stderr; the run's errors are counted from here.
    const int errorsBefore = reporter.ErrorsTold();
    session.setShowReportDialog(false);
    session.setEchoFileEnabled(!echo.isEmpty());
    bool diagram = false;
    if (SettingsKey* key = session.SimulatorsKey())
        diagram = OffersDiagram(results, session.SimulatorList(), *key);
    if (options.diagram && !diagram)
        Tell(QStringLiteral("--diagram ignored: the simulator of %1 gives no diagram")
                 .arg(options.results));
    diagram = diagram && options.diagram;

    std::optional<ImportReport> report;
    QObject::connect(&session, &RunSession::importReported,
                     [&](const ImportReport& handed) { report = handed; });

    // The cases by name, as Open takes them from the boxes.
    ImportOutcome outcome = ImportOutcome::Stopped;
    qint32 processCaseId = -1;
    try {
        CaseEntries simCases;
        session.setSimCases(DbConnection::LoadSimulationCases(session, simCases));
        const CaseEntries processCases = DbConnection::LoadProcessCases(session);
        const qint32 simCaseId = DbConnection::CaseIdOfText(simCases, options.simCase);
        SimCasePtr simCase;
        if (SimCaseSet* cases = session.SimCases())
            if (const SimCasePtr* found = cases->Find(options.simCase)) simCase = *found;
        processCaseId = DbConnection::CaseIdOfText(processCases, options.processCase);
        session.SetChosenCases(options.simCase, simCaseId, options.processCase, processCaseId);
        const EchoFileChooser echoFile = [&echo](const QString&) -> std::optional<QString> {
            if (echo.isEmpty()) return std::nullopt;
            return echo;
        };
        // A case not listed is found or created by name inside the import's unit of work.
        outcome = ImportResultsFile(
            session, results, diagram,
            {processCaseId, options.processCase, simCase, simCaseId, options.simCase}, echoFile,
            options.dryRun);
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure));
    }
    const QString summary =
        report ? Summary(options, *report, session, session.ImportCaseID()) : QString();
    session.ReleaseImportState();
    if (!report) progress.Interrupt();
    try {
        DbConnection::DisconnectWorkspace(session);
    } catch (const std::exception&) {
    }
    if (outcome == ImportOutcome::RolledBack) return kBatchCouldNotRun;  // already told in one line
    if (!report) {
        Tell(QStringLiteral("the import did not run"));
        return kBatchCouldNotRun;
    }
    progress.Finish();

    bool filesWritten = true;
    if (!report->EchoProblem.isEmpty())
        Tell(QStringLiteral("the echo file %1 is incomplete: %2").arg(echo, report->EchoProblem));
    if (!report->Preview) {
        std::fprintf(stdout, "%s\n", summary.toLocal8Bit().constData());
        std::fflush(stdout);
    } else {
        const auto refused = ImportPreview::RefusedValues(report->ErrorXml.ToString());
        const WorkspaceChanges changes = report->Changes.value_or(WorkspaceChanges{});
        const QString text = QStringLiteral("Dry run of %1: nothing was written.\n")
                                 .arg(QFileInfo(options.results).fileName()) +
                             ImportPreview::Text(changes, refused);
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        if (!options.diff.isEmpty())
            filesWritten = WriteWholeFile(QStringLiteral("diff"), options.diff,
                                          ImportPreview::Json(changes, refused).toJson()) &&
                           filesWritten;
    }
    if (!options.report.isEmpty())
        filesWritten = WriteReport(options.report, report->ErrorXml) && filesWritten;
    if (report->ErrorCount != 0 || reporter.ErrorsTold() > errorsBefore) {
        Tell(QStringLiteral("%1 with %2 error(s) recorded%3")
                 .arg(report->Preview ? QStringLiteral("dry run") : QStringLiteral("imported"))
                 .arg(report->ErrorCount)
                 .arg(options.report.isEmpty() || !filesWritten
                          ? QString()
                          : QStringLiteral("; see ") + options.report));
        return kBatchRecordedErrors;
    }
    return filesWritten ? kBatchOk : kBatchRecordedErrors;
}
