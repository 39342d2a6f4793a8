/*
 * Runs the transfer command: parses its options, opens the workspace on a run session, loads the
 * simulation case's objects into a mapper and transfers them into the process case. Control runs
 * from ParseTransferArguments to RunBatchTransfer, which settles the flags, finds both cases, and
 * leaves the transfer proper to TransferOnSession. The transfer needs an open session and a loaded
 * mapper, in that order. Its TransferReport then supplies the error document, the summary on
 * stdout and, together with the reporter's error count, the exit code.
 */
#include "BatchTransfer.h"

#include "BatchCases.h"
#include "BatchOptions.h"
#include "BatchProgress.h"
#include "BatchReporter.h"
#include "OptionScanner.h"
#include "app/EquipmentFlags.h"
#include "app/RunSession.h"
#include "app/SimulatorRegistry.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "mapping/MapperModel.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/ResultsTransfer.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cstdio>

namespace {

// Writes past the reporter, so a line told here doesn't add to ErrorsTold.
void Tell(const QString& line) {
    std::fprintf(stderr, "simimport-batch: %s\n", line.toLocal8Bit().constData());
}

// Quotes a path that holds a space, so that it stays one word when read as a command line.
QString CommandLineOf(const QString& path) {
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

// The bit each switch takes away. The table is built at the first call and shared from then on.
const QHash<QString, int>& SwitchBits() {
    static const QHash<QString, int> bits{
        {QStringLiteral("--no-streams"), kTransferStreamsBit},
        {QStringLiteral("--no-unit-ops"), kTransferUnitOpsBit},
        {QStringLiteral("--no-ports"), kTransferPortsBit},
        {QStringLiteral("--no-delete"), kDeleteUnmappedBit},
    };
    return bits;
}

}  // namespace

QString TransferUsage() {
    return QStringLiteral(
        "Usage: simimport-batch transfer --workspace W --sim-case NAME --process-case NAME\n"
        "                                [--flags N | --no-streams --no-unit-ops --no-ports\n"
        "                                 --no-delete --delete] [--report FILE]\n"
        "\n"
        "Transfers the mappings stored in the workspace as the mapper window's\n"
        "Results > Transfer does: the simulation case's streams onto process streams,\n"
        "its unit operations onto equipment, process streams onto equipment ports,\n"
        "with the results copied into the process case and the follow-up\n"
        "calculations run.\n"
        "\n"
        "  --workspace W        the workspace file (*.qws)\n"
        "  --sim-case NAME      the simulation case whose objects are transferred\n"
        "  --process-case NAME  the process case the results are read from and\n"
        "                       written to\n"
        "  --flags N            the transfer options as the setting EquipmentFlags holds\n"
        "                       them: 2 streams, 4 unit operations, 8 ports, 16 delete\n"
        "                       unmapped simulation objects (default: the setting)\n"
        "  --no-streams, --no-unit-ops, --no-ports, --no-delete\n"
        "                       leave one option out; --delete adds the deletion\n"
        "  --report FILE        write the transfer's error document (XML) to FILE\n"
        "\n"
        "Exit codes: 0 transferred, 1 transferred but the report holds errors,\n"
        "2 the transfer could not run.\n");
}

TransferBatchCommand ParseTransferArguments(const QStringList& arguments) {
    TransferBatchCommand command;
    TransferBatchOptions options;
    const QHash<QString, QString*> valued{{QStringLiteral("--workspace"), &options.workspace},
                                          {QStringLiteral("--sim-case"), &options.simCase},
                                          {QStringLiteral("--process-case"), &options.processCase},
                                          {QStringLiteral("--report"), &options.report}};
    QString flagsText;
    bool flagsGiven = false;
    OptionScanner scan(arguments);
    while (scan.Next()) {
        const QString& name = scan.Name();
        // A switch only notes its bit, because the stored setting it modifies isn't known until
        // the workspace session is up; EffectiveTransferFlags puts them together.
        if (scan.IsSwitch() && SwitchBits().contains(name)) {
            options.flagsOff |= SwitchBits().value(name);
            continue;
        }
        if (scan.IsSwitch(QLatin1String("--delete"))) {
            options.flagsOn |= kDeleteUnmappedBit;
            continue;
        }
        QString* target = valued.value(name, nullptr);
        if (name == QLatin1String("--flags")) {
            // The value is taken as text and converted after the loop. The separate flagsGiven
            // keeps an empty text from passing for no --flags at all.
            target = &flagsText;
            flagsGiven = true;
        }
        if (!target)
            scan.Unknown();
        else
            scan.TakeValue(*target);
    }
    if (!scan.Problem().isEmpty()) {
        command.problem = scan.Problem();
        return command;
    }
    if (flagsGiven) {
        bool ok = false;
        const int flags = flagsText.trimmed().toInt(&ok);
        // The upper limit is the largest qint16, the type TransferOnSession casts the flags to;
        // 32768 would turn negative there. The number is read as decimal, so "0x10" is refused.
        if (!ok || flags < 0 || flags > 0x7fff) {
            command.problem =
                QStringLiteral("--flags \"%1\" is not a number from 0 to 32767.").arg(flagsText);
            return command;
        }
        options.flags = flags;
    }
    QStringList missing;
    if (options.workspace.isEmpty()) missing << QStringLiteral("--workspace");
    if (options.simCase.trimmed().isEmpty()) missing << QStringLiteral("--sim-case");
    if (options.processCase.trimmed().isEmpty()) missing << QStringLiteral("--process-case");
    if (!missing.isEmpty()) {
        command.problem = QStringLiteral("Missing %1.").arg(missing.join(QStringLiteral(", ")));
        return command;
    }
    command.options = options;
    return command;
}

// An explicit --flags replaces the stored setting, even when it is 0, whereas a stored 0 counts as
// nothing stored and gives the default. Removal comes last, so --no-delete beats --delete in
// whatever order they were typed. With the usage text's numbers, --flags 14 --delete --no-ports
// gives (14 | 16) & ~8 = 22: streams, unit operations and deletion.
int EffectiveTransferFlags(const TransferBatchOptions& options, int storedFlags) {
    int flags = options.flags.value_or(storedFlags == 0 ? TransferOptions::kDefault : storedFlags);
    flags = (flags | options.flagsOn) & ~options.flagsOff;
    return flags;
}

int RunBatchTransfer(const TransferBatchOptions& options, bool progressOnTerminal,
                     const std::function<void(MapperModel&)>& beforeTransfer) {
    if (!QFileInfo::exists(options.workspace)) {
        Tell(QStringLiteral("the workspace %1 does not exist").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    BatchReporter reporter;
    BatchProgress progress(progressOnTerminal);
    // The callbacks hold progress by reference. The session, declared after both reporter and
    // progress, is destroyed before them, so whatever it still reports while closing finds them
    // alive.
    reporter.beforeLine = [&progress] { progress.Interrupt(); };
    reporter.onStatus = [&progress](const QString& text) { progress.Message(text); };
    reporter.onProgress = [&progress](qint64 done, qint64 total) {
        progress.SetProgress(done, total);
    };
    RunSession session(&reporter);
    try {
        session.LoadSimulatorSettings();
        DbConnection::ConnectWorkspace(
            session, CommandLineOf(QFileInfo(options.workspace).absoluteFilePath()));
    } catch (const std::exception& failure) {
        // No return here: whether the workspace is open decides below. If loading the settings
        // throws, connecting is skipped, as both share the try block.
        session.Reports().ShowFailure(FailureText(failure));
    }
    if (!session.IsWorkspaceOpen()) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    // From here on the workspace is open, so a return has to call this first. A failure to
    // disconnect is swallowed, so that it doesn't replace the outcome already reached.
    auto disconnect = [&session] {
        try {
            DbConnection::DisconnectWorkspace(session);
        } catch (const std::exception&) {
        }
    };

    const int flags = EffectiveTransferFlags(options, StoredTransferFlags(session));

    const NamedCases cases =
        ChooseNamedCases(session, reporter, options.simCase, options.processCase);
    if (!cases.Missing.isEmpty()) {
        Tell(cases.Missing);
        disconnect();
        return kBatchCouldNotRun;
    }
    // A reference into cases, which lives to the end of the function; the load source below takes
    // the raw pointer from it.
    const SimCasePtr& simCase = cases.SimCase;
    const qint32 processCaseId = cases.ProcessCaseId;
    session.setActiveSimCase(simCase);

    // What start-up told stays on stderr; the run's errors are counted from here.
    const int errorsBefore = reporter.ErrorsTold();
    // The mapper asks the open connection about class ancestry through this callback, so it can't
    // be used that way after disconnect.
    MapperModel mapper(reporter, [&session](const QString& className, const QString& base) {
        return session.Data()->IsDerivedClass(*session.Connection(), className, base);
    });
    MapperLoadSource source{session.Connection(), session.Data(), simCase.get(), options.simCase,
                            processCaseId};
    LoadDatabaseObjects(mapper, source);
    // The hook sees the mapper loaded but not yet transferred, the one point where a caller can
    // still change what will be carried over. An empty hook is skipped.
    if (beforeTransfer) beforeTransfer(mapper);
    const TransferReport report = TransferOnSession(session, mapper, processCaseId, flags);
    // The report is held by value, so the workspace can be let go before the report is written and
    // the summary printed.
    disconnect();
    progress.Finish();

    bool reportWritten = true;
    if (!options.report.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target on commit, so a failed
        // write leaves an earlier report as it was.
        QSaveFile file(options.report);
        if (!file.open(QIODevice::WriteOnly) || file.write(report.ErrorXml.toUtf8()) < 0 ||
            !file.commit()) {
            Tell(QStringLiteral("cannot write the report %1: %2")
                     .arg(options.report, file.errorString()));
            reportWritten = false;
        }
    }
    std::printf(
        "transferred %d stream, %d equipment and %d port rows; %d unmapped simulation "
        "object(s) deleted; %d error(s)\n",
        report.Rows[0], report.Rows[1], report.Rows[2], report.Deleted, report.ErrorCount);
    std::fflush(stdout);
    // Either count is enough: errors recorded in the transfer's report, or errors told to the
    // reporter since errorsBefore. With both clear, a report file that couldn't be written still
    // makes the exit code 1, though the transfer itself went through.
    if (report.ErrorCount != 0 || reporter.ErrorsTold() > errorsBefore) {
        Tell(QStringLiteral("transferred with %1 error(s) recorded%2")
                 .arg(report.ErrorCount)
                 .arg(options.report.isEmpty() ? QString()
                                               : QStringLiteral("; see ") + options.report));
        return kBatchRecordedErrors;
    }
    return reportWritten ? kBatchOk : kBatchRecordedErrors;
}

// Expects the mapper to be loaded already and the session connected. The flags travel inside the
// mapper, so they are set before TransferResults is called.
TransferReport TransferOnSession(RunSession& session, MapperModel& mapper, qint32 processCaseId,
                                 int flags) {
    mapper.SetOptions(static_cast<qint16>(flags));
    TransferServices services;
    services.Connection = session.Connection();
    services.Data = session.Data();
    services.Objects = session.Objects();
    services.ProcessCaseID = processCaseId;
    return TransferResults(mapper, services);
}

// Answers 0 both when there is no settings key and when reading it throws; EffectiveTransferFlags
// takes that 0 as a call for the default, so unreadable settings don't stop a transfer.
int StoredTransferFlags(RunSession& session) {
    if (SettingsKey* key = session.SimulatorsKey()) {
        try {
            return ReadEquipmentFlags(*key);
        } catch (const std::exception&) {
        }
    }
    return 0;
}

// Rows are counted by index: 0 streams, 1 equipment, 2 ports. RunBatchTransfer prints the same
// wording itself, so a change to one needs the other.
void PrintTransferSummary(const TransferReport& report) {
    std::printf(
        "transferred %d stream, %d equipment and %d port rows; %d unmapped simulation "
        "object(s) deleted; %d error(s)\n",
        report.Rows[0], report.Rows[1], report.Rows[2], report.Deleted, report.ErrorCount);
    std::fflush(stdout);
}
