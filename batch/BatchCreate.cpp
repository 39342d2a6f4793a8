/*
 * Creates equipment for unmapped unit operations and stores the new mappings, all in one session.
 * ParseCreateArguments turns the arguments into options or a problem; RunBatchCreate then loads
 * the mapper, gives each item its class, accepts the ticked items, creates them and finally
 * transfers the Equipment tab. The order matters: classes are checked before anything is accepted,
 * and the transfer needs the mappings that the creation made. Creation and transfer each give an
 * error document, and the two are merged into one report.
 */
#include "BatchCreate.h"

#include "BatchCases.h"
#include "BatchOptions.h"
#include "BatchReporter.h"
#include "BatchTransfer.h"
#include "OptionScanner.h"
#include "app/EquipmentFlags.h"
#include "app/ErrorDocument.h"
#include "app/RunSession.h"
#include "external/DataService.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "mapping/MapList.h"
#include "mapping/MapperModel.h"
#include "transfer/EquipmentCreation.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/ResultsTransfer.h"

#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <cstdio>

namespace {

// Messages go to stderr, apart from the summary line on stdout.
void Tell(const QString& line) {
    std::fprintf(stderr, "simimport-batch: %s\n", line.toLocal8Bit().constData());
}

// Quotes a path with a space so that it is read as one argument; other paths pass unchanged.
QString CommandLineOf(const QString& path) {
    return path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
}

// The records of an error document, without its opening and closing text.
QString Records(const QString& document) {
    // Each end is removed only if it is there, so text without the frame comes back whole. Without
    // this step the merged report would contain a second opening and closing in its middle.
    const QString open = ErrorDocument::OpeningText();
    const QString close = ErrorDocument::ClosingText();
    QString records = document;
    if (records.startsWith(open)) records.remove(0, open.size());
    if (records.endsWith(close)) records.chop(close.size());
    return records;
}

}  // namespace

// Only returns the text; it has to be kept in step with the options that ParseCreateArguments
// accepts.
QString CreateUsage() {
    return QStringLiteral(
        "Usage: simimport-batch create --workspace W --sim-case NAME --process-case NAME\n"
        "                              (--class-of KEY=CLASS ... | --all) [--report FILE]\n"
        "\n"
        "Creates equipment items for unmapped unit operations as the mapper window's\n"
        "Results > Create... does: named as the unit operations, sub-blocks linked to\n"
        "their created parents, each mapped onto its unit operation. The new mappings\n"
        "and results are stored by a transfer of the Equipment tab (nothing deleted).\n"
        "\n"
        "  --class-of KEY=CLASS  unit operations whose name or class is KEY become\n"
        "                        equipment of CLASS (a class, or its display name, that\n"
        "                        the class mappings offer them); may be repeated\n"
        "  --all                 every unmapped unit operation, with its first offered class\n"
        "  --report FILE         write the run's error document (XML) to FILE\n"
        "\n"
        "Exit codes: 0 created, 1 created but the report holds errors, 2 the run could\n"
        "not start (no workspace or case, a class that is not offered).\n");
}

