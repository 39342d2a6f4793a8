/*
 * Lets the user choose a results file, a simulation case and a process case, and then import the
 * file or preview the import. Opening a workspace fills the two case lists, closing it empties
 * them, and SyncChosenCases passes the current choice to the RunSession that the import works on.
 * RunOpen serves both Open and Preview. The session answers through the reporter and signals
 * connected in the constructor, so it must outlive the window. Load is called after construction
 * to set the initial state and connect a workspace given on the command line.
 */
#include "app/frmMain.h"

#include "app/CharSetUtils.h"
#include "app/ShowError.h"
#include "app/WindowHelpCommands.h"
#include "app/WindowOptionCommands.h"
#include "app/frmReport.h"
#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "external/SuiteServices.h"
#include "import/DbConnection.h"
#include "import/ImportPreview.h"
#include "import/OpenSequence.h"
#include "import/SimDataSource.h"
#include "ui/ComboItems.h"
#include "ui/ModalUi.h"
#include "ui/ProgramFont.h"
#include "ui/StatusPanels.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>

namespace {

const QString kApplicationName = QStringLiteral("Simulation Importer");
const QString kFileNameTip = QStringLiteral("Simulation file name");
const QString kFileBoxTip = QStringLiteral("The name of the simulation file to open");

// Panel widths in twips: message, file name, simulation case, process case, workspace.
const std::vector<int> kPanelTwips = {1800, 1700, 1300, 1300, 1900};

// Keeps the order of kPanelTwips. The status bar counts its panels from 1, so the first width,
// 1800, belongs to panel 1 (messages) and the last, 1900, to panel 5 (workspace).
std::vector<int> PanelPixels() {
    std::vector<int> px;
    for (int t : kPanelTwips) px.push_back(TwipsToPixels(t));
    return px;
}

}  // namespace

frmMain::frmMain(RunSession& session, QWidget* parent)
    : QMainWindow(parent),
      m_Session(session),
      m_Reporter(
          this, [this](const QString& text) { SetStatusMessage(text); },
          [this](qint64 done, qint64 total) { SetProgress(done, total); }) {
    setObjectName(QStringLiteral("frmMain"));
    setFont(ProgramFont());
    BuildControls();
    BuildMenus();
    SetMainWindowHandle(this);
    // Handed over only after BuildControls: the reporter's functions write to the status bar and
    // progress bar, which do not exist before it.
    m_Session.SetReporter(&m_Reporter);
    m_Session.SetWindowHandle(this);
    connect(&m_Session, &RunSession::workspaceNameChanged, this, &frmMain::SetStatusWorkspace);
    connect(&m_Session, &RunSession::statusFileNameChanged, this, &frmMain::SetStatusFileName);
    connect(&m_Session, &RunSession::reportDialogWanted, this, &frmMain::ShowReport);
}

// The session would otherwise keep a pointer to m_Reporter, which is destroyed with the window.
// Each registration is withdrawn only while it still names this window, so that one made since by
// another window stays in place.
frmMain::~frmMain() {
    if (MainWindowHandle() == this) SetMainWindowHandle(nullptr);
    if (m_Session.InstalledReporter() == &m_Reporter) m_Session.SetReporter(nullptr);
    if (m_Session.WindowHandle() == this) m_Session.SetWindowHandle(nullptr);
}

