/*
 * Builds the mapper window and ties its widgets to a MapperModel with three tabs. The constructor
 * makes the controls and menus; Load then resets the model, captures the layout, reads the
 * workspace and the stored options. Clicks run MappingActions on a TabModel, whose signals come
 * back here to set the buttons and the grid's row. Positions are kept in twips and recomputed from
 * the design layout whenever the client area changes size. An event filter supplies that resize
 * and the tool tips that follow the mouse.
 */
#include "mapping/frmMapper.h"

#include "app/CharSetUtils.h"
#include "app/SimulatorRegistry.h"
#include "app/WindowHelpCommands.h"
#include "app/WindowReporter.h"
#include "app/frmOptions.h"
#include "app/frmWidth.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "mapping/AutoMap.h"
#include "mapping/MappingActions.h"
#include "mapping/frmMapperFlowsheet.h"
#include "ui/MapGrid.h"
#include "ui/ModalUi.h"
#include "ui/ProgramFont.h"
#include "ui/StatusPanels.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolTip>

namespace {

// Indexed by TabKind. Name puts the prefix before a control's name, so the stream tab's grid
// becomes "StreamMapGrid".
const char* const kPrefixes[] = {"Stream", "Block", "Port"};
// This button order is shared by kButtonCaptions, the click connections in WireTab, the states in
// ApplyButtons and the rectangles of the layout. A change here has to be made in all of them.
const char* const kButtonNames[] = {"MapButton", "UnMapButton", "AutoMapButton", "AddButton",
                                    "RemoveButton"};
const char* const kButtonCaptions[] = {"&Map>", "<&UnMap", "Au&to Map>", "&Add>", "&Remove"};

// Tool tips of each tab's source list, target list, grid and removable list.
const char* const kTips[3][4] = {
    {"List of Source Streams", "List of Target Streams", "List of Mapped Streams",
     "List of Removable Streams"},
    {"List of Source Objects", "List of Target Objects", "List of Mapped Objects",
     "List of Removable Objects"},
    {"List of Source Ports", "List of Target Ports", "List of Mapped Ports",
     "List of Removable Ports"},
};
// Columns of kTips. ListToolTip also uses the three list values to choose the view it asks.
enum { kSourceTip, kTargetTip, kGridTip, kRemoveTip };

const QString kMeasureText = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Panel widths in twips: message, simulation case, from case, to case, workspace.
const std::vector<int> kPanelTwips = {2400, 1500, 1500, 1500, 1900};

// Converted when the status bar is built. At 96 dots per inch, where 15 twips make a pixel, the
// 2400 of the message panel become 160 pixels.
std::vector<int> PanelPixels() {
    std::vector<int> px;
    for (int t : kPanelTwips) px.push_back(TwipsToPixels(t));
    return px;
}

QString Name(TabKind kind, const char* control) {
    return QString::fromLatin1(kPrefixes[static_cast<int>(kind)]) + QString::fromLatin1(control);
}

void Place(QWidget& widget, const LayoutRect& r) {
    PlaceTwips(widget, r.Left, r.Top, r.Width, r.Height);
}

}  // namespace

// The reporter is settled before the model is made, because the model is handed a reference to it.
// Without one from the caller, the window makes its own, which writes into the status bar; that
// bar exists once BuildControls has run. A reporter passed in stays the caller's and has to
// outlive the window.
frmMapper::frmMapper(MapperStartup startup, Reporter* reporter, QWidget* parent)
    : QMainWindow(parent), m_Startup(std::move(startup)) {
    setObjectName(QStringLiteral("frmMapper"));
    setFont(ProgramFont());
    if (!reporter) {
        m_OwnReporter = std::make_unique<WindowReporter>(
            this, [this](const QString& text) { SetStatusMessage(text); });
        reporter = m_OwnReporter.get();
    }
    m_Reporter = reporter;
    m_Model = std::make_unique<MapperModel>(*m_Reporter, m_Startup.IsDerivedClass);
    BuildControls();
    BuildMenus();
}

