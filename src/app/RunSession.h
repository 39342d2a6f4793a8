#pragma once

#include "app/EchoFile.h"
#include "app/ErrorDocument.h"
#include "app/ImportState.h"
#include "app/Reporter.h"
#include "app/SimulatorRegistry.h"
#include "external/WorkspaceRecords.h"
#include "model/CSimCase.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class DataService;
class ObjectService;
class QWidget;
class SettingsKey;
class WorkspaceConnection;
class Failure;

// The workspace connection objects: from a connection attempt until the
// disconnect (the object service until the next attempt).
struct WorkspaceServices {
    std::unique_ptr<WorkspaceConnection> Connection;
    std::unique_ptr<DataService> Data;
    std::unique_ptr<ObjectService> Objects;

    WorkspaceServices();
    ~WorkspaceServices();
    WorkspaceServices(const WorkspaceServices&) = delete;
    WorkspaceServices& operator=(const WorkspaceServices&) = delete;

    // Drops the connection and the data service; the object service stays.
    void ReleaseConnection();
};

// What an import run hands over at its end: the closed error document and
// where the report dialog proposes to save it.
struct ImportReport {
    ErrorReportText ErrorXml;
    int ErrorCount = 0;  // KelvoError records in ErrorXml
    bool NewSimCase = false;
    int ObjectsCreated = 0;  // streams and blocks
    int ObjectsUpdated = 0;
    QString ResultsFile;
    QString ReportFolder;
    // Why the echo file of the run is incomplete; empty when it is whole.
    QString EchoProblem;
    // A preview: the run was rolled back; Changes is what it would have
    // changed (none when the workspace cannot tell).
    bool Preview = false;
    std::optional<WorkspaceChanges> Changes;
};

// One run of the program, without any window: the workspace connection,
// the simulator settings, the chosen cases, the import state, the echo
// file, the error document and the report switch. main() and the batch own
// one; the windows hold a reference and show it; the logic works on it and
// speaks through its reporter.
class RunSession : public QObject {
    Q_OBJECT
public:
    explicit RunSession(Reporter* reporter = nullptr);
    ~RunSession() override;

    // The reporter the logic speaks through; until a front end installs its
    // own, messages go to the log (qWarning) and questions answer No.
    Reporter& Reports() { return m_Reporter ? *m_Reporter : m_Log; }
    void SetReporter(Reporter* reporter) { m_Reporter = reporter; }
    Reporter* InstalledReporter() const { return m_Reporter; }
    // The window that owns the suite's dialogs; nullptr without windows.
    QWidget* WindowHandle() const { return m_WindowHandle; }
    void SetWindowHandle(QWidget* window) { m_WindowHandle = window; }

    // Start-up: opens the "Simulators" key and lists the simulators, reading
    // the echo and report switches (kept also when the listing fails).
    void LoadSimulatorSettings();
    SettingsKey* SimulatorsKey() const { return m_SimulatorsKey.get(); }
    const SimulatorNameList& SimulatorList() const { return m_SimulatorList; }

    // The workspace connection and its services.
    WorkspaceServices& Workspace() { return m_Workspace; }
    WorkspaceConnection* Connection() const { return m_Workspace.Connection.get(); }
    DataService* Data() const { return m_Workspace.Data.get(); }
    ObjectService* Objects() const { return m_Workspace.Objects.get(); }
    bool IsWorkspaceOpen() const;
    // Status panel 5's text: "Server: ", the name and a blank ("Server: "
    // alone without a workspace).
    QString WorkspaceName() const;
    void SetStatusWorkspace(const QString& strWorkspaceName);

    // The cases: the simulation cases listed at the last open, the cases
    // chosen for Open, and the case the last import wrote.
    SimCaseSet* SimCases() const { return m_SimCases.get(); }
    void setSimCases(std::unique_ptr<SimCaseSet> cases) { m_SimCases = std::move(cases); }
    QString SimCaseName() const { return m_SimCaseName; }
    qint32 SimCaseID() const { return m_SimCaseID; }
    QString ImportCaseName() const { return m_ImportCaseName; }
    qint32 ImportCaseID() const { return m_ImportCaseID; }
    void SetChosenCases(const QString& simCaseName, qint32 simCaseId, const QString& importCaseName,
                        qint32 importCaseId);
    SimCasePtr ActiveSimCase() const { return m_ActiveSimCase; }
    void setActiveSimCase(SimCasePtr objCase) { m_ActiveSimCase = std::move(objCase); }