void frmMain::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    m_Frame = new QGroupBox(QStringLiteral("Simulation to Equipment"), client);
    m_Frame->setObjectName(QStringLiteral("Frame1"));
    // The labels and the check box are placed relative to this frame, the other controls relative
    // to the client. The first label has its top at 120 + 480 = 600 and its middle at 727.5 twips,
    // the same as the file name box with 540 + 375 / 2.
    PlaceTwips(*m_Frame, 120, 120, 7575, 3015);
    const struct {
        const char* caption;
        int top;
    } labels[] = {
        {"Simulation File Name:", 480}, {"Simulation Name:", 960}, {"Process Case:", 1440}};
    int n = 1;
    for (const auto& l : labels) {
        auto* label = new QLabel(QString::fromLatin1(l.caption), m_Frame);
        label->setObjectName(QStringLiteral("Label%1").arg(n++));
        PlaceTwips(*label, 120, l.top, 1575, 255);
    }
    chkGraphics = new QCheckBox(QStringLiteral("Import Simulation Diagram"), m_Frame);
    chkGraphics->setObjectName(QStringLiteral("chkGraphics"));
    PlaceTwips(*chkGraphics, 1800, 1920, 2775, 375);

    txtSimFileName = new QLineEdit(client);
    txtSimFileName->setObjectName(QStringLiteral("txtSimFileName"));
    txtSimFileName->setReadOnly(true);
    // Without tracking, move events arrive only while a button is held; eventFilter relies on them
    // to refresh the tool tip.
    txtSimFileName->setMouseTracking(true);
    txtSimFileName->installEventFilter(this);
    PlaceTwips(*txtSimFileName, 1920, 540, 4215, 375);

    btnBrowse = new QPushButton(QStringLiteral("&Browse..."), client);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    PlaceTwips(*btnBrowse, 6360, 540, 1215, 375);

    cmbSimCase = new QComboBox(client);
    cmbSimCase->setObjectName(QStringLiteral("cmbSimCase"));
    cmbSimCase->setEditable(true);
    // A typed name that is not listed stands for a case still to be created. It must not enter the
    // list by itself, since an entry is added together with the case's ID.
    cmbSimCase->setInsertPolicy(QComboBox::NoInsert);
    cmbSimCase->setToolTip(QStringLiteral("The simulation case name"));
    // Case names are told apart by letter case; Return must not turn a new
    // name into a listed one.
    cmbSimCase->completer()->setCaseSensitivity(Qt::CaseSensitive);
    PlaceTwips(*cmbSimCase, 1920, 1050, 4215, 315);

    cmbImportCase = new QComboBox(client);
    cmbImportCase->setObjectName(QStringLiteral("cmbImportCase"));
    cmbImportCase->setEditable(true);
    cmbImportCase->setInsertPolicy(QComboBox::NoInsert);
    cmbImportCase->setToolTip(QStringLiteral("The import case for the equipment results"));
    cmbImportCase->completer()->setCaseSensitivity(Qt::CaseSensitive);
    PlaceTwips(*cmbImportCase, 1920, 1530, 4215, 315);

    btnOpen = new QPushButton(QStringLiteral("&Open"), client);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setDefault(true);
    PlaceTwips(*btnOpen, 2468, 2580, 1215, 375);

    // Beside Open: the same import, rolled back, with its changes shown.
    btnPreview = new QPushButton(QStringLiteral("&Preview"), client);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    btnPreview->setToolTip(
        QStringLiteral("Show what the import would change, without writing anything"));
    PlaceTwips(*btnPreview, 788, 2580, 1215, 375);

    btnCancel = new QPushButton(QStringLiteral("&Cancel"), client);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    PlaceTwips(*btnCancel, 4148, 2580, 1215, 375);

    // These controls are siblings of the frame and lie over its area, so they have to be above it
    // in the stacking order.
    for (QWidget* w : std::initializer_list<QWidget*>{
             txtSimFileName, btnBrowse, cmbSimCase, cmbImportCase, btnOpen, btnPreview, btnCancel})
        w->raise();
    // The children are placed by hand, without a layout, so nothing else tells the window how
    // large it must be. The frame ends at 120 + 7575 = 7695 twips across, which leaves a margin of
    // 135; RecordMinimumSize builds on this size.
    client->setMinimumSize(TwipsToPixels(7830), TwipsToPixels(3240));

    m_StatusBar = new StatusPanels(PanelPixels(), this);
    m_StatusBar->setObjectName(QStringLiteral("StatusBar"));
    setStatusBar(m_StatusBar);
    m_Progress = new QProgressBar(m_StatusBar);
    m_Progress->setObjectName(QStringLiteral("ImportProgress"));
    m_Progress->setMaximumWidth(TwipsToPixels(1500));
    m_Progress->setTextVisible(false);
    m_Progress->setVisible(false);
    m_StatusBar->addPermanentWidget(m_Progress);
    m_StatusBar->SetPanelToolTip(2, kFileNameTip);
    m_StatusBar->SetPanelToolTip(3, QStringLiteral("Simulation case"));
    m_StatusBar->SetPanelToolTip(4, QStringLiteral("Process case"));
    m_StatusBar->SetPanelToolTip(5, QStringLiteral("Workspace name"));

    connect(btnBrowse, &QPushButton::clicked, this, &frmMain::BrowseCommand);
    connect(btnOpen, &QPushButton::clicked, this, &frmMain::OpenCommand);
    connect(btnPreview, &QPushButton::clicked, this, &frmMain::PreviewCommand);
    connect(btnCancel, &QPushButton::clicked, this, &frmMain::ShutDown);
    // textChanged also fires for setText, so a name set by BrowseCommand or SetSimulationFileName
    // updates the buttons and the diagram option too.
    connect(txtSimFileName, &QLineEdit::textChanged, this, [this] {
        UpdateOpenButton();
        UpdateDiagramOption();
    });
    // Choosing the entry whose text is already shown changes no text, so this signal refreshes the
    // panel where editTextChanged stays silent.
    connect(cmbSimCase, &QComboBox::activated, this,
            [this] { SetStatusSimCase(cmbSimCase->currentText()); });
    // Also fires when code changes the text, as clear() and setCurrentText() do, so the session
    // follows those changes as well as the user's typing.
    connect(cmbSimCase, &QComboBox::editTextChanged, this, [this](const QString& text) {
        UpdateOpenButton();
        SetStatusSimCase(text);
        SyncChosenCases();
    });
    connect(cmbImportCase, &QComboBox::activated, this,
            [this] { SetStatusImportCase(cmbImportCase->currentText()); });
    connect(cmbImportCase, &QComboBox::editTextChanged, this, [this](const QString& text) {
        UpdateOpenButton();
        SetStatusImportCase(text);
        SyncChosenCases();
    });
}

