/*
 * Runs the automap command: it parses the arguments, opens the workspace, loads the mapper's three
 * tabs, maps the chosen ones by name and prints the outcome as a table or JSON.
 * ParseAutoMapArguments yields options, help or a problem, and RunBatchAutoMap takes the options
 * through one session. Each tab is copied into a TabOutcome while the workspace is open, so
 * printing and report writing can follow the disconnect. A shared reporter counts errors and keeps
 * their texts, which decide the exit code and fill the report.
 */
#include "BatchAutoMap.h"

#include "BatchCases.h"
#include "BatchOptions.h"
#include "BatchReporter.h"
#include "BatchTransfer.h"
#include "OptionScanner.h"
#include "app/ErrorDocument.h"
#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "mapping/AutoMap.h"
#include "mapping/MapperModel.h"
#include "quillon/engine/ServerAddress.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/ResultsTransfer.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cstdio>

namespace {

// Goes to stderr so that stdout carries the outcome, which a caller may want to parse as JSON.
void Tell(const QString& line) {
    std::fprintf(stderr, "simimport-batch: %s\n", line.toLocal8Bit().constData());
}

// Adds no line end of its own; the text passed in has to bring its own.
void Print(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// Quotes a path that holds a space so that it stays one argument: /data/my plant.qws becomes
// "/data/my plant.qws", while /data/plant.qws is passed as it is.
QString CommandLineOf(const QString& path) {
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

// Counts the error messages and keeps them for the report, and tells stderr.
class AutoMapReporter : public BatchReporter {
public:
    // Only errors are kept in refusals, but every kind is handed on to the base class, which
    // supplies the answer. The texts are collected from the moment the reporter exists, so they
    // can include errors told before the count in RunBatchAutoMap starts.
    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override {
        if (kind == Kind::Error) refusals << text;
        return BatchReporter::Message(kind, text, title, buttons);
    }
    QStringList refusals;
};

// A copy of one tab's state after mapping. rows[0], rows[1] and newRow run in parallel, one entry
// per row that is not blank, so an index into one is valid in the other two.
struct TabOutcome {
    QString caption;
    bool chosen = false;
    QString incomplete;
    QStringList rows[2];  // sources, targets of each row
    QList<bool> newRow;
    QStringList unmappedSources;
    QStringList unmappedTargets;
    int autoMapped = 0;
};

// Call it after AutoMap, with rowsBefore and blankBefore read before it; new rows are recognised
// only by comparing the two states.
TabOutcome Outcome(TabModel& tab, bool chosen, int rowsBefore, bool blankBefore) {
    TabOutcome out;
    out.caption = tab.Caption();
    out.chosen = chosen;
    out.incomplete = tab.LoadFailure();
    const MapTable& table = tab.Table();
    // Table rows count from 1 here, not from 0, and Rows() is itself a valid row.
    for (int r = 1; r <= table.Rows(); ++r) {
        if (table.IsBlankRow(r)) continue;
        out.rows[0] << table.Cell(r, 0);
        out.rows[1] << table.Cell(r, 1);
        // With 3 rows before and 5 now, rows 4 and 5 are new. A table whose first row was blank
        // held no mapping to keep apart, so all its filled rows count as new; comparing with
        // rowsBefore = 1 would miss a mapping placed in row 1.
        const bool fresh = blankBefore ? true : r > rowsBefore;
        out.newRow << fresh;
        if (fresh) ++out.autoMapped;
    }
    out.unmappedSources = tab.SourceList().Entries();
    out.unmappedTargets = tab.TargetList().Entries();
    return out;
}

// Lists tabs that were not chosen too, with a note on their heading line, so stored mappings and
// leftovers show for all tabs passed in.
QString TextTable(const std::vector<TabOutcome>& tabs) {
    QString out;
    for (const TabOutcome& tab : tabs) {
        out +=
            QStringLiteral("%1: %2 rows (%3 auto-mapped), %4 sources and %5 targets unmapped%6\n")
                .arg(tab.caption)
                .arg(tab.rows[0].size())
                .arg(tab.autoMapped)
                .arg(tab.unmappedSources.size())
                .arg(tab.unmappedTargets.size())
                .arg(tab.chosen ? QString() : QStringLiteral(" (not auto-mapped)"));
        if (!tab.incomplete.isEmpty())
            out += QStringLiteral("  incomplete: %1\n").arg(tab.incomplete.simplified());
        // The source column is as wide as the longest source, held between 6 and 40. A longest
        // name of 12 gives 12, one of 55 gives 40; that long name is still printed whole and
        // merely pushes its arrow to the right. The negative width passed to arg() aligns to the
        // left.
        int width = 6;
        for (const QString& s : tab.rows[0]) width = std::max(width, static_cast<int>(s.size()));
        width = std::min(width, 40);
        for (qsizetype i = 0; i < tab.rows[0].size(); ++i)
            out += QStringLiteral("  %1 %2 -> %3\n")
                       .arg(tab.newRow[i] ? QStringLiteral("+") : QStringLiteral(" "))
                       .arg(tab.rows[0][i], -width)
                       .arg(tab.rows[1][i]);
        if (!tab.unmappedSources.isEmpty())
            out += QStringLiteral("  unmapped sources: %1\n")
                       .arg(tab.unmappedSources.join(QStringLiteral(", ")));
        if (!tab.unmappedTargets.isEmpty())
            out += QStringLiteral("  unmapped targets: %1\n")
                       .arg(tab.unmappedTargets.join(QStringLiteral(", ")));
    }
    return out;
}

// Holds the same facts as TextTable, with the lists as arrays instead of counts.
QString JsonText(const std::vector<TabOutcome>& tabs) {
    QJsonArray array;
    for (const TabOutcome& tab : tabs) {
        QJsonArray rows;
        for (qsizetype i = 0; i < tab.rows[0].size(); ++i)
            rows.append(QJsonObject{{"source", tab.rows[0][i]},
                                    {"target", tab.rows[1][i]},
                                    {"autoMapped", tab.newRow[i]}});
        QJsonObject object{{"tab", tab.caption},
                           {"autoMap", tab.chosen},
                           {"rows", rows},
                           {"unmappedSources", QJsonArray::fromStringList(tab.unmappedSources)},
                           {"unmappedTargets", QJsonArray::fromStringList(tab.unmappedTargets)}};
        // The key is present only when loading the tab failed, so a reader has to treat it as
        // optional.
        if (!tab.incomplete.isEmpty()) object.insert("incomplete", tab.incomplete);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"tabs", array}}).toJson());
}

// QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write leaves
// an earlier report at this path untouched. The conditions run in order, and the first that fails
// ends the attempt.
bool WriteReport(const QString& path, const QString& xml) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml.toUtf8()) < 0 || !file.commit()) {
        Tell(QStringLiteral("cannot write the report %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

}  // namespace

// Returned, not printed; ParseAutoMapArguments passes it on in help. An option added to the parser
// needs its line here as well.
QString AutoMapUsage() {
    return QStringLiteral(
        "Usage: simimport-batch automap --workspace W --sim-case NAME --process-case NAME\n"
        "                               [--tabs streams,equipment,ports] [--json]\n"
        "                               [--transfer] [--report FILE]\n"
        "\n"
        "Loads the mapper's three tabs from the workspace as the mapper window does\n"
        "(stored mappings become rows), maps every source of the chosen tabs onto the\n"
        "first target of the same name, and prints per tab what is mapped (+ marks\n"
        "the rows made now) and what is left unmapped. Nothing is stored.\n"
        "\n"
        "  --workspace W        the workspace file (*.qws)\n"
        "  --sim-case NAME      the simulation case whose objects are the sources\n"
        "  --process-case NAME  the process case whose objects are the targets\n"
        "  --tabs LIST          the tabs to auto-map (default: all three)\n"
        "  --json               print the outcome as JSON instead of a table\n"
        "  --transfer           then transfer the mappings as simimport-batch transfer\n"
        "                       does, with the stored transfer options (EquipmentFlags);\n"
        "                       the report is then the transfer's\n"
        "  --report FILE        write the run's error document (XML) to FILE\n"
        "  --help               show this text\n"
        "\n"
        "Exit codes: 0 done, 1 done but a read failed or a pair was refused,\n"
        "2 the run could not start.\n");
}

// Exactly one member of the answer is meaningful: help, problem or options. The options are set
// only at the very end, so a caller that finds them set has a workspace and both case names.
BatchAutoMapCommand ParseAutoMapArguments(const QStringList& arguments) {
    BatchAutoMapCommand command;
    // Looked for before anything is scanned, so help is given even when other arguments are wrong
    // or missing.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        command.help = AutoMapUsage();
        return command;
    }
    BatchAutoMapOptions options;
    QString tabs;
    // Maps each option that takes a value to the variable it fills. The pointers lead to locals of
    // this function, so the table must not outlive it; options is copied into the answer once all
    // values are in.
    const QHash<QString, QString*> valued{{QStringLiteral("--workspace"), &options.workspace},
                                          {QStringLiteral("--sim-case"), &options.simCase},
                                          {QStringLiteral("--process-case"), &options.processCase},
                                          {QStringLiteral("--tabs"), &tabs},
                                          {QStringLiteral("--report"), &options.report}};
    OptionScanner scan(arguments);
    while (scan.Next()) {
        if (scan.IsSwitch(QLatin1String("--json"))) {
            options.json = true;
        } else if (scan.IsSwitch(QLatin1String("--transfer"))) {
            options.transfer = true;
        } else if (const auto it = valued.constFind(scan.Name()); it == valued.constEnd()) {
            scan.Unknown();
        } else {
            scan.TakeValue(**it);
        }
    }
    // Read once after the loop, since the scanner keeps the problem and the loop does not look at
    // it.
    if (!scan.Problem().isEmpty()) {
        command.problem = scan.Problem();
        return command;
    }
    // A null string means --tabs set nothing, which keeps the default of all three. Otherwise the
    // list is the complete choice and starts from none: "Streams, ports" turns on streams and
    // ports and leaves equipment off.
    if (!tabs.isNull()) {
        options.streams = options.equipment = options.ports = false;
        for (const QString& tab : tabs.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString t = tab.trimmed().toLower();
            if (t == QLatin1String("streams"))
                options.streams = true;
            else if (t == QLatin1String("equipment"))
                options.equipment = true;
            else if (t == QLatin1String("ports"))
                options.ports = true;
            else {
                command.problem = QStringLiteral(
                                      "Unknown tab \"%1\" in --tabs; the tabs are streams, "
                                      "equipment and ports.")
                                      .arg(tab.trimmed());
                return command;
            }
        }
        // Reached with a list such as ",", whose empty parts are skipped so that the loop sees no
        // name at all.
        if (!options.streams && !options.equipment && !options.ports) {
            command.problem = QStringLiteral("--tabs names no tab.");
            return command;
        }
    }
    // Gathers all missing options first, so one message names them together. The case names are
    // trimmed only for this test and are kept as they were typed.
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

int RunBatchAutoMap(const BatchAutoMapOptions& options) {
    // A postgresql:// workspace is on a server, not a file; its name is
    // shown without any password it may carry.
    const bool onServer = quillon::IsServerWorkspace(options.workspace);
    const QString shown = quillon::ShownWorkspaceName(options.workspace);
    // Only a file can be looked up on disk; a server workspace goes straight to the connection
    // attempt.
    if (!onServer && !QFileInfo::exists(options.workspace)) {
        Tell(QStringLiteral("the workspace %1 does not exist").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    // Declared before the session, which holds a pointer to it, so that it is destroyed after the
    // session.
    AutoMapReporter reporter;
    RunSession session(&reporter);
    try {
        session.LoadSimulatorSettings();
    } catch (const std::exception&) {
        // the transfer options are not needed here
    }
    // An exception is only reported here. Whether the run goes on is decided by IsWorkspaceOpen()
    // below.
    try {
        DbConnection::ConnectWorkspace(
            session, CommandLineOf(onServer ? options.workspace
                                            : QFileInfo(options.workspace).absoluteFilePath()));
    } catch (const std::exception& failure) {
        reporter.ShowFailure(FailureText(failure));
    }
    if (!session.IsWorkspaceOpen()) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(shown));
        return kBatchCouldNotRun;
    }
    // Called on each way out once the workspace is open. A failure to disconnect is swallowed so
    // that it cannot replace the run's own result.
    auto disconnect = [&session] {
        try {
            DbConnection::DisconnectWorkspace(session);
        } catch (const std::exception&) {
        }
    };

    const NamedCases cases =
        ChooseNamedCases(session, reporter, options.simCase, options.processCase);
    if (!cases.Missing.isEmpty()) {
        // automap's own wording of the missing case
        Tell(
            !cases.SimCase
                ? QStringLiteral("the workspace has no simulation case \"%1\"").arg(options.simCase)
                : QStringLiteral("the workspace has no process case \"%1\"")
                      .arg(options.processCase));
        disconnect();
        return kBatchCouldNotRun;
    }
    const SimCasePtr& simCase = cases.SimCase;
    const qint32 processCaseId = cases.ProcessCaseId;

    // Errors told up to here, while connecting and finding the cases, do not affect the exit code;
    // those from loading the tabs onwards do.
    const int errorsBefore = reporter.ErrorsTold();
    // The callback refers to the session, so the mapper must not be used beyond the session's
    // life. It throws when there is no open workspace instead of dereferencing null.
    MapperModel mapper(reporter, [&session](const QString& className, const QString& base) {
        if (!session.Data() || !session.Connection())
            throw Failure(QStringLiteral("No workspace is open"));
        return session.Data()->IsDerivedClass(*session.Connection(), className, base);
    });
    // Holds a bare pointer to the simulation case; cases owns it and has to stay alive while
    // source is in use.
    MapperLoadSource source{session.Connection(), session.Data(), simCase.get(), options.simCase,
                            processCaseId};
    const QString loadFailures = LoadDatabaseObjects(mapper, source);

    // The order has to match the mapper's tab indexes 0, 1 and 2, as the loop below uses one index
    // for both.
    const bool chosen[] = {options.streams, options.equipment, options.ports};
    std::vector<TabOutcome> outcomes;
    for (int i = 0; i < 3; ++i) {
        TabModel& tab = mapper.Tab(i);
        // Both values must be read before AutoMap changes the table, or its new rows would pass
        // for stored ones.
        const int rowsBefore = tab.Table().Rows();
        const bool blankBefore = tab.Table().IsBlankRow(1);
        if (chosen[i]) AutoMap(tab);
        outcomes.push_back(Outcome(tab, chosen[i], rowsBefore, blankBefore));
    }
    // Runs while the session is still connected, and after the outcomes are taken, so the printout
    // shows the tabs as mapping left them. Stored flags of 0 are replaced by the default ones.
    std::optional<TransferReport> transferred;
    if (options.transfer)
        transferred =
            TransferOnSession(session, mapper, processCaseId,
                              StoredTransferFlags(session) == 0 ? TransferOptions::kDefault
                                                                : StoredTransferFlags(session));
    disconnect();

    // Printed before a report is written, so the outcome reaches stdout even when the report file
    // fails.
    Print(options.json ? JsonText(outcomes) : TextTable(outcomes));
    // With a transfer, the report is the transfer's own error text, and the refusals gathered by
    // the reporter are not written to it. A report that cannot be written outranks recorded errors
    // in the exit code.
    if (transferred) {
        PrintTransferSummary(*transferred);
        bool written = true;
        if (!options.report.isEmpty()) written = WriteReport(options.report, transferred->ErrorXml);
        if (!written) return kBatchCouldNotRun;
        const bool failed = reporter.ErrorsTold() > errorsBefore || transferred->ErrorCount != 0;
        return failed ? kBatchRecordedErrors : kBatchOk;
    }

    const bool errors = reporter.ErrorsTold() > errorsBefore;
    bool reportWritten = true;
    if (!options.report.isEmpty()) {
        // Start, the records, Close and then Text, in that order, make the finished document.
        ErrorDocument document(ErrorDocument::Flavour::Mapper);
        document.Start();
        // The load failures go in as they stand, as XML records, whereas the refusals below are
        // plain text and need wrapping.
        document.AddXMLErrorText(loadFailures);
        for (const QString& refusal : reporter.refusals) {
            // Escaped character by character because the text lands inside a quoted attribute,
            // where a quote or an ampersand would break the XML.
            QString escaped;
            for (QChar c : refusal) escaped += EscapeXMLChar(c);
            document.AddXMLErrorText(QStringLiteral("<KelvoError Desc=\"") + escaped +
                                     QStringLiteral("\"/>"));
        }
        document.Close();
        reportWritten = WriteReport(options.report, document.Text());
    }
    if (!reportWritten) return kBatchCouldNotRun;
    return errors ? kBatchRecordedErrors : kBatchOk;
}
