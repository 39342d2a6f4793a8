/*
 * Opens and closes the session's workspace and lists or adds cases in it. ConnectWorkspace fills
 * the service holder that belongs to the session, and DisconnectWorkspace releases its connection
 * again. With no workspace open, the loaders return null or an empty list, while AddProcessCase
 * reports a failure. CaseIdOfText turns a listed text back into its OID.
 */
#include "import/DbConnection.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/ObjectService.h"
#include "external/SuiteServices.h"
#include "external/WorkspaceConnection.h"
#include "import/FailureText.h"

#include <optional>

namespace DbConnection {

void ConnectWorkspace(RunSession& session, const QString& text) {
    WorkspaceServices& held = session.Workspace();
    held.Connection = External().CreateWorkspaceConnection();
    held.Data = External().CreateDataService();
    held.Objects = External().CreateObjectService();

    // Tells the handler below whether the workspace was reached. If SetWriteMode throws, the
    // workspace is already open, so the connection stays held for a later disconnect, though the
    // exception still goes out.
    bool open = false;
    // Empty until the user has chosen, so the busy state does not cover the selection dialog.
    // Declared outside the try, it lasts through the handler and ends on every way out.
    std::optional<BusyScope> busy;
    try {
        held.Connection->SetApplicationName(QStringLiteral("KelvoSimImporter"));
        auto services = External().CreateSuiteServices();
        if (!text.isEmpty()) {
            services->OpenWorkspaceFromCommandLine(*held.Connection, text);
        } else if (!services->ChooseWorkspace(*held.Connection, session.WindowHandle())) {
            held.ReleaseConnection();
            return;
        }
        busy.emplace(session.Reports());
        session.SetStatusMessage(QStringLiteral("Opening workspace...Please wait"));
        held.Connection->OpenWorkspace();
        session.SetStatusWorkspace(held.Connection->WorkspaceName());
        open = true;
        held.Data->SetWriteMode(1);
        session.SetStatusMessage(QString());
    } catch (...) {
        session.SetStatusMessage(QString());
        if (!open) held.ReleaseConnection();
        throw;
    }
}

void DisconnectWorkspace(RunSession& session) {
    WorkspaceServices& held = session.Workspace();
    try {
        // The connection is released and the status cleared whether or not closing succeeds; a
        // failed close is still raised to the caller.
        if (held.Connection && IsWorkspaceOpen(session)) held.Connection->CloseWorkspace();
    } catch (...) {
        held.ReleaseConnection();
        session.SetStatusWorkspace(QString());
        throw;
    }
    held.ReleaseConnection();
    session.SetStatusWorkspace(QString());
}

bool IsWorkspaceOpen(const RunSession& session) {
    return session.IsWorkspaceOpen();
}

// The list is cleared first, so it never keeps entries of an earlier load. Null means no workspace
// is open; an empty set means there was one but no cases were read.
std::unique_ptr<SimCaseSet> LoadSimulationCases(RunSession& session, CaseEntries& listed) {
    listed.clear();
    if (!IsWorkspaceOpen(session)) return nullptr;
    const auto table = session.Data()->GetSimulationCases(*session.Connection());
    auto cases = std::make_unique<SimCaseSet>();
    if (table.UpperBound() <= 0) return cases;
    for (const SimulationCaseRecord& row : table) {
        // Two cases named "Base" with OIDs 12 and 31 are listed as "Base" and "Base<31>". The same
        // text serves as list entry, key and case name, so the three always agree.
        QString text = row.Name;
        // A second case of the same name is told apart by its OID.
        if (cases->Contains(text))
            text += QLatin1Char('<') + QString::number(row.OID) + QLatin1Char('>');
        listed.push_back({text, row.OID});
        cases->Add(MakeSimCase(row.OID, text, row.Associations.Items()), text);
    }
    return cases;
}

CaseEntries LoadProcessCases(RunSession& session) {
    CaseEntries listed;
    if (!IsWorkspaceOpen(session)) return listed;
    const auto table = session.Data()->GetProcessCases(*session.Connection());
    for (const ProcessCaseRecord& row : table) listed.push_back({row.Name, row.OID});
    return listed;
}

// A missing workspace takes the same path as a failed call: it is reported and gives -1, which
// cannot be mistaken for a usable OID since those are above 0.
qint32 AddProcessCase(RunSession& session, const QString& name) {
    try {
        if (!session.Data() || !session.Connection())
            throw Failure(QStringLiteral("No workspace is open"));
        return session.Data()->CreateProcessCase(*session.Connection(), name);
    } catch (const std::exception& failure) {
        session.Reports().ShowFailure(FailureText(failure));
        return -1;
    }
}

SimCasePtr MakeSimCase(qint32 oid, const QString& name, const std::vector<qint32>& oids) {
    auto simCase = std::make_shared<CSimCase>();
    simCase->setOID(oid);
    simCase->setName(name);
    for (qint32 member : oids) simCase->AddAssociation(member);
    return simCase;
}

// A matching text with an OID of 0 or less does not end the search: with "Base" at -1 and then
// "Base" at 12, the result is 12.
qint32 CaseIdOfText(const CaseEntries& entries, const QString& text) {
    for (const CaseEntry& entry : entries)
        if (entry.Text == text && entry.OID > 0) return entry.OID;
    return -1;
}

}  // namespace DbConnection