void frmMain::BuildMenus() {
    auto action = [this](QMenu* menu, const QString& caption, const char* name) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileWgOpen = action(file, QStringLiteral("Open &Workspace..."), "mnuFileWgOpen");
    mnuFileWgClose = action(file, QStringLiteral("Close Wor&kspace"), "mnuFileWgClose");
    // SetWorkspaceOpen later switches this entry and Open Workspace against each other, so that
    // one of the two is enabled.
    mnuFileWgClose->setEnabled(false);
    file->addSeparator();
    mnuFileExit = action(file, QStringLiteral("E&xit"), "mnuFileExit");

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    mnuToolsOptions = action(tools, QStringLiteral("&Options..."), "mnuToolsOptions");

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpContents = action(help, QStringLiteral("Simulation Importer &Help"), "mnuHelpContents");
    mnuHelpContents->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    QAction* training = action(help, QStringLiteral("&Training"), "mnuHelpTraining");
    QAction* support =
        action(help, QStringLiteral("&Product Support on the Web"), "mnuHelpSupportWeb");
    QAction* contact = action(help, QStringLiteral("&Contacting Support"), "mnuHelpContactSupport");
    help->addSeparator();
    mnuAboutSI = action(help, QStringLiteral("&About Tarnwell"), "mnuAboutSI");

    connect(mnuFileWgOpen, &QAction::triggered, this, &frmMain::OpenWorkspaceCommand);
    connect(mnuFileWgClose, &QAction::triggered, this, &frmMain::CloseWorkspaceCommand);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::ShutDown);
    connect(mnuToolsOptions, &QAction::triggered, this, [this] {
        // The dialog works on a copy; the window's own switches are set only when it answers true.
        SimulatorFlags flags{EchoFileEnabled(), ShowReportDialog()};
        if (!ShowOptionsDialog(this, flags)) return;
        setEchoFileEnabled(flags.EchoFileEnabled);
        setShowReportDialog(flags.ShowReportDialog);
    });
    ConnectHelpMenu(this, mnuHelpContents, training, support, contact, mnuAboutSI);
}