// Options are set only when everything has been checked; otherwise problem says why and options
// stays empty.
CreateBatchCommand ParseCreateArguments(const QStringList& arguments) {
    CreateBatchCommand command;
    CreateBatchOptions options;
    // Pointers into the local options, which is copied into the answer at the end. --class-of is
    // left out because it may be repeated, and each use has to add a pair instead of overwriting
    // one.
    const QHash<QString, QString*> valued{{QStringLiteral("--workspace"), &options.workspace},
                                          {QStringLiteral("--sim-case"), &options.simCase},
                                          {QStringLiteral("--process-case"), &options.processCase},
                                          {QStringLiteral("--report"), &options.report}};
    OptionScanner scan(arguments);
    while (scan.Next()) {
        const QString& name = scan.Name();
        if (scan.IsSwitch(QLatin1String("--all"))) {
            options.all = true;
            continue;
        }
        // Receives the KEY=CLASS text of this round only, before it is split.
        QString value;
        QString* target = valued.value(name, nullptr);
        if (name == QLatin1String("--class-of")) target = &value;
        if (!target) {
            scan.Unknown();
            break;
        }
        // Stops at the first problem; the scanner keeps its text, which is read after the loop.
        if (!scan.TakeValue(*target)) break;
        if (name == QLatin1String("--class-of")) {
            // Splits at the first equals sign: "Pump=CentPump" has it at 4 and gives Pump and
            // CentPump, and "A=B=C" gives A and B=C. Position -1 means there is none, 0 an empty
            // key, and the last position an empty class; all three are refused.
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            if (eq <= 0 || eq == value.size() - 1) {
                command.problem = QStringLiteral("--class-of \"%1\" is not KEY=CLASS.").arg(value);
                return command;
            }
            options.classOf.emplace_back(value.left(eq).trimmed(), value.mid(eq + 1).trimmed());
        }
    }
    if (!scan.Problem().isEmpty()) {
        command.problem = scan.Problem();
        return command;
    }
    QStringList missing;
    if (options.workspace.isEmpty()) missing << QStringLiteral("--workspace");
    if (options.simCase.trimmed().isEmpty()) missing << QStringLiteral("--sim-case");
    if (options.processCase.trimmed().isEmpty()) missing << QStringLiteral("--process-case");
    // Either one is enough. Given together, --all ticks everything and --class-of sets the class
    // of the items it matches.
    if (options.classOf.empty() && !options.all) missing << QStringLiteral("--class-of or --all");
    if (!missing.isEmpty()) {
        command.problem = QStringLiteral("Missing %1.").arg(missing.join(QStringLiteral(", ")));
        return command;
    }
    command.options = options;
    return command;
}

