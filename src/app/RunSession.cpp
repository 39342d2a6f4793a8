/*
 * Holds the state of one run and passes its changes on to whoever shows them.
 * LoadSimulatorSettings has to come before OpenEchoFile, which needs the key stored there. Status
 * texts for the workspace and the file leave as signals, and HandOverReport ends an import by
 * sending its report to the listeners.
 */
#include "app/RunSession.h"

#include "external/DataService.h"
#include "external/Failure.h"
#include "external/ObjectService.h"
#include "external/SettingsKey.h"
#include "external/WorkspaceConnection.h"

#include <QtDebug>

// The header only forward-declares the three service classes. Their unique_ptr members need the
// complete types to destroy them, so both bodies stand here, after the includes.
WorkspaceServices::WorkspaceServices() = default;
WorkspaceServices::~WorkspaceServices() = default;

void WorkspaceServices::ReleaseConnection() {
    Connection.reset();
    Data.reset();
}

// Picks the declining answer, so nothing that asks for consent goes ahead unattended: OkCancel
// gives Cancel, while YesNo and YesNoCancel both give No.
Reporter::Answer RunSession::LogReporter::Message(Kind, const QString& text, const QString& title,
                                                  Buttons buttons) {
    qWarning().noquote() << title + QStringLiteral(": ") + text;
    return buttons == Buttons::Ok         ? Answer::Ok
           : buttons == Buttons::OkCancel ? Answer::Cancel
                                          : Answer::No;
}

void RunSession::LogReporter::ShowFailure(const QString& description) {
    qWarning().noquote() << description;
}

RunSession::RunSession(Reporter* reporter) : m_Reporter(reporter) {}

RunSession::~RunSession() = default;

void RunSession::LoadSimulatorSettings() {
    m_SimulatorsKey = OpenSimulatorsKey();
    // Seeded with the present switches, because LoadSimulators leaves a flag alone when its value
    // is missing or does not convert.
    SimulatorFlags flags{m_Echo.Enabled(), m_ShowReportDialog};
    auto applyFlags = [&] {
        m_Echo.SetEnabled(flags.EchoFileEnabled);
        m_ShowReportDialog = flags.ShowReportDialog;
    };
    try {
        m_SimulatorList = LoadSimulators(*m_SimulatorsKey, flags);
    } catch (...) {
        applyFlags();  // the flags were read before the listing failed
        throw;
    }
    applyFlags();
}

// Connection is already set during an attempt, so the pointer alone does not prove an open
// workspace.
bool RunSession::IsWorkspaceOpen() const {
    return m_Workspace.Connection &&
           m_Workspace.Connection->ConnectionState() == WorkspaceConnection::kStateOpen;
}

QString RunSession::WorkspaceName() const {
    if (m_WorkspaceName.isEmpty()) return QStringLiteral("Server: ");
    return QStringLiteral("Server: ") + m_WorkspaceName + QLatin1Char(' ');
}

void RunSession::SetStatusWorkspace(const QString& strWorkspaceName) {
    m_WorkspaceName = strWorkspaceName;
    emit workspaceNameChanged(strWorkspaceName);
}

void RunSession::SetChosenCases(const QString& simCaseName, qint32 simCaseId,
                                const QString& importCaseName, qint32 importCaseId) {
    m_SimCaseName = simCaseName;
    m_SimCaseID = simCaseId;
    m_ImportCaseName = importCaseName;
    m_ImportCaseID = importCaseId;
}

void RunSession::SetStatusFileName(const QString& strFileName, const QString& strToolTip) {
    emit statusFileNameChanged(strFileName, strToolTip);
}

void RunSession::ClearSimulationFile() {
    m_Import.ReleaseReader();
    SetStatusFileName(QString(), QStringLiteral("Simulation file name"));
    m_SimulatorKey.clear();
    m_SimulationFile.clear();
}

bool RunSession::OpenEchoFile(const EchoFileChooser& choose) {
    // True means that the run may go on, not that a file is open; a file left from an earlier run
    // is closed first.
    if (!m_Echo.Enabled()) {
        m_Echo.CloseEchoFile();
        return true;
    }
    if (!m_SimulatorsKey) {
        m_Echo.CloseEchoFile();
        // Open reports this through its own handler.
        throw Failure(
            QStringLiteral("The echo file cannot be chosen: the \"Simulators\" settings "
                           "key could not be opened"));
    }
    return m_Echo.OpenEchoFile(*m_SimulatorsKey, choose, Reports());
}

void RunSession::HandOverReport(const ImportReport& report) {
    // With direct connections, the importReported listeners have finished before the dialog is
    // asked for.
    emit importReported(report);
    // A preview is for looking at, so it is always shown.
    if (m_ShowReportDialog || report.Preview) emit reportDialogWanted(report);
}