// The order matters: the window is first put into its state without a workspace, then the
// simulator settings are loaded, and only then is the workspace connected and listed. An empty
// command line connects nothing, but a workspace already open in the session is still listed. An
// exception ends the remaining steps and is shown.
void frmMain::Load(const QString& commandLine) {
    try {
        InitialiseWindow();
        ApplyFontCharset(*this);
        SetStatusWorkspace(QString());
        m_Session.LoadSimulatorSettings();
        if (!commandLine.isEmpty()) DbConnection::ConnectWorkspace(m_Session, commandLine);
        if (m_Session.IsWorkspaceOpen()) ListCases();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frmMain::InitialiseWindow() {
    SetCaption();
    ReleaseImportState();
    EnableCaseLists(false);
    RecordMinimumSize();
}

// The suite's title is a nicety: when its services cannot be created or fail, the plain
// application name is used and loading goes on.
void frmMain::SetCaption() {
    try {
        setWindowTitle(External().CreateSuiteServices()->GetApplicationTitle(kApplicationName));
    } catch (const std::exception&) {
        setWindowTitle(kApplicationName);
    }
}

// Shrinks the window to its contents and makes that size the lower limit. Until this has run,
// m_MinimumSize is empty and resizeEvent leaves the size alone.
void frmMain::RecordMinimumSize() {
    adjustSize();
    m_MinimumSize = size();
    setMinimumSize(m_MinimumSize);
}

void frmMain::ListCases() {
    CaseEntries simCases;
    auto cases = DbConnection::LoadSimulationCases(m_Session, simCases);
    // A null answer leaves the listed simulation cases as they are, but it is still stored in the
    // session below, which is why RunOpen tests SimCases() for null.
    if (cases) {
        cmbSimCase->clear();
        for (const CaseEntry& entry : simCases) AppendComboItem(*cmbSimCase, entry.Text, entry.OID);
        // An empty listing selects nothing and leaves the panel as it was.
        if (!simCases.empty()) {
            SelectFirstComboItem(*cmbSimCase);
            SetStatusSimCase(cmbSimCase->currentText());
        }
    }
    m_Session.setSimCases(std::move(cases));
    cmbImportCase->clear();
    for (const CaseEntry& entry : DbConnection::LoadProcessCases(m_Session))
        AppendComboItem(*cmbImportCase, entry.Text, entry.OID);
    SelectFirstComboItem(*cmbImportCase);
    SetStatusImportCase(cmbImportCase->currentText());
    // Repeated after both lists are filled, because filling them can change a case's ID while its
    // text, and so the change signal, stays the same.
    SyncChosenCases();
    // Done last, so that the buttons are worked out from the filled lists.
    SetWorkspaceOpen(true);
}

void frmMain::ListCreatedSimCase(const QString& name) {
    // A second Open of the same name must update this case, not make another.
    const SimCasePtr created = m_Session.ActiveSimCase();
    // Works only for a name that is not yet listed. If the import made case 57 for a typed name,
    // SimCaseID() still answers -1 here; the entry added below carries 57, and the next Open
    // passes that ID on.
    if (!created || created->OID() <= 0 || SimCaseID() != -1) return;
    AppendComboItem(*cmbSimCase, name, created->OID());
    cmbSimCase->setCurrentText(name);
    SyncChosenCases();
}

// Passes names and IDs together. A typed name without an entry goes to the session with the ID -1,
// which marks a case that does not exist yet.
void frmMain::SyncChosenCases() {
    m_Session.SetChosenCases(SimCaseName(), SimCaseID(), ImportCaseName(), ImportCaseID());
}

void frmMain::SetWorkspaceOpen(bool open) {
    EnableWorkspaceMenus(open);
    EnableCaseLists(open);
}

void frmMain::EnableWorkspaceMenus(bool open) {
    mnuFileWgOpen->setEnabled(!open);
    mnuFileWgClose->setEnabled(open);
}

// The enable argument governs the two lists only; the buttons and the diagram option are worked
// out afresh from the session and the texts.
void frmMain::EnableCaseLists(bool enable) {
    UpdateOpenButton();
    UpdateDiagramOption();
    cmbSimCase->setEnabled(enable);
    cmbImportCase->setEnabled(enable);
}

// Names consisting of spaces count as empty. The file name is not required for Open, because an
// Open without a file still creates a typed process case.
void frmMain::UpdateOpenButton() {
    btnOpen->setEnabled(false);
    if (m_Session.IsWorkspaceOpen() && !cmbSimCase->currentText().trimmed().isEmpty() &&
        !cmbImportCase->currentText().trimmed().isEmpty())
        btnOpen->setEnabled(true);
    // A preview needs a results file to import.
    btnPreview->setEnabled(btnOpen->isEnabled() && !txtSimFileName->text().isEmpty());
}

// Starts over at each call: where a diagram is offered the box comes back ticked, so a tick the
// user removed returns when the file name changes or the lists are switched. Without a simulators
// key nothing is offered.
void frmMain::UpdateDiagramOption() {
    chkGraphics->setChecked(false);
    chkGraphics->setEnabled(false);
    SettingsKey* key = m_Session.SimulatorsKey();
    if (key && OffersDiagram(txtSimFileName->text(), m_Session.SimulatorList(), *key)) {
        chkGraphics->setEnabled(true);
        chkGraphics->setChecked(true);
    }
}

void frmMain::OpenWorkspaceCommand() {
    try {
        DbConnection::ConnectWorkspace(m_Session, QString());
        // Covers the listing but not the connecting before it. The scope ends before the catch
        // block runs, so ShowError comes after it.
        BusyScope busy(m_Reporter);
        // Connecting can end without an exception and without an open workspace; the lists then
        // stay as they are.
        if (m_Session.IsWorkspaceOpen()) ListCases();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frmMain::CloseWorkspaceCommand() {
    try {
        // Comes first, so that an exception from it leaves the lists, panels and menus unchanged.
        DbConnection::DisconnectWorkspace(m_Session);
        m_Session.ReleaseObjectSets();
        SetWorkspaceOpen(false);
        SetStatusSimCase(QString());
        SetStatusImportCase(QString());
        // Clearing an editable list also empties its text, and the change signal then updates the
        // buttons and the session's chosen cases.
        cmbSimCase->clear();
        cmbImportCase->clear();
        m_Session.setSimCases(nullptr);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void frmMain::BrowseCommand() {
    QString filter = QStringLiteral("All files (*.*)|*.*");
    QString folder;
    SettingsKey* key = m_Session.SimulatorsKey();
    // The filter and the last folder are conveniences: if either cannot be read, the dialog still
    // opens, with all files or without a starting folder.
    if (key) {
        try {
            filter = BuildFileFilter(*key, m_Session.SimulatorList());
        } catch (const std::exception&) {
        }
        try {
            folder = key->GetValue(QStringLiteral("OpenFilePath"));
        } catch (const std::exception&) {
        }
    }
    std::optional<QString> chosen;
    // A dialog that throws is treated like a cancelled one, since chosen then stays empty.
    try {
        chosen = Modal().OpenFileName(this, QStringLiteral("Open Results File"), filter, folder,
                                      QString());
    } catch (const std::exception&) {
    }
    if (!chosen || chosen->isEmpty()) return;
    try {
        // Qt writes paths with forward slashes, while FileName parts are cut at QDir::separator()
        // below, so the path is converted first.
        const QString name = QDir::toNativeSeparators(*chosen);
        if (!key) throw Failure(QStringLiteral("The simulator settings could not be opened"));
        // Stored before the name is shown, so a failed write leaves the file name box and its
        // panel unchanged.
        key->SetValue(QStringLiteral("OpenFilePath"), FolderOf(name));
        txtSimFileName->setText(name);
        ShowStatusFileName(name);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Keeps the start of the path and the whole file name. Paths below 48 characters are returned
// unchanged. With a name of 20 characters, the first 44 - 20 = 24 are kept, and 24 + 4 for the
// dots and separator + 20 gives 48. From 35 characters on, the name follows just the first 10, so
// the result grows past 48 with the name.
QString frmMain::ShortenedPath(const QString& path) {
    const QChar sep = QDir::separator();
    const QString fileName = path.mid(path.lastIndexOf(sep) + 1);
    if (path.size() < 48) return path;
    const QString dots = QStringLiteral("...") + sep;
    if (fileName.size() < 35) return path.left(44 - fileName.size()) + dots + fileName;
    return path.left(10) + dots + fileName;
}

void frmMain::ShowStatusFileName(const QString& path) {
    const QString fileName = path.mid(path.lastIndexOf(QDir::separator()) + 1);
    SetStatusFileName(fileName, ShortenedPath(path));
}

void frmMain::OpenCommand() {
    RunOpen(false);
}

void frmMain::PreviewCommand() {
    RunOpen(true);
}

// Has two paths. Without a file name it creates a typed process case and imports nothing; with one
// it runs the import, or its preview, and then brings the lists up to date. The simulation case's
// ID and name are read before the import, because a -1 from that moment is what later tells that
// the case was new. openCompleted is emitted after a finished import or an Open without a file,
// not after a preview or an exception.
void frmMain::RunOpen(bool preview) {
    try {
        SyncChosenCases();
        const qint32 simCaseId = SimCaseID();
        const QString simCaseName = SimCaseName();
        SimCasePtr simCase;
        // simCase stays null when the session has no case set or the name is not in it; the ID and
        // name are passed to the import beside it.
        if (SimCaseSet* cases = m_Session.SimCases()) {
            if (const SimCasePtr* found = cases->Find(simCaseName)) simCase = *found;
        }
        const QString fileName = txtSimFileName->text();
        const QString typed = cmbImportCase->currentText();
        // An ID of -1 means that the text matches no listed case, so the name stands for one to be
        // created.
        const bool typedCase = ImportCaseID() == -1;
        // Without an import the typed process case is made at once; with one
        // it is made inside the import's unit of work.
        if (typedCase && fileName.isEmpty()) {
            const qint32 created = DbConnection::AddProcessCase(m_Session, typed);
            AppendComboItem(*cmbImportCase, typed, created);
            cmbImportCase->setCurrentText(typed);
            SyncChosenCases();
            // Without a valid ID the command ends here, and openCompleted is not emitted.
            if (created == -1) return;
        }
        if (!fileName.isEmpty()) {
            const bool diagram = chkGraphics->checkState() != Qt::Unchecked;
            const ImportCases cases{ImportCaseID(), typed, simCase, simCaseId, simCaseName};
            const ImportOutcome outcome = ImportResultsFile(m_Session, fileName, diagram, cases,
                                                            EchoFileDialog(this), preview);
            // A total of 0 hides the progress bar, whatever the outcome was.
            SetProgress(0, 0);
            // After a finished import the typed case is listed with the ID the session now holds.
            // After a stopped one it is listed with -1, and only if the session has no ID for it,
            // so it still counts as not created. Other outcomes add nothing to the list.
            if (typedCase &&
                (outcome == ImportOutcome::Imported ||
                 (outcome == ImportOutcome::Stopped && m_Session.ImportCaseID() == -1))) {
                AppendComboItem(*cmbImportCase, typed,
                                outcome == ImportOutcome::Imported ? m_Session.ImportCaseID() : -1);
                cmbImportCase->setCurrentText(typed);
            }
            // The entry added above may have given the shown text an ID without changing the text,
            // so the session is told again.
            SyncChosenCases();
            // A preview, or an import the workspace kept nothing of, leaves the window open.
            if (outcome != ImportOutcome::Imported) return;
            if (simCaseId == -1) ListCreatedSimCase(simCaseName);
        }
        ReleaseImportState();
        emit openCompleted();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Reached from Exit, Cancel and closeEvent. quit() can itself close the windows and so lead back
// here through closeEvent; the flag turns that second call into nothing. A failed disconnect is
// passed over, so that the results file is still closed and the program ends.
void frmMain::ShutDown() {
    if (m_ShuttingDown) return;
    m_ShuttingDown = true;
    try {
        if (m_Session.IsWorkspaceOpen()) DbConnection::DisconnectWorkspace(m_Session);
    } catch (const std::exception&) {
    }
    SimDataSource::CloseResultsFile(m_Session);
    QApplication::quit();
}

void frmMain::closeEvent(QCloseEvent* event) {
    ShutDown();
    event->accept();
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isMinimized() || isMaximized() || m_MinimumSize.isEmpty()) return;
    // Takes the larger value in each direction: with a minimum of 600 x 300, a size of 500 x 400
    // becomes 600 x 400. The resize below raises this event again, but the size then fits and the
    // recursion stops.
    const QSize wanted = size().expandedTo(m_MinimumSize);
    if (wanted != size()) resize(wanted);
}

// Sets the tool tip just before it can be needed, so a path too long for the box can be read in
// full. The event is then handed on, and the box still handles it itself.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSimFileName &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
        const QString text = txtSimFileName->text();
        txtSimFileName->setToolTip(text.isEmpty() ? kFileBoxTip : text);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::SetStatusFileName(const QString& strFileName, const QString& strToolTip) {
    m_StatusBar->SetPanelText(2, strFileName + QLatin1Char(' '));
    m_StatusBar->SetPanelToolTip(2, strToolTip);
}

void frmMain::SetStatusSimCase(const QString& strSimCaseFolder) {
    m_StatusBar->SetPanelText(3, strSimCaseFolder);
}

qint32 frmMain::SimCaseID() const {
    return ComboIdOfText(*cmbSimCase);
}
QString frmMain::SimCaseName() const {
    return cmbSimCase->currentText();
}

void frmMain::SetStatusImportCase(const QString& strCaseName) {
    m_StatusBar->SetPanelText(4, strCaseName);
}

qint32 frmMain::ImportCaseID() const {
    return ComboIdOfText(*cmbImportCase);
}
QString frmMain::ImportCaseName() const {
    return cmbImportCase->currentText();
}

void frmMain::SetStatusWorkspace(const QString& strWorkspaceName) {
    if (strWorkspaceName.isEmpty()) {
        m_StatusBar->SetPanelText(5, QStringLiteral("Server: "));
        m_StatusBar->SetPanelToolTip(5, QStringLiteral("Workspace name"));
    } else {
        m_StatusBar->SetPanelText(5,
                                  QStringLiteral("Server: ") + strWorkspaceName + QLatin1Char(' '));
        m_StatusBar->SetPanelToolTip(5, strWorkspaceName);
    }
}

// Reads the panel back, so the answer includes the label: for a workspace named Demo it is
// "Server: Demo " with the trailing space.
QString frmMain::WorkspaceName() const {
    return m_StatusBar->PanelText(5);
}

void frmMain::SetStatusMessage(const QString& strText) {
    m_StatusBar->SetPanelText(1, strText);
    emit statusMessageChanged(strText);
    KeepStatusBarMoving();
}

// Scales to thousandths, because the totals are 64-bit and the bar takes int: 250 of 2000 becomes
// 125. A done value above the total is cut to the total and shows 1000. The test for a total of
// zero or less hides the bar and also keeps the division from dividing by zero.
void frmMain::SetProgress(qint64 done, qint64 total) {
    if (total <= 0) {
        m_Progress->setVisible(false);
        m_Progress->reset();
        return;
    }
    m_Progress->setRange(0, 1000);
    m_Progress->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
    m_Progress->setVisible(true);
    KeepStatusBarMoving();
}

void frmMain::KeepStatusBarMoving() {
    // An import holds the user-interface thread; painting the status bar
    // now and then keeps it moving without letting any command start.
    if (m_PaintClock.isValid() && m_PaintClock.elapsed() < 100) return;
    m_PaintClock.start();
    // repaint() paints immediately, whereas update() would queue an event that has to wait until
    // the import returns to the event loop.
    if (m_StatusBar->isVisible()) m_StatusBar->repaint();
}

// Created at first use and reused afterwards; as a child of the window, the dialog is destroyed
// with it.
frmReport& frmMain::ReportDialog() {
    if (!m_Report) m_Report = new frmReport(this);
    return *m_Report;
}

void frmMain::ShowReport(const ImportReport& report) {
    frmReport& dialog = ReportDialog();
    dialog.SetReportFile(report.ResultsFile);
    dialog.SetReportDirectory(report.ReportFolder);
    // One dialog serves the whole program run; each caller sets its own title.
    dialog.setWindowTitle(QStringLiteral("Report"));
    // A preview is shown even when there are no changes, with an empty set in their place. An
    // ordinary report opens only if LoadXMLErrors answers true.
    if (report.Preview) {
        dialog.setWindowTitle(QStringLiteral("Preview"));
        dialog.LoadPreview(
            ImportPreview::Groups(report.Changes.value_or(WorkspaceChanges{}),
                                  ImportPreview::RefusedValues(report.ErrorXml.ToString())));
        Modal().Exec(dialog);
        return;
    }
    if (dialog.LoadXMLErrors(report.ErrorXml.ToString(), report.NewSimCase)) Modal().Exec(dialog);
}

// The path should use native separators, because the status panel takes the file name from behind
// the last QDir::separator().
void frmMain::SetSimulationFileName(const QString& path) {
    txtSimFileName->setText(path);
    ShowStatusFileName(path);
}

bool frmMain::DiagramOptionOffered() const {
    return chkGraphics->isEnabled();
}

// Ignored while no diagram is offered, so that a disabled box cannot end up ticked and be read as
// a wish by RunOpen.
void frmMain::SetDiagramOption(bool on) {
    if (chkGraphics->isEnabled()) chkGraphics->setChecked(on);
}

// Names that are not listed are accepted as typed ones. The explicit sync covers a text that was
// already shown, for which no change signal comes.
void frmMain::SetCaseTexts(const QString& simCaseName, const QString& processCaseName) {
    cmbSimCase->setCurrentText(simCaseName);
    cmbImportCase->setCurrentText(processCaseName);
    SyncChosenCases();
}

bool frmMain::OpenEchoFile() {
    return m_Session.OpenEchoFile(EchoFileDialog(this));
}
