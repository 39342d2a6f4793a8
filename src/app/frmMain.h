#pragma once

#include "app/RunSession.h"
#include "app/WindowReporter.h"
#include "model/CSimCase.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SettingsKey;
class StatusPanels;
class frmReport;

// The start-up window and the controller of the import phase. It shows the
// run session it is given (the chosen cases, the status bar, the echo and
// report switches, the active simulation case) and forwards its commands to
// the session's logic; the public members are the ones the rest of the
// program reads.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(RunSession& session, QWidget* parent = nullptr);
    ~frmMain() override;

    RunSession& Session() const { return m_Session; }
    // The reporter of this window, installed in the session while it lives.
    Reporter& Reports() { return m_Reporter; }

    // The window's load: start-up with the program's whole argument text.
    void Load(const QString& commandLine);

    bool ShowReportDialog() const { return m_Session.ShowReportDialog(); }
    void setShowReportDialog(bool bFlag) { m_Session.setShowReportDialog(bFlag); }
    bool EchoFileEnabled() const { return m_Session.EchoFileEnabled(); }
    void setEchoFileEnabled(bool bFlag) { m_Session.setEchoFileEnabled(bFlag); }
    qint16 EchoFileNumber() const { return m_Session.EchoFileNumber(); }
    void setEchoFileNumber(qint16 nFileNo) { m_Session.setEchoFileNumber(nFileNo); }
    void CloseEchoFile() { m_Session.CloseEchoFile(); }

    void SetStatusFileName(const QString& strFileName, const QString& strToolTip);
    QString SimulationFile() const { return m_Session.SimulationFile(); }
    void SetStatusSimCase(const QString& strSimCaseFolder);
    qint32 SimCaseID() const;
    QString SimCaseName() const;
    SimCasePtr ActiveSimCase() const { return m_Session.ActiveSimCase(); }
    void setActiveSimCase(SimCasePtr objCase) { m_Session.setActiveSimCase(std::move(objCase)); }
    void SetStatusImportCase(const QString& strCaseName);
    qint32 ImportCaseID() const;
    QString ImportCaseName() const;
    void SetStatusWorkspace(const QString& strWorkspaceName);
    QString WorkspaceName() const;
    void SetStatusMessage(const QString& strText);
    // The import's progress beside the panels; a total of 0 hides it.
    void SetProgress(qint64 done, qint64 total);
    bool ReaderConnected() const { return m_Session.ReaderConnected(); }
    void AddXMLErrorText(const QString& strXML) { m_Session.AddXMLErrorText(strXML); }
    void FormatXMLError(const QString& strServerXML, const QString& errDescription,
                        const QString& strElement, const QString& strOID, const QString& strDbName,
                        const QString& strDesc) {
        m_Session.FormatXMLError(strServerXML, errDescription, strElement, strOID, strDbName,
                                 strDesc);
    }
    // Asks for the echo file of a run when echoing is on; false stops the run.
    bool OpenEchoFile();

    // Program-wide: the diagram is imported in this run.
    bool ImportDiagram() const { return m_Session.ImportDiagram(); }

    SimCaseSet* SimCases() const { return m_Session.SimCases(); }
    StatusPanels& StatusBar() const { return *m_StatusBar; }

    void ReleaseImportState() { m_Session.ReleaseImportState(); }

    // The report dialog of import runs; one for the program run, so that its
    // report file and folder persist.
    frmReport& ReportDialog();

    // What Open works on, set as the user would: the results file, the
    // diagram option (honoured only while the option is offered for the
    // file's simulator) and the two cases by name, picked or typed.
    void SetSimulationFileName(const QString& path);
    bool DiagramOptionOffered() const;
    void SetDiagramOption(bool on);
    void SetCaseTexts(const QString& simCaseName, const QString& processCaseName);

    // The commands, public so that the menus, the buttons and tests reach them.
    void OpenWorkspaceCommand();
    void CloseWorkspaceCommand();
    void BrowseCommand();
    void OpenCommand();
    // Runs Open's import as a preview: rolled back, its changes shown in the report.
    void PreviewCommand();
    void ShutDown();

    // The file name panel's tool tip for a path.
    static QString ShortenedPath(const QString& path);
    void ShowStatusFileName(const QString& path);

signals:
    // Open handed over to the mapper for the chosen cases.
    void openCompleted();
    // Status panel 1 changed: the progress of long steps.
    void statusMessageChanged(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    void InitialiseWindow();
    void SetCaption();
    void RecordMinimumSize();
    void SetWorkspaceOpen(bool open);
    void EnableWorkspaceMenus(bool open);
    void EnableCaseLists(bool enable);
    void UpdateOpenButton();
    void UpdateDiagramOption();
    void ListCases();
    // Tells the session which cases the boxes name.
    void SyncChosenCases();
    // Lists the simulation case an import created under the typed name.
    void ListCreatedSimCase(const QString& name);
    void ShowReport(const ImportReport& report);
    void RunOpen(bool preview);
    void KeepStatusBarMoving();

    RunSession& m_Session;
    WindowReporter m_Reporter;

    // Controls, owned by Qt's parent chain.
    QGroupBox* m_Frame = nullptr;
    QLineEdit* txtSimFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QComboBox* cmbSimCase = nullptr;
    QComboBox* cmbImportCase = nullptr;
    QCheckBox* chkGraphics = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnPreview = nullptr;
    QPushButton* btnCancel = nullptr;
    StatusPanels* m_StatusBar = nullptr;
    QProgressBar* m_Progress = nullptr;
    QElapsedTimer m_PaintClock;
    QAction* mnuFileWgOpen = nullptr;
    QAction* mnuFileWgClose = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuToolsOptions = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuAboutSI = nullptr;

    frmReport* m_Report = nullptr;  // owned by Qt's parent chain
    QSize m_MinimumSize;
    bool m_ShuttingDown = false;
};