// The members, m_Model among them, are destroyed right after this body, so the flowsheet has to go
// here. If it was never opened, the pointer is null and the delete does nothing.
frmMapper::~frmMapper() {
    // Before the tabs it watches go.
    delete m_Flowsheet.data();
}

void frmMapper::BuildControls() {
    m_Client = new QWidget(this);
    m_Client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_Client);
    // The design layout serves as the smallest client size, as the first placement and as the base
    // from which ClientResized works out later sizes.
    m_Start = DesignLayout();
    m_Client->setMinimumSize(TwipsToPixels(m_Start.Width), TwipsToPixels(m_Start.Height));
    // Resizes during construction already reach ClientResized, which returns as long as InitMapper
    // has not captured the metrics.
    m_Client->installEventFilter(this);

    m_TabControl = new QTabWidget(m_Client);
    m_TabControl->setObjectName(QStringLiteral("SSTab1"));
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget;
        page->setObjectName(Name(static_cast<TabKind>(i), "Page"));
        m_TabControl->addTab(page, m_Model->Tab(i).Caption());
    }
    // The controls lie on the tab control itself, in its coordinates, and
    // only those of the shown tab are visible.
    for (int i = 0; i < 3; ++i) BuildTab(static_cast<TabKind>(i));
    // Connected after the pages were added and the controls built: adding the first page makes it
    // current and emits currentChanged, when there would be no controls to show yet. That is why
    // tab 0 is shown by hand below.
    connect(m_TabControl, &QTabWidget::currentChanged, this, [this](int index) {
        ShowTabControls(index);
        UpdateButtons();
    });
    ShowTabControls(0);

    m_StatusBar = new StatusPanels(PanelPixels(), m_Client);
    m_StatusBar->setObjectName(QStringLiteral("StatusBar"));
    m_StatusBar->setSizeGripEnabled(false);
    // Panels are counted from 1, so panel 2 has the second width in kPanelTwips. Panel 1 takes the
    // messages and gets no tip.
    m_StatusBar->SetPanelToolTip(2, QStringLiteral("Simulation case"));
    m_StatusBar->SetPanelToolTip(3, QStringLiteral("From Case"));
    m_StatusBar->SetPanelToolTip(4, QStringLiteral("To Case"));
    m_StatusBar->SetPanelToolTip(5, QStringLiteral("Workspace name"));
    ApplyLayout(m_Start);
    resize(sizeHint().expandedTo(minimumSizeHint()));
}

