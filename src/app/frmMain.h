#pragma once

#include "app/EchoFile.h"
#include "app/ErrorDocument.h"
#include "app/SimulatorRegistry.h"
#include "import/ImportState.h"
#include "model/CSimCase.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class SettingsKey;
class StatusPanels;
class frmReport;

// The start-up window and the controller of the import phase. It owns the
// chosen cases, the status bar, the echo settings, the error document of the
// current run and the active simulation case, which the rest of the program
// reads through its public members.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load: start-up with the program's whole argument text.
    void Load(const QString& commandLine);

    bool ShowReportDialog() const { return m_ShowReportDialog; }
    void setShowReportDialog(bool bFlag) { m_ShowReportDialog = bFlag; }
    bool EchoFileEnabled() const { return m_Echo.Enabled(); }
    void setEchoFileEnabled(bool bFlag) { m_Echo.SetEnabled(bFlag); }
    qint16 EchoFileNumber() const { return m_Echo.Number(); }
    void setEchoFileNumber(qint16 nFileNo) { m_Echo.SetNumber(nFileNo); }
    void CloseEchoFile() { m_Echo.CloseEchoFile(); }

    void SetStatusFileName(const QString& strFileName, const QString& strToolTip);
    QString SimulationFile() const { return m_SimulationFile; }
    void SetStatusSimCase(const QString& strSimCaseFolder);
    qint32 SimCaseID() const;
    QString SimCaseName() const;
    SimCasePtr ActiveSimCase() const { return m_ActiveSimCase; }
    void setActiveSimCase(SimCasePtr objCase) { m_ActiveSimCase = std::move(objCase); }
    void SetStatusImportCase(const QString& strCaseName);
    qint32 ImportCaseID() const;
    QString ImportCaseName() const;
    void SetStatusWorkspace(const QString& strWorkspaceName);
    QString WorkspaceName() const;
    void SetStatusMessage(const QString& strText);
    bool ReaderConnected() const { return m_Import.Reader != nullptr; }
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
    // Asks for the echo file of a run when echoing is on; false stops the run.
    bool OpenEchoFile();
    // The error document of the current run, and the echo file it traces to.
    ErrorDocument& ErrorXML() { return m_ErrorXML; }
    EchoFile& Echo() { return m_Echo; }

    // Program-wide: the diagram is imported in this run.
    bool ImportDiagram() const { return m_ImportDiagram; }
    void setImportDiagram(bool on) { m_ImportDiagram = on; }

    // State the import and the reader connection work on.
    ImportState& Import() { return m_Import; }
    SettingsKey* SimulatorsKey() const { return m_SimulatorsKey.get(); }
    const SimulatorNameList& SimulatorList() const { return m_SimulatorList; }
    QString SimulatorKey() const { return m_SimulatorKey; }
    void setSimulatorKey(const QString& name) { m_SimulatorKey = name; }
    void setSimulationFile(const QString& path) { m_SimulationFile = path; }
    SimCaseSet* SimCases() const { return m_SimCases.get(); }
    StatusPanels& StatusBar() const { return *m_StatusBar; }

    // Drops the reader and identifier lists, clears the file panel and
    // forgets the simulator and the file.
    void ClearSimulationFile();
    void ReleaseImportState();

    // The report dialog of import runs; one for the program run, so that its
    // report file and folder persist.
    frmReport& ReportDialog();

    // What Open works on, for callers without a user at the controls (the
    // batch import): the results file, the diagram option (honoured only
    // while the option is offered for the file's simulator) and the two cases
    // by name, picked or typed as the user would.
    void SetSimulationFileName(const QString& path);
    bool DiagramOptionOffered() const;
    void SetDiagramOption(bool on);
    void SetCaseTexts(const QString& simCaseName, const QString& processCaseName);

    // The commands, public so that the menus, the buttons and tests reach them.
    void OpenWorkspaceCommand();
    void CloseWorkspaceCommand();
    void BrowseCommand();
    void OpenCommand();
    void ShutDown();

    // The file name panel's tool tip for a path.
    static QString ShortenedPath(const QString& path);
    void ShowStatusFileName(const QString& path);

signals:
    // Open handed over to the mapper for the chosen cases.
    void openCompleted();
    // An import run ended with this error document; newSimCase tells whether
    // it created the simulation case.
    void importReported(const QString& errorXml, bool newSimCase);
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
    void ReleaseObjectSets() { m_Import.ReleaseObjectSets(); }

    // Controls, owned by Qt's parent chain.
    QGroupBox* m_Frame = nullptr;
    QLineEdit* txtSimFileName = nullptr;
    QPushButton* btnBrowse = nullptr;
    QComboBox* cmbSimCase = nullptr;
    QComboBox* cmbImportCase = nullptr;
    QCheckBox* chkGraphics = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnCancel = nullptr;
    StatusPanels* m_StatusBar = nullptr;
    QAction* mnuFileWgOpen = nullptr;
    QAction* mnuFileWgClose = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuToolsOptions = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuAboutSI = nullptr;

    frmReport* m_Report = nullptr;  // owned by Qt's parent chain
    std::unique_ptr<SimCaseSet> m_SimCases;
    SimCasePtr m_ActiveSimCase;
    ImportState m_Import;
    SimulatorNameList m_SimulatorList;
    QString m_SimulatorKey;
    QString m_SimulationFile;
    std::unique_ptr<SettingsKey> m_SimulatorsKey;
    QSize m_MinimumSize;
    EchoFile m_Echo;
    ErrorDocument m_ErrorXML;
    bool m_ShowReportDialog = false;
    bool m_ImportDiagram = false;
    bool m_ShuttingDown = false;
};