int RunBatchCreate(const CreateBatchOptions& options) {
    if (!QFileInfo::exists(options.workspace)) {
        Tell(QStringLiteral("the workspace %1 does not exist").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    BatchReporter reporter;
    RunSession session(&reporter);
    // Settings and connection share one try block, so settings that fail to load also prevent the
    // connection, and the run ends at the check below.
    try {
        session.LoadSimulatorSettings();
        DbConnection::ConnectWorkspace(
            session, CommandLineOf(QFileInfo(options.workspace).absoluteFilePath()));
    } catch (const std::exception& failure) {
        reporter.ShowFailure(FailureText(failure));
    }
    if (!session.IsWorkspaceOpen()) {
        Tell(QStringLiteral("the workspace %1 could not be opened").arg(options.workspace));
        return kBatchCouldNotRun;
    }
    // Needed on each exit from here on; its own failure is ignored so that the exit code still
    // tells how the run went.
    auto disconnect = [&session] {
        try {
            DbConnection::DisconnectWorkspace(session);
        } catch (const std::exception&) {
        }
    };
    const NamedCases cases =
        ChooseNamedCases(session, reporter, options.simCase, options.processCase);
    if (!cases.Missing.isEmpty()) {
        Tell(cases.Missing);
        disconnect();
        return kBatchCouldNotRun;
    }
    const SimCasePtr& simCase = cases.SimCase;
    const qint32 processCaseId = cases.ProcessCaseId;

    // Starts the count after connecting and finding the cases, so only later errors turn the exit
    // code to 1.
    const int errorsBefore = reporter.ErrorsTold();
    MapperModel mapper(reporter, [&session](const QString& className, const QString& base) {
        return session.Data()->IsDerivedClass(*session.Connection(), className, base);
    });
    // Used twice, for loading the mapper and again by CreateEquipment, so cases, which owns the
    // simulation case behind the bare pointer, must live until then.
    const MapperLoadSource source{session.Connection(), session.Data(), simCase.get(),
                                  options.simCase, processCaseId};
    LoadDatabaseObjects(mapper, source);

    // The dialog's rows for the unit operations, ticked and classed as asked.
    ClassLookupTable lookup;
    // An empty stream list, so that the items come from the unmapped sources of the Block tab
    // alone.
    const MapList noStreams;
    std::vector<EquipmentItem> items =
        Populate(mapper, noStreams, mapper.Tab(TabKind::Block).SourceList(), lookup);
    for (EquipmentItem& item : items) {
        // With --all each item starts ticked and keeps the class Populate gave it, unless a
        // --class-of below replaces it.
        item.Ticked = options.all;
        // The name is what follows the first exclamation mark: "X!P-101" gives P-101. Without a
        // mark indexOf gives -1, and mid(0) returns the whole key.
        const QString name = item.Key.mid(item.Key.indexOf(QLatin1Char('!')) + 1);
        const CDbObject* block = mapper.SourceObject(name, QStringLiteral("Block"));
        // The pairs are tried in the order given and the last match wins: "Pump=A" followed by
        // "P-101=B" leaves P-101 with B. The object may be null, in which case only the name can
        // match.
        for (const auto& [key, cls] : options.classOf) {
            const bool matches = key.compare(name, Qt::CaseInsensitive) == 0 ||
                                 (block && key.compare(block->Class(), Qt::CaseInsensitive) == 0);
            if (!matches) continue;
            QString chosen;
            // The wanted class may be the offered text or the class name that lookup holds for it.
            // Either way the offered text is what gets stored, not the user's spelling.
            for (const QString& offered : item.OfferedClasses) {
                const QString* className = lookup.Find(offered);
                if (offered.compare(cls, Qt::CaseInsensitive) == 0 ||
                    (className && className->compare(cls, Qt::CaseInsensitive) == 0))
                    chosen = offered;
            }
            // Ends the run before AcceptItems, so one class that is not offered means no equipment
            // is created for any item.
            if (chosen.isEmpty()) {
                Tell(QStringLiteral("class \"%1\" is not offered for %2; it offers: %3")
                         .arg(cls, name,
                              item.OfferedClasses.isEmpty()
                                  ? QStringLiteral("nothing")
                                  : item.OfferedClasses.join(QStringLiteral(", "))));
                disconnect();
                return kBatchCouldNotRun;
            }
            item.EquipmentClass = chosen;
            // Makes --class-of work without --all, where items start unticked.
            item.Ticked = true;
        }
    }
    // Created is empty on failure and has to be tested before it is dereferenced below; Failure
    // then holds the reason.
    const AcceptResult accepted = AcceptItems(mapper, items, lookup);
    if (!accepted.Created) {
        Tell(accepted.Failure);
        disconnect();
        return kBatchCouldNotRun;
    }
    TransferServices services;
    services.Connection = session.Connection();
    services.Data = session.Data();
    services.Objects = session.Objects();
    services.ProcessCaseID = processCaseId;
    const TransferReport created = CreateEquipment(mapper, services, &*accepted.Created, source);
    // Counted after CreateEquipment, and only objects with a positive OID, so the number printed
    // can be lower than the number of items accepted.
    int made = 0;
    for (const DbObjectPtr& object : accepted.Created->Blocks.Items)
        if (object->OID() > 0) ++made;
    // The new mappings reach the workspace with a transfer of the Equipment tab.
    const TransferReport transferred =
        TransferOnSession(session, mapper, processCaseId, kTransferUnitOpsBit);
    // The last use of the workspace; what follows works on the two reports and the count.
    disconnect();

    // Has no line end, as the transfer summary continues the same line.
    std::printf("created %d equipment item(s); ", made);
    PrintTransferSummary(transferred);
    // Strips both documents to their records and puts one opening and one closing around them,
    // creation first and transfer second.
    const QString document = ErrorDocument::OpeningText() + Records(created.ErrorXml) +
                             Records(transferred.ErrorXml) + ErrorDocument::ClosingText();
    bool written = true;
    if (!options.report.isEmpty()) {
        QSaveFile file(options.report);
        if (!file.open(QIODevice::WriteOnly) || file.write(document.toUtf8()) < 0 ||
            !file.commit()) {
            Tell(QStringLiteral("cannot write the report %1: %2")
                     .arg(options.report, file.errorString()));
            written = false;
        }
    }
    // One creation error and two transfer errors are told as 3. Errors that only the reporter saw
    // also lead to exit code 1 but are not part of this number.
    const int errors = created.ErrorCount + transferred.ErrorCount;
    if (errors != 0 || reporter.ErrorsTold() > errorsBefore) {
        Tell(QStringLiteral("created with %1 error(s) recorded").arg(errors));
        return kBatchRecordedErrors;
    }
    // The equipment exists by now, so a report that could not be written gives the code for
    // recorded errors, not the one for a run that could not start.
    return written ? kBatchOk : kBatchRecordedErrors;
}