// Creates one tab's widgets as children of the tab control, not of its page, and gives them the
// tab's models. WireTab comes last because it needs the finished widgets with their models set.
void frmMapper::BuildTab(TabKind kind) {
    TabModel& tab = m_Model->Tab(kind);
    TabControls& c = m_Tabs[static_cast<size_t>(kind)];
    const int k = static_cast<int>(kind);
    c.Label1 = new QLabel(tab.SourceLabel(), m_TabControl);
    c.Label1->setObjectName(Name(kind, "Label1"));
    c.Label2 = new QLabel(tab.TargetLabel(), m_TabControl);
    c.Label2->setObjectName(Name(kind, "Label2"));
    auto list = [&](const char* name, MapList& model, int tip) {
        auto* view = new QListView(m_TabControl);
        view->setObjectName(Name(kind, name));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Qt then takes the size of one entry for all of them, which spares measuring every name
        // in a long list.
        view->setUniformItemSizes(true);
        view->setModel(&model);
        // setModel gives the view a selection model of its own. It is replaced by the one in the
        // MapList, so that view and actions work on the same selection. Qt leaves the replaced one
        // alive, hence the delete. The order matters: the new selection model must belong to the
        // model already set, and a later setModel would replace it again.
        QItemSelectionModel* own = view->selectionModel();
        view->setSelectionModel(&model.Selection());
        delete own;
        view->setToolTip(QString::fromLatin1(kTips[k][tip]));
        // Without tracking, moves arrive only while a mouse button is down, and the tip could not
        // follow the entry under the pointer. The filter sits on the viewport because that is the
        // widget which receives a view's mouse events.
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
        return view;
    };
    c.SourceList = list("SourceList", tab.SourceList(), kSourceTip);
    c.TargetList = list("TargetList", tab.TargetList(), kTargetTip);
    c.RemoveList = list("RemoveList", tab.RemoveList(), kRemoveTip);
    for (int b = 0; b < 5; ++b) {
        auto* button = new QPushButton(QString::fromLatin1(kButtonCaptions[b]), m_TabControl);
        button->setObjectName(Name(kind, kButtonNames[b]));
        // Off until the first buttonsChanged signal brings the computed states through
        // ApplyButtons.
        button->setEnabled(false);
        c.Buttons[static_cast<size_t>(b)] = button;
    }
    c.Grid = new MapGrid(MapTable::TextWidthRole, m_TabControl);
    c.Grid->setObjectName(Name(kind, "MapGrid"));
    c.Grid->setModel(&tab.Table());
    c.Grid->setToolTip(QString::fromLatin1(kTips[k][kGridTip]));
    c.Grid->viewport()->setMouseTracking(true);
    c.Grid->viewport()->installEventFilter(this);
    // The header is a widget apart from the grid's viewport, so it needs its own tracking and
    // filter.
    c.Grid->horizontalHeader()->setMouseTracking(true);
    c.Grid->horizontalHeader()->installEventFilter(this);
    // The table gets its text widths in twips from here. With a focus margin of 2 pixels, 2 * (2 +
    // 1) = 6 pixels are added to the text. The text itself is measured in the font held by
    // frmWidth, which SyncMeasureFont keeps equal to the grid's.
    tab.Table().SetTextMeasure([grid = c.Grid](const QString& text) {
        // Measured as the grid draws it: the text and the cell's margins.
        const int margin =
            2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        return frmWidth::Instance().TextWidth(text) + PixelsToTwips(margin);
    });
    WireTab(kind);
}

// Connects one tab in both directions: widget signals run actions on the tab, and the tab's
// signals update the widgets. The handlers hold the tab by reference, which works because m_Model
// owns it and the window is the context of the connections.
void frmMapper::WireTab(TabKind kind) {
    TabModel& tab = m_Model->Tab(kind);
    TabControls& c = m_Tabs[static_cast<size_t>(kind)];
    using namespace MappingActions;
    connect(c.Buttons[0], &QPushButton::clicked, this, [&tab] { MapSelected(tab); });
    connect(c.Buttons[1], &QPushButton::clicked, this, [&tab] { UnMapRow(tab); });
    connect(c.Buttons[2], &QPushButton::clicked, this, [&tab] { AutoMap(tab); });
    connect(c.Buttons[3], &QPushButton::clicked, this, [&tab] { AddToRow(tab); });
    connect(c.Buttons[4], &QPushButton::clicked, this, [&tab] { RemoveFromRow(tab); });
    for (QListView* view : {c.SourceList, c.TargetList}) {
        // A double click maps under the same condition as the Map button; otherwise it just brings
        // the buttons up to date.
        connect(view, &QListView::doubleClicked, this, [&tab] {
            if (tab.Buttons().Map)
                MapSelected(tab);
            else
                MappingActions::UpdateButtons(tab);
        });
    }
    connect(c.RemoveList, &QListView::doubleClicked, this, [&tab] { RemoveFromRow(tab); });
    connect(c.Grid, &QTableView::doubleClicked, this, [&tab] { UnMapRow(tab); });
    connect(c.Grid, &QTableView::clicked, this, [&tab](const QModelIndex& index) {
        // Qt counts rows from 0 and TabModel from 1, so the first grid row is selected row 1. The
        // row is stored first because the two calls after it receive just the tab and have to find
        // the new row there.
        tab.SetSelectedRow(index.row() + 1);
        ShowRemovable(tab, 1);
        MappingActions::UpdateButtons(tab);
    });
    // Row changes that the grid reports while an action is rebuilding the table are ignored, so
    // they cannot overwrite the row the action chose.
    connect(c.Grid, &MapGrid::rowEntered, this, [&tab](int row) {
        if (!tab.InAction()) tab.SetSelectedRow(row);
    });
    // Carries the tab's row to the grid: selected row 3 becomes grid row 2. A row of 0 or one past
    // the end, as after clearing the table, selects nothing, and a row that is already current is
    // left alone.
    auto selectRow = [grid = c.Grid, &tab] {
        const int row = tab.SelectedRow();
        if (row >= 1 && row <= tab.Table().Rows() && grid->currentIndex().row() != row - 1)
            grid->selectRow(row - 1);
    };
    connect(&tab, &TabModel::selectedRowChanged, this, selectRow);
    // A reset makes the view drop its selection while the tab keeps its row, so the row is
    // selected again. The view handles the reset first, since setModel connected it before this
    // handler; with the order reversed, the selection would be lost again.
    connect(&tab.Table(), &QAbstractItemModel::modelReset, this, selectRow);
    connect(&tab, &TabModel::buttonsChanged, this, [this, kind] { ApplyButtons(kind); });
}

