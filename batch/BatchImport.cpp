#include "BatchImport.h"

#include "BatchProgress.h"
#include "StderrModal.h"
#include "app/frmMain.h"
#include "import/DbConnection.h"
#include "quillon/engine/ServerAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <memory>

namespace {

void Tell(const QString& line) {
    std::fprintf(stderr, "simimport-batch: %s\n", line.toLocal8Bit().constData());
}

bool WriteReport(const QString& path, const QString& xml) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0 || !file.commit()) {
        Tell(QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

// The workspace's path as the one-line command-line text the suite reads.
QString CommandLineOf(const QString& path) {
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

}  // namespace

int CountRecordedErrors(const QString& errorXml) {
    // A large plant's document runs to tens of megabytes; in well-formed XML
    // a "<" starts a tag, so the error elements can be counted as text.
    int errors = 0;
    const QStringView text(errorXml);
    const QLatin1String tag("<KelvoError");
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + tag.size())) {
        const qsizetype next = at + tag.size();
        if (next < text.size() &&
            (text[next] == QLatin1Char(' ') || text[next] == QLatin1Char('/') ||
             text[next] == QLatin1Char('>')))
            ++errors;
    }
    return errors;
}

int RunBatchImport(const BatchOptions& options, bool progressOnTerminal) {
    // A postgresql:// workspace is on a server, not a file; its name is
    // shown without any password it may carry.
    const bool onServer = quillon::IsServerWorkspace(options.workspace);
    const QString shown = quillon::ShownWorkspaceName(options.workspace);
    if (!onServer && !QFileInfo::exists(options.workspace)) {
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

    auto modal = std::make_shared<StderrModal>(echo);
    BatchProgress progress(progressOnTerminal);
    modal->beforeLine = [&progress] { progress.Interrupt(); };
    InstallModal(modal);

    frmMain main;
    main.Load(CommandLineOf(onServer ? options.workspace
                                     : QFileInfo(options.workspace).absoluteFilePath()));
    if (!DbConnection::IsWorkspaceOpen()) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(shown));
        return kBatchCouldNotRun;
    }

    main.setShowReportDialog(false);
    main.setEchoFileEnabled(!echo.isEmpty());
    main.SetSimulationFileName(results);
    if (options.diagram && !main.DiagramOptionOffered())
        Tell(QStringLiteral("--diagram ignored: the simulator of %1 gives no diagram")
                 .arg(options.results));
    main.SetDiagramOption(options.diagram);
    main.SetCaseTexts(options.simCase, options.processCase);

    bool reported = false;
    QString errorXml;
    QObject::connect(&main, &frmMain::importReported, [&](const QString& xml, bool) {
        reported = true;
        errorXml = xml;
    });
    QObject::connect(&main, &frmMain::statusMessageChanged, [&](const QString& text) {
        const ImportState& state = main.Import();
        progress.SetTotal(state.StreamIdList.Count() + state.BlockIdList.Count());
        progress.Message(text);
    });

    const int errorsBefore = modal->ErrorsShown();
    main.OpenCommand();
    if (!reported) progress.Interrupt();
    try {
        DbConnection::DisconnectWorkspace(main);
    } catch (const std::exception&) {
    }
    if (!reported) {
        Tell(QStringLiteral("the import did not run"));
        return kBatchCouldNotRun;
    }
    progress.Finish();

    bool reportWritten = true;
    if (!options.report.isEmpty()) reportWritten = WriteReport(options.report, errorXml);
    const int recorded = CountRecordedErrors(errorXml);
    const int told = modal->ErrorsShown() - errorsBefore;
    if (recorded != 0 || told > 0) {
        Tell(QStringLiteral("imported with %1 error(s) recorded%2")
                 .arg(recorded < 0 ? 0 : recorded)
                 .arg(options.report.isEmpty() ? QString()
                                               : QStringLiteral("; see ") + options.report));
        return kBatchRecordedErrors;
    }
    return reportWritten ? kBatchOk : kBatchRecordedErrors;
}
