#include "BatchImport.h"

#include "BatchProgress.h"
#include "BatchReporter.h"
#include "app/RunSession.h"
#include "external/SettingsKey.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "import/ImportPreview.h"
#include "import/OpenSequence.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool WriteReport(const QString& path, const QString& xml) {
    return WriteWholeFile(QStringLiteral("report"), path, xml.toUtf8());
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

}  // namespace

int RunBatchImport(const BatchOptions& options, bool progressOnTerminal) {
    if (!QFileInfo::exists(options.workspace)) {
        Tell(QStringLiteral("the workspace %1 does not exist").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    if (!QFileInfo(options.results).isFile()) {
        Tell(QStringLiteral("the results file %1 does not exist").arg(options.results));
        return kBatchCouldNotRun;
    }
    const QString results = QFileInfo(options.results).absoluteFilePath();
    const QString echo =
        options.echo.isEmpty() ? QString() : QFileInfo(options.echo).absoluteFilePath();

    BatchReporter reporter;
    BatchProgress progress(progressOnTerminal);
    reporter.beforeLine = [&progress] { progress.Interrupt(); };
    reporter.onStatus = [&progress](const QString& text) { progress.Message(text); };
    reporter.onProgress = [&progress](qint64 done, qint64 total) {
        progress.SetProgress(done, total);
    };
    RunSession session(&reporter);

    if (!OpenWorkspace(session, QFileInfo(options.workspace).absoluteFilePath())) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(options.workspace));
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
    try {
        CaseEntries simCases;
        session.setSimCases(DbConnection::LoadSimulationCases(session, simCases));
        const CaseEntries processCases = DbConnection::LoadProcessCases(session);
        const qint32 simCaseId = DbConnection::CaseIdOfText(simCases, options.simCase);
        SimCasePtr simCase;
        if (SimCaseSet* cases = session.SimCases())
            if (const SimCasePtr* found = cases->Find(options.simCase)) simCase = *found;
        const qint32 processCaseId = DbConnection::CaseIdOfText(processCases, options.processCase);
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
    if (report->Preview) {
        const auto refused = ImportPreview::RefusedValues(report->ErrorXml);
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