// Builds the menu bar and connects its commands. The actions kept as members are those reached
// again after their creation, here or in EnableResultsMenu; the help actions stay local and are
// handed to ConnectHelpMenu.
void frmMapper::BuildMenus() {
    auto action = [this](QMenu* menu, const QString& caption, const char* name) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileRefresh = action(file, QStringLiteral("&Refres&h Workspace"), "mnuFileRefresh");
    mnuFileRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    file->addSeparator();
    mnuFileExit = action(file, QStringLiteral("E&xit"), "mnuFileExit");

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    mnuViewFlowsheet = action(view, QStringLiteral("&Flowsheet"), "mnuViewFlowsheet");
    connect(mnuViewFlowsheet, &QAction::triggered, this, &frmMapper::FlowsheetCommand);

    QMenu* results = menuBar()->addMenu(QStringLiteral("&Results"));
    results->setObjectName(QStringLiteral("mnuResults"));
    mnuResultsTransfer = action(results, QStringLiteral("&Transfer"), "mnuResultsTransfer");
    // Stays off until ShowLoadState takes the state from the model after a load.
    mnuResultsTransfer->setEnabled(false);
    results->addSeparator();
    mnuResultsCreate = action(results, QStringLiteral("&Create..."), "mnuResultsCreate");
    results->addSeparator();
    mnuResultsOptions = action(results, QStringLiteral("&Options..."), "mnuResultsOptions");

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* contents =
        action(help, QStringLiteral("Simulation Importer &Help"), "mnuHelpContents");
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    QAction* training = action(help, QStringLiteral("&Training"), "mnuHelpTraining");
    QAction* web = action(help, QStringLiteral("&Product Support on the Web"), "mnuHelpSupportWeb");
    QAction* contact = action(help, QStringLiteral("&Contacting Support"), "mnuHelpContactSupport");
    help->addSeparator();
    QAction* about = action(help, QStringLiteral("&About Tarnwell"), "mnuAbout");

    connect(mnuFileRefresh, &QAction::triggered, this, &frmMapper::RefreshCommand);
    connect(mnuFileExit, &QAction::triggered, this, &frmMapper::ShutDown);
    // Transfer and Create are passed on as signals of the window; the work is left to whoever
    // connects to them.
    connect(mnuResultsTransfer, &QAction::triggered, this, &frmMapper::transferRequested);
    connect(mnuResultsCreate, &QAction::triggered, this, &frmMapper::createRequested);
    connect(mnuResultsOptions, &QAction::triggered, this, &frmMapper::OptionsCommand);
    ConnectHelpMenu(this, contents, training, web, contact, about);
}

// Exec returns when the dialog has closed, so the dialog can live on the stack; its choice arrives
// during that call through optionsChosen. Like the other commands, this one catches exceptions
// itself, since Qt does not support letting them escape from a slot into the event loop.
void frmMapper::OptionsCommand() {
    try {
        frmOptions dialog(*m_Reporter, this);
        dialog.Init(m_Model->Options.OptionFlags);
        connect(&dialog, &frmOptions::optionsChosen, this,
                [this](int nFlags) { SetOptions(static_cast<qint16>(nFlags)); });
        Modal().Exec(dialog);
    } catch (const std::exception& e) {
        Report(e);
    }
}

