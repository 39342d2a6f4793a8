#pragma once

#include "external/WorkspaceRecords.h"
#include "mapping/MapperLayout.h"
#include "mapping/MapperModel.h"
#include "model/CSimCase.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class Failure;
class MapGrid;
class QAction;
class QLabel;
class QListView;
class QPushButton;
class QTabWidget;
class Reporter;
class SettingsKey;
class StatusPanels;
class frmMapperFlowsheet;

// What the mapper window is handed when it takes over from the main window.
struct MapperStartup {
    QString Caption;  // the main window's caption
    QString SimCaseName;
    QString ImportCaseName;
    QString WorkspaceName;  // the text of the main window's workspace panel
    qint32 ImportCaseID = -1;
    SimCasePtr ActiveSimCase;
    std::function<bool()> IsWorkspaceOpen;
    ClassDerivationTest IsDerivedClass;
    // The "Simulators" settings key, for the transfer options.
    std::function<std::unique_ptr<SettingsKey>()> OpenSimulatorsKey;
    // Fills the tabs from the workspace; a failure it raises is shown once.
    std::function<void(class frmMapper&)> LoadDatabaseObjects;
    std::function<void()> DisconnectWorkspace;
    // The simulation case's diagrams, for View > Flowsheet; may raise.
    std::function<WorkspaceList<DiagramRecord>()> ReadDiagrams;
    // Ends the program; QApplication::quit when not given.
    std::function<void()> EndProgram;
};

// The mapper window: a view of the three tab models of its MapperModel, with
// the menus, the status bar and the resize rules. It owns the mapping state;
// closing it ends the program.
class frmMapper : public QMainWindow {
    Q_OBJECT
public:
    // Messages go through reporter, or through message boxes over this
    // window when none is given.
    explicit frmMapper(MapperStartup startup, Reporter* reporter = nullptr,
                       QWidget* parent = nullptr);
    ~frmMapper() override;

    // The window's load.
    void Load();

    MapperModel& Model() { return *m_Model; }
    TabModel& Tab(TabKind kind) { return m_Model->Tab(kind); }
    const MapperStartup& Startup() const { return m_Startup; }

    // Public members the transfer, the creation and the options read.
    std::unique_ptr<GridMappingSet>& GridMappings() { return m_Model->GridMappings; }
    std::unique_ptr<QuillonClassSet>& QuillonClasses() { return m_Model->QuillonClasses; }
    CDbObject* SourceObject(const QString& strName, const QString& strUsage) const;
    CDbObject* TargetObject(const QString& strName, const QString& strUsage) const;
    CDbObject* FindSource(qint32 nOID, const QString& strUsage) const;
    bool MappingsModified() const { return m_Model->MappingsModified; }
    void setMappingsModified(bool bFlag) { m_Model->MappingsModified = bFlag; }
    bool RemovePrefixes() const { return MapperModel::RemovePrefixes; }
    const TransferOptions& Options() const { return m_Model->Options; }
    void SetOptions(qint16 nFlags) { m_Model->SetOptions(nFlags); }
    void SetStatusMessage(const QString& strText);
    void ClearTabs(bool bPortTabOnly);
    void AddXMLErrorText(const QString& strXML) { m_Model->AddXMLErrorText(strXML); }
    void FormatXMLError(const QString& strServerXML, const Failure& err, const QString& strElement,
                        const QString& strOID, const QString& strDbName, const QString& strDesc);
    QString ErrorXML() const { return m_Model->ErrorXML().Text(); }
    int ItemHeight() const { return m_ItemHeight; }

    void LoadEquipmentFlags();
    void EnableResultsMenu(bool bEnabled);
    void RefreshWorkspace();
    // The F5 command: reload, show what failed, recompute the buttons.
    void RefreshCommand();
    void UpdateButtons();
    void ShutDown();
    // Results > Options...: the transfer options dialog, modal.
    void OptionsCommand();
    // View > Flowsheet: the flowsheet view, modeless, read afresh.
    void FlowsheetCommand();
    // nullptr until View > Flowsheet first opens it.
    frmMapperFlowsheet* FlowsheetWindow() const;

    // The grid operations, on the grid of a tab.
    MapGrid& Grid(TabKind kind) const { return *m_Tabs[static_cast<size_t>(kind)].Grid; }
    void InitMapGrid(TabKind kind);
    void ClearGrid(TabKind kind);
    void SyncMeasureFont(TabKind kind);
    void ResizeGridColumns(TabKind kind);

    const MapperLayoutMetrics& LayoutMetrics() const { return m_Metrics; }
    // The layout for the window's inner size in twips, and the controls'
    // places as they stand (for tests and the picture).
    MapperLayout CurrentLayout() const;
    StatusPanels& StatusBar() const { return *m_StatusBar; }
    QTabWidget& TabControl() const { return *m_TabControl; }

signals:
    // Commands whose windows belong to the transfer and the creation.
    void transferRequested();
    void createRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TabControls {
        QLabel* Label1 = nullptr;
        QLabel* Label2 = nullptr;
        QListView* SourceList = nullptr;
        QListView* TargetList = nullptr;
        QListView* RemoveList = nullptr;
        MapGrid* Grid = nullptr;
        std::array<QPushButton*, 5> Buttons{};
    };

    void BuildControls();
    void BuildTab(TabKind kind);
    void BuildMenus();
    void WireTab(TabKind kind);
    void ShowTabControls(int current);
    void ApplyButtons(TabKind kind);
    // The Results commands and the marks of tabs the last load left incomplete.
    void ShowLoadState();
    void ApplyLayout(const MapperLayout& layout);
    void ClientResized();
    void InitMapper();
    QString ListToolTip(TabKind kind, int list, const QPoint& pos) const;
    QString GridToolTip(TabKind kind, const QPoint& pos, bool overHeader) const;
    void Report(const std::exception& failure);

    MapperStartup m_Startup;
    std::unique_ptr<Reporter> m_OwnReporter;
    Reporter* m_Reporter;
    std::unique_ptr<MapperModel> m_Model;
    QWidget* m_Client = nullptr;
    QTabWidget* m_TabControl = nullptr;
    StatusPanels* m_StatusBar = nullptr;
    std::array<TabControls, 3> m_Tabs;
    QAction* mnuFileRefresh = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuResultsTransfer = nullptr;
    QAction* mnuResultsCreate = nullptr;
    QAction* mnuResultsOptions = nullptr;
    QAction* mnuViewFlowsheet = nullptr;
    QPointer<frmMapperFlowsheet> m_Flowsheet;
    MapperLayout m_Start;
    MapperLayoutMetrics m_Metrics;
    int m_ItemHeight = 0;
    bool m_ShuttingDown = false;
    bool m_Laying = false;
};
