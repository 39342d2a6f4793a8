#include "import/DbConnection.h"

#include "app/ShowError.h"
#include "app/frmMain.h"
#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/ObjectService.h"
#include "external/SuiteServices.h"
#include "external/WorkspaceConnection.h"
#include "ui/BusyPointer.h"
#include "ui/ComboItems.h"

#include <QComboBox>

#include <optional>

namespace DbConnection {

namespace {

struct Held {
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<DataService> data;
    std::unique_ptr<ObjectService> objects;

    void ReleaseConnection() {
        connection.reset();
        data.reset();
    }
};

Held& State() {
    static Held held;
    return held;
}

}  // namespace

void ConnectWorkspace(frmMain& main, const QString& text) {
    Held& held = State();
    held.connection = External().CreateWorkspaceConnection();
    held.data = External().CreateDataService();
    held.objects = External().CreateObjectService();

    bool open = false;
    std::optional<BusyPointer> busy;
    try {
        held.connection->SetApplicationName(QStringLiteral("KelvoSimImporter"));
        auto services = External().CreateSuiteServices();
        if (!text.isEmpty()) {
            services->OpenWorkspaceFromCommandLine(*held.connection, text);
        } else if (!services->ChooseWorkspace(*held.connection, &main)) {
            held.ReleaseConnection();
            return;
        }
        busy.emplace();
        main.SetStatusMessage(QStringLiteral("Opening workspace...Please wait"));
        held.connection->OpenWorkspace();
        main.SetStatusWorkspace(held.connection->WorkspaceName());
        open = true;
        held.data->SetWriteMode(1);
        main.SetStatusMessage(QString());
    } catch (...) {
        main.SetStatusMessage(QString());
        if (!open) held.ReleaseConnection();
        throw;
    }
}

void DisconnectWorkspace(frmMain& main) {
    Held& held = State();
    try {
        if (held.connection && IsWorkspaceOpen()) held.connection->CloseWorkspace();
    } catch (...) {
        held.ReleaseConnection();
        main.SetStatusWorkspace(QString());
        throw;
    }
    held.ReleaseConnection();
    main.SetStatusWorkspace(QString());
}

bool IsWorkspaceOpen() {
    const Held& held = State();
    return held.connection && held.connection->ConnectionState() == WorkspaceConnection::kStateOpen;
}

std::unique_ptr<SimCaseSet> LoadSimulationCases(frmMain& main, QComboBox& box) {
    if (!IsWorkspaceOpen()) return nullptr;
    box.clear();
    const auto table = State().data->GetSimulationCases(*State().connection);
    auto cases = std::make_unique<SimCaseSet>();
    if (table.UpperBound() <= 0) return cases;
    for (const SimulationCaseRecord& row : table) {
        QString listed = row.Name;
        // A second case of the same name is told apart by its OID.
        if (cases->Contains(listed))
            listed += QLatin1Char('<') + QString::number(row.OID) + QLatin1Char('>');
        AddComboItem(box, listed, row.OID);
        cases->Add(MakeSimCase(row.OID, listed, row.Associations.Items()), listed);
    }
    SelectFirstComboItem(box);
    main.SetStatusSimCase(box.currentText());
    return cases;
}

void LoadProcessCases(frmMain& main, QComboBox& box) {
    box.clear();
    if (!IsWorkspaceOpen()) return;
    const auto table = State().data->GetProcessCases(*State().connection);
    for (const ProcessCaseRecord& row : table) AddComboItem(box, row.Name, row.OID);
    SelectFirstComboItem(box);
    main.SetStatusImportCase(box.currentText());
}

qint32 AddProcessCase(const QString& name) {
    try {
        if (!State().data || !State().connection)
            throw Failure(QStringLiteral("No workspace is open"));
        return State().data->CreateProcessCase(*State().connection, name);
    } catch (const std::exception& failure) {
        ShowError(failure);
        return -1;
    }
}

void AddComboItem(QComboBox& box, const QString& text, qint32 oid) {
    AppendComboItem(box, text, oid);
}

SimCasePtr MakeSimCase(qint32 oid, const QString& name, const std::vector<qint32>& oids) {
    auto simCase = std::make_shared<CSimCase>();
    simCase->setOID(oid);
    simCase->setName(name);
    for (qint32 member : oids) simCase->AddAssociation(member);
    return simCase;
}

WorkspaceConnection* Connection() {
    return State().connection.get();
}
DataService* Data() {
    return State().data.get();
}
ObjectService* Objects() {
    return State().objects.get();
}

}  // namespace DbConnection