void frmMapper::FlowsheetCommand() {
    try {
        // Made on first use and then kept; later calls reload it and bring it to the front.
        if (!m_Flowsheet) m_Flowsheet = new frmMapperFlowsheet(*this);
        m_Flowsheet->Reload();
        m_Flowsheet->show();
        m_Flowsheet->raise();
        m_Flowsheet->activateWindow();
    } catch (const std::exception& e) {
        Report(e);
    }
}

frmMapperFlowsheet* frmMapper::FlowsheetWindow() const {
    return m_Flowsheet.data();
}

// The order counts: the model and grids are reset before anything is loaded, and the buttons are
// computed last, from the loaded state. An exception in any step skips the steps after it and is
// reported.
void frmMapper::Load() {
    try {
        ApplyFontCharset(*this);
        InitMapper();
        // InitMapper went through the grids in tab order and ended with the port grid's font; the
        // height is to be taken with the stream grid's.
        SyncMeasureFont(TabKind::Stream);
        m_ItemHeight = frmWidth::Instance().TextHeight(kMeasureText);
        m_StatusBar->SetPanelText(2, m_Startup.SimCaseName);
        m_StatusBar->SetPanelText(3, m_Startup.ImportCaseName);
        m_StatusBar->SetPanelText(4, m_Startup.ImportCaseName);
        m_StatusBar->SetPanelText(5, m_Startup.WorkspaceName);
        if (m_Startup.IsWorkspaceOpen && m_Startup.IsWorkspaceOpen()) RefreshWorkspace();
        // Comes after the refresh, so the kAll set by InitMapper is in force while the workspace
        // is being read.
        LoadEquipmentFlags();
        UpdateButtons();
    } catch (const std::exception& e) {
        Report(e);
    }
}

void frmMapper::InitMapper() {
    setWindowTitle(m_Startup.Caption);
    m_Model->ResetMapper();
    for (int i = 0; i < 3; ++i) InitMapGrid(static_cast<TabKind>(i));
    // ClientResized takes W0 == 0 as the sign that this has not happened yet, so resizing the
    // window moves the controls from here on.
    m_Metrics = CaptureLayout(m_Start);
    SetOptions(TransferOptions::kAll);
}

// A missing callback, a missing key and a failed read all leave the flags at 0, and 0 selects
// kDefault; a stored 0 therefore means the same as nothing stored. The failure is caught here so
// that Load goes on to compute the buttons.
void frmMapper::LoadEquipmentFlags() {
    qint16 flags = 0;
    try {
        if (m_Startup.OpenSimulatorsKey) {
            if (auto key = m_Startup.OpenSimulatorsKey())
                flags = static_cast<qint16>(ReadEquipmentFlags(*key));
        }
    } catch (const std::exception&) {
        flags = 0;
    }
    SetOptions(flags == 0 ? TransferOptions::kDefault : flags);
}

void frmMapper::EnableResultsMenu(bool bEnabled) {
    mnuResultsTransfer->setEnabled(bEnabled);
    mnuResultsCreate->setEnabled(bEnabled);
    mnuResultsOptions->setEnabled(bEnabled);
}

// Empties the tabs even when there is no load callback. The results commands are off during the
// load, so they cannot run on half-filled tabs. Exceptions pass on to Load or RefreshCommand,
// which report them.
void frmMapper::RefreshWorkspace() {
    ClearTabs(false);
    if (!m_Startup.LoadDatabaseObjects) return;
    EnableResultsMenu(false);
    try {
        m_Startup.LoadDatabaseObjects(*this);
    } catch (...) {
        // Needed on the failing path too; otherwise the results commands would stay off and the
        // tabs would keep the marks of the previous load.
        ShowLoadState();
        throw;
    }
    ShowLoadState();
}

