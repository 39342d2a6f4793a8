#include "import/OpenSequence.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/WorkspaceConnection.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "import/ImportUnit.h"
#include "import/SimDataSource.h"

#include <optional>

namespace {

// Ends an Open that found nothing to import into: the file and the echo close.
ImportOutcome StopBeforeImport(RunSession& session, ImportUnit& unit, ImportOutcome outcome) {
    unit.Abandon();
    SimDataSource::CloseResultsFile(session);
    if (session.EchoFileEnabled()) session.CloseEchoFile();
    session.SetStatusMessage(QString());
    return outcome;
}

// The process case of the name, created when the workspace has none (read
// under the unit's write lock, so a case another run made meanwhile is found).
qint32 ProcessCaseByName(RunSession& session, const QString& name) {
    WorkspaceConnection& connection = *session.Connection();
    DataService& data = *session.Data();
    for (const ProcessCaseRecord& row : data.GetProcessCases(connection))
        if (row.Name == name) return row.OID;
    return data.CreateProcessCase(connection, name);
}

// A simulation case of the name that another run created after the boxes
// were listed; none when the workspace has none.
SimCasePtr SimCaseByName(RunSession& session, const QString& name) {
    for (const SimulationCaseRecord& row :
         session.Data()->GetSimulationCases(*session.Connection()))
        if (row.Name == name)
            return DbConnection::MakeSimCase(row.OID, name, row.Associations.Items());
    return nullptr;
}

}  // namespace

ImportOutcome ImportResultsFile(RunSession& session, const QString& fileName, bool importDiagram,
                                const ImportCases& cases, const EchoFileChooser& chooseEchoFile,
                                bool preview) {
    session.setImportDiagram(importDiagram);
    if (!SimDataSource::OpenResultsFile(session, fileName)) return ImportOutcome::Stopped;
    // A cancelled echo dialog leaves the results file open; the next Open replaces it.
    if (!session.OpenEchoFile(chooseEchoFile)) return ImportOutcome::Stopped;

    std::optional<ImportUnit> unit;
    try {
        if (!session.Connection() || !session.Data())
            throw Failure(QStringLiteral("No workspace is open"));
        unit.emplace(*session.Connection(),
                     preview ? ImportUnit::Mode::Preview : ImportUnit::Mode::Commit);
    } catch (const std::exception& failure) {
        SimDataSource::CloseResultsFile(session);
        if (session.EchoFileEnabled()) session.CloseEchoFile();
        session.Reports().ShowFailure(ImportPipeline::RolledBackText(failure));
        return ImportOutcome::RolledBack;
    }

    ImportCases chosen = cases;
    try {
        if (chosen.ProcessCaseId == -1)
            chosen.ProcessCaseId = ProcessCaseByName(session, chosen.ProcessCaseName);
        if (chosen.SimCaseId == -1) {
            if (SimCasePtr found = SimCaseByName(session, chosen.SimCaseName)) {
                chosen.SimCase = found;
                chosen.SimCaseId = found->OID();
                if (SimCaseSet* listed = session.SimCases();
                    listed && !listed->Contains(chosen.SimCaseName))
                    listed->Add(found, chosen.SimCaseName);
            }
        }
    } catch (const StorageFailure& failure) {
        StopBeforeImport(session, *unit, ImportOutcome::RolledBack);
        session.Reports().ShowFailure(ImportPipeline::RolledBackText(failure));
        return ImportOutcome::RolledBack;
    } catch (const std::exception& failure) {
        session.SetChosenCases(cases.SimCaseName, cases.SimCaseId, cases.ProcessCaseName, -1);
        session.Reports().ShowFailure(FailureText(failure));
        return StopBeforeImport(session, *unit, ImportOutcome::Stopped);
    }
    session.SetChosenCases(chosen.SimCaseName, chosen.SimCaseId, chosen.ProcessCaseName,
                           chosen.ProcessCaseId);
    return ImportPipeline::RunImport(session, chosen.ProcessCaseId, chosen.SimCase,
                                     chosen.SimCaseId, chosen.SimCaseName, &*unit);
}
