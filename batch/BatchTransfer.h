#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MapperModel;
class RunSession;
struct TransferReport;

// What one `simimport-batch transfer` run is asked to do.
struct TransferBatchOptions {
    QString workspace;
    QString simCase;
    QString processCase;
    // The transfer options: "EquipmentFlags" of the settings, unless --flags
    // gives them; then each --no-... option takes one off, --delete adds the
    // deletion of unmapped simulation objects.
    std::optional<int> flags;
    int flagsOff = 0;
    int flagsOn = 0;
    QString report;  // empty: the report is not written
};

struct TransferBatchCommand {
    std::optional<TransferBatchOptions> options;
    QString problem;
};

// arguments after the command name.
TransferBatchCommand ParseTransferArguments(const QStringList& arguments);
QString TransferUsage();
// The options' flags over the stored ones.
int EffectiveTransferFlags(const TransferBatchOptions& options, int storedFlags);

// Loads the mapper's tabs from the workspace as the mapper window does,
// lets beforeTransfer change the mappings (automap), and transfers them as
// Results > Transfer does. Prints a one-line summary on stdout; answers the
// exit code.
int RunBatchTransfer(const TransferBatchOptions& options, bool progressOnTerminal,
                     const std::function<void(MapperModel&)>& beforeTransfer = {});

// The transfer of a loaded mapper on the session's open workspace, with the
// given flags (see EffectiveTransferFlags); what automap --transfer runs.
TransferReport TransferOnSession(RunSession& session, MapperModel& mapper, qint32 processCaseId,
                                 int flags);
// The stored "EquipmentFlags" of the session's settings (0 when unread).
int StoredTransferFlags(RunSession& session);
// The one-line summary on stdout.
void PrintTransferSummary(const TransferReport& report);