void frmMapper::ShowLoadState() {
    EnableResultsMenu(m_Model->ResultsCommandsEnabled);
    for (int i = 0; i < 3; ++i) {
        const TabModel& tab = m_Model->Tab(i);
        // The empty icon takes away a warning left by an earlier load, as the empty failure text
        // below does for the tip.
        m_TabControl->setTabIcon(
            i, tab.IsIncomplete() ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
        m_TabControl->setTabToolTip(i, tab.LoadFailure());
    }
}

void frmMapper::RefreshCommand() {
    try {
        RefreshWorkspace();
    } catch (const std::exception& e) {
        Report(e);
    }
    // Outside the try block, so the buttons also match the tabs after a load that failed partway.
    UpdateButtons();
}

// Recomputes the shown tab. The others get their turn when they are shown, through currentChanged.
void frmMapper::UpdateButtons() {
    MappingActions::UpdateButtons(m_Model->Tab(m_TabControl->currentIndex()));
}

// The states are listed in the order of kButtonNames, which is also the order of the Buttons
// array.
void frmMapper::ApplyButtons(TabKind kind) {
    const TabButtons& b = m_Model->Tab(kind).Buttons();
    const bool states[] = {b.Map, b.UnMap, b.AutoMap, b.Add, b.Remove};
    TabControls& c = m_Tabs[static_cast<size_t>(kind)];
    for (size_t i = 0; i < 5; ++i) c.Buttons[i]->setEnabled(states[i]);
}

void frmMapper::ShowTabControls(int current) {
    for (int i = 0; i < 3; ++i) {
        const TabControls& c = m_Tabs[static_cast<size_t>(i)];
        for (QWidget* w : std::initializer_list<QWidget*>{c.Label1, c.Label2, c.SourceList,
                                                          c.TargetList, c.RemoveList, c.Grid})
            w->setVisible(i == current);
        for (QPushButton* b : c.Buttons) b->setVisible(i == current);
    }
}

CDbObject* frmMapper::SourceObject(const QString& strName, const QString& strUsage) const {
    return m_Model->SourceObject(strName, strUsage);
}

CDbObject* frmMapper::TargetObject(const QString& strName, const QString& strUsage) const {
    return m_Model->TargetObject(strName, strUsage);
}

CDbObject* frmMapper::FindSource(qint32 nOID, const QString& strUsage) const {
    return m_Model->FindSource(nOID, strUsage);
}

void frmMapper::SetStatusMessage(const QString& strText) {
    m_StatusBar->SetPanelText(1, strText);
}

// The model is cleared before the grids are set up again. With bPortTabOnly, the stream and block
// grids keep their rows.
void frmMapper::ClearTabs(bool bPortTabOnly) {
    m_Model->ClearTabs(bPortTabOnly);
    if (!bPortTabOnly) {
        ClearGrid(TabKind::Stream);
        ClearGrid(TabKind::Block);
    }
    ClearGrid(TabKind::Port);
}

void frmMapper::FormatXMLError(const QString& strServerXML, const Failure& err,
                               const QString& strElement, const QString& strOID,
                               const QString& strDbName, const QString& strDesc) {
    m_Model->FormatXMLError(strServerXML, err, strElement, strOID, strDbName, strDesc);
}

void frmMapper::InitMapGrid(TabKind kind) {
    Grid(kind).InitMapGrid();
    SyncMeasureFont(kind);
}

// Clearing the table is followed by InitMapGrid, which sets the empty grid up afresh and checks
// the measuring font.
void frmMapper::ClearGrid(TabKind kind) {
    m_Model->Tab(kind).Table().Clear();
    InitMapGrid(kind);
}

// There is one measuring font for all three tables. When it changes, widths measured earlier no
// longer hold in any of them; when it is the same, they are kept and nothing is measured again.
void frmMapper::SyncMeasureFont(TabKind kind) {
    const QFont font = Grid(kind).font();
    if (frmWidth::Instance().MeasureFont() == font) return;
    frmWidth::Instance().SetMeasureFont(font);
    for (int i = 0; i < 3; ++i) m_Model->Tab(i).Table().InvalidateMeasures();
}

void frmMapper::ResizeGridColumns(TabKind kind) {
    Grid(kind).ResizeGridColumns();
}

// Ending the program can close this window, and closeEvent calls back here, so the flag is set
// before any step and stays set. Each step has its own try block: a failed disconnect must not
// keep the model from being reset or the program from ending. Failures are dropped without a
// message.
void frmMapper::ShutDown() {
    if (m_ShuttingDown) return;
    m_ShuttingDown = true;
    try {
        if (m_Startup.DisconnectWorkspace) m_Startup.DisconnectWorkspace();
    } catch (const std::exception&) {
    }
    try {
        m_Model->ResetMapper();
        EnableResultsMenu(false);
    } catch (const std::exception&) {
    }
    try {
        if (m_Startup.EndProgram)
            m_Startup.EndProgram();
        else
            QApplication::quit();
    } catch (const std::exception&) {
    }
}

void frmMapper::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
}