    // The results file of the run and its reader.
    QString SimulationFile() const { return m_SimulationFile; }
    void setSimulationFile(const QString& path) { m_SimulationFile = path; }
    QString SimulatorKey() const { return m_SimulatorKey; }
    void setSimulatorKey(const QString& name) { m_SimulatorKey = name; }
    bool ReaderConnected() const { return m_Import.Reader != nullptr; }
    ImportState& Import() { return m_Import; }
    const ImportState& Import() const { return m_Import; }
    // Program-wide: the diagram is imported in this run.
    bool ImportDiagram() const { return m_ImportDiagram; }
    void setImportDiagram(bool on) { m_ImportDiagram = on; }
    // Drops the reader and identifier lists, clears the file name panel and
    // forgets the simulator and the file.
    void ClearSimulationFile();
    void ReleaseImportState() { m_Import.ReleaseImportState(); }
    void ReleaseObjectSets() { m_Import.ReleaseObjectSets(); }
    // Status panel 2.
    void SetStatusFileName(const QString& strFileName, const QString& strToolTip);

    // The echo file.
    bool EchoFileEnabled() const { return m_Echo.Enabled(); }
    void setEchoFileEnabled(bool bFlag) { m_Echo.SetEnabled(bFlag); }
    qint16 EchoFileNumber() const { return m_Echo.Number(); }
    void setEchoFileNumber(qint16 nFileNo) { m_Echo.SetNumber(nFileNo); }
    void CloseEchoFile() { m_Echo.CloseEchoFile(); }
    // Asks for the echo file of a run when echoing is on; false stops the run.
    bool OpenEchoFile(const EchoFileChooser& choose);
    EchoFile& Echo() { return m_Echo; }

    // The error document of the current run.
    ErrorDocument& ErrorXML() { return m_ErrorXML; }
    void AddXMLErrorText(const QString& strXML) { m_ErrorXML.AddXMLErrorText(strXML); }
    void FormatXMLError(const QString& strServerXML, const Failure& err, const QString& strElement,
                        const QString& strOID, const QString& strDbName, const QString& strDesc) {
        m_ErrorXML.FormatXMLError(strServerXML, err, strElement, strOID, strDbName, strDesc);
    }
    void FormatXMLError(const QString& strServerXML, const QString& errDescription,
                        const QString& strElement, const QString& strOID, const QString& strDbName,
                        const QString& strDesc) {
        m_ErrorXML.FormatXMLError(strServerXML, errDescription, strElement, strOID, strDbName,
                                  strDesc);
    }

    // The report dialog is shown after an import run.
    bool ShowReportDialog() const { return m_ShowReportDialog; }
    void setShowReportDialog(bool bFlag) { m_ShowReportDialog = bFlag; }
    // The end of an import run: every front end hears importReported; the
    // report dialog is asked for when the switch is on.
    void HandOverReport(const ImportReport& report);

    // Status panel 1: the progress text of long steps.
    void SetStatusMessage(const QString& strText) { Reports().Status(strText); }

signals:
    void workspaceNameChanged(const QString& name);
    void statusFileNameChanged(const QString& fileName, const QString& toolTip);
    void importReported(const ImportReport& report);
    void reportDialogWanted(const ImportReport& report);

private:
    // For a session no front end has spoken for yet: nothing is lost unseen.
    class LogReporter final : public Reporter {
    public:
        Answer Message(Kind, const QString& text, const QString& title, Buttons buttons) override;
        void ShowFailure(const QString& description) override;
        void Status(const QString&) override {}
        void Progress(qint64, qint64) override {}
    };

    Reporter* m_Reporter = nullptr;
    LogReporter m_Log;
    QWidget* m_WindowHandle = nullptr;

    std::unique_ptr<SettingsKey> m_SimulatorsKey;
    SimulatorNameList m_SimulatorList;
    WorkspaceServices m_Workspace;
    QString m_WorkspaceName;

    std::unique_ptr<SimCaseSet> m_SimCases;
    QString m_SimCaseName;
    qint32 m_SimCaseID = -1;
    QString m_ImportCaseName;
    qint32 m_ImportCaseID = -1;
    SimCasePtr m_ActiveSimCase;

    ImportState m_Import;
    QString m_SimulatorKey;
    QString m_SimulationFile;
    bool m_ImportDiagram = false;

    EchoFile m_Echo;
    ErrorDocument m_ErrorXML;
    bool m_ShowReportDialog = false;
};