// Reads the widgets back into the form ApplyLayout takes. The shown tab can stand for all, because
// ApplyLayout gives the three tabs the same rectangles. Positions are relative to the parent, so
// those of a tab's controls count from the tab control.
MapperLayout frmMapper::CurrentLayout() const {
    auto rect = [](const QWidget* w) {
        const QRect g = w->geometry();
        return LayoutRect{PixelsToTwips(g.x()), PixelsToTwips(g.y()), PixelsToTwips(g.width()),
                          PixelsToTwips(g.height())};
    };
    MapperLayout l;
    l.Width = PixelsToTwips(m_Client->width());
    l.Height = PixelsToTwips(m_Client->height());
    l.TabControl = rect(m_TabControl);
    l.StatusBar = rect(m_StatusBar);
    const TabControls& c = m_Tabs[static_cast<size_t>(m_TabControl->currentIndex())];
    l.Tab.Label1 = rect(c.Label1);
    l.Tab.Label2 = rect(c.Label2);
    l.Tab.SourceList = rect(c.SourceList);
    l.Tab.TargetList = rect(c.TargetList);
    l.Tab.RemoveList = rect(c.RemoveList);
    l.Tab.Grid = rect(c.Grid);
    for (size_t i = 0; i < 5; ++i) l.Tab.Buttons[i] = rect(c.Buttons[i]);
    return l;
}

// Hidden tabs are placed as well, so switching tabs changes visibility and needs no new layout.
void frmMapper::ApplyLayout(const MapperLayout& layout) {
    Place(*m_TabControl, layout.TabControl);
    Place(*m_StatusBar, layout.StatusBar);
    for (TabControls& c : m_Tabs) {
        Place(*c.Label1, layout.Tab.Label1);
        Place(*c.Label2, layout.Tab.Label2);
        Place(*c.SourceList, layout.Tab.SourceList);
        Place(*c.TargetList, layout.Tab.TargetList);
        Place(*c.RemoveList, layout.Tab.RemoveList);
        Place(*c.Grid, layout.Tab.Grid);
        for (size_t i = 0; i < 5; ++i) Place(*c.Buttons[i], layout.Tab.Buttons[i]);
        // Above the tab control's pages.
        for (QWidget* w : std::initializer_list<QWidget*>{c.Label1, c.Label2, c.SourceList,
                                                          c.TargetList, c.RemoveList, c.Grid})
            w->raise();
        for (QPushButton* b : c.Buttons) b->raise();
    }
}

// m_Laying keeps a resize caused by the placement itself from starting a second pass. Sizes are
// computed from m_Start and not from the current positions, so rounding between pixels and twips
// does not add up over many resizes. The columns follow once the grids have their new widths.
void frmMapper::ClientResized() {
    if (m_Laying || m_Metrics.W0 == 0) return;
    m_Laying = true;
    const MapperLayout layout = ResizedLayout(m_Start, m_Metrics, PixelsToTwips(m_Client->width()),
                                              PixelsToTwips(m_Client->height()));
    ApplyLayout(layout);
    for (int i = 0; i < 3; ++i) ResizeGridColumns(static_cast<TabKind>(i));
    m_Laying = false;
}

// Off the entries, the list's general tip is given. A removable entry shows its bare text; a
// source or target adds its object's class, so "S1" with the class name "Stream" gives "S1 -
// Stream". Without an object or a class name, the text stands alone.
QString frmMapper::ListToolTip(TabKind kind, int list, const QPoint& pos) const {
    const int k = static_cast<int>(kind);
    const TabControls& c = m_Tabs[static_cast<size_t>(kind)];
    const QListView* view = list == kSourceTip   ? c.SourceList
                            : list == kTargetTip ? c.TargetList
                                                 : c.RemoveList;
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) return QString::fromLatin1(kTips[k][list]);
    const QString text = index.data().toString();
    if (list == kRemoveTip || text.isEmpty()) return text;
    const TabModel& tab = m_Model->Tab(kind);
    const CDbObject* object = list == kSourceTip ? tab.SourceObject(text) : tab.TargetObject(text);
    if (!object || object->ClassDisplayName().isEmpty()) return text;
    return text + QStringLiteral(" - ") + object->ClassDisplayName();
}

// The header and the empty area give the grid's general tip, a cell its full text, which helps
// where the column is too narrow for it.
QString frmMapper::GridToolTip(TabKind kind, const QPoint& pos, bool overHeader) const {
    const QString gridTip = QString::fromLatin1(kTips[static_cast<int>(kind)][kGridTip]);
    if (overHeader) return gridTip;
    const QModelIndex index = Grid(kind).indexAt(pos);
    return index.isValid() ? index.data().toString() : gridTip;
}

// Returns false for the client's resize and for mouse moves, so the widgets still handle them; a
// tool tip event is answered here and goes no further. Events of other types or from other objects
// go to the base class.
bool frmMapper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_Client && event->type() == QEvent::Resize) {
        ClientResized();
        return false;
    }
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::ToolTip)
        return QMainWindow::eventFilter(watched, event);
    for (int k = 0; k < 3; ++k) {
        const TabKind kind = static_cast<TabKind>(k);
        const TabControls& c = m_Tabs[static_cast<size_t>(k)];
        QWidget* owner = nullptr;
        QString tip;
        QPoint pos;
        // The test above lets just these two event types through, which is what makes the casts
        // valid.
        if (event->type() == QEvent::MouseMove)
            pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        else
            pos = static_cast<QHelpEvent*>(event)->pos();
        if (watched == c.SourceList->viewport()) {
            owner = c.SourceList;
            tip = ListToolTip(kind, kSourceTip, pos);
        } else if (watched == c.TargetList->viewport()) {
            owner = c.TargetList;
            tip = ListToolTip(kind, kTargetTip, pos);
        } else if (watched == c.RemoveList->viewport()) {
            owner = c.RemoveList;
            tip = ListToolTip(kind, kRemoveTip, pos);
        } else if (watched == c.Grid->viewport()) {
            owner = c.Grid;
            owner->setToolTip(QString());
            tip = GridToolTip(kind, pos, false);
        } else if (watched == c.Grid->horizontalHeader()) {
            owner = c.Grid;
            tip = GridToolTip(kind, pos, true);
        }
        // No owner means the event belongs to another tab's widgets, so the next tab is tried.
        if (!owner) continue;
        owner->setToolTip(tip);
        // A move just stores the tip for later. When Qt asks for the tip, it is shown at once, and
        // true stops the view from answering as well.
        if (event->type() == QEvent::ToolTip) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, owner);
            return true;
        }
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

// A Failure brings its own description; any other exception has what(), read as UTF-8.
void frmMapper::Report(const std::exception& failure) {
    if (const auto* f = dynamic_cast<const Failure*>(&failure))
        m_Reporter->ShowFailure(f->Description());
    else
        m_Reporter->ShowFailure(QString::fromUtf8(failure.what()));
}
