/*
 * Edits the settings of one simulator at a time as name and value rows in a grid, with two
 * switches below it. Init loads the settings and fills the list, which in turn shows the first
 * simulator. Choosing another one first hands the grid's rows to m_Settings under the old name and
 * then shows the new rows; OK hands over the current rows and the switches. A single line edit,
 * Text1, floats over the grid as its cell editor, and m_EditRow holds the row it edits, or -1.
 * Both ways out, OK and reject, close m_Settings.
 */
#include "app/frmRegEditor.h"

#include "app/CharSetUtils.h"
#include "app/Reporter.h"
#include "app/SimulatorRegistry.h"
#include "ui/ModalUi.h"
#include "ui/ProgramFont.h"
#include "ui/Twips.h"
#include "ui/TwoColumnGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

constexpr int kGridWidthTwips = 4620;
// A file-type row offers the file chooser instead of the edit box.
constexpr int kFileRowTag = 1;

// The whole name must match: "Units" gets the file chooser, while "UnitsFile" would be edited as
// text.
bool IsFileValueName(const QString& name) {
    return name == QLatin1String("Units") || name == QLatin1String("Properties") ||
           name == QLatin1String("Config") || name == QLatin1String("Schema");
}

// A value the suite reads as a server name is protected; the store reads
// value names without regard to case, so the protection does too.
bool IsServerValueName(const QString& name) {
    return name.contains(QLatin1String("Server"), Qt::CaseInsensitive);
}

}  // namespace

// The grey is a lock as well as a look: BeginCellEdit refuses a value cell with exactly this
// background. Painting a row in it for another reason would make its value uneditable.
QColor frmRegEditor::ReadOnlyColor() {
    return QColor(192, 192, 192);
}

frmRegEditor::frmRegEditor(Reporter& reporter, QWidget* parent,
                           SimulatorSettingsEditor::KeyOpener open)
    : QDialog(parent), m_Reporter(reporter), m_Settings(std::move(open)) {
    setObjectName(QStringLiteral("frmRegEditor"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(ProgramFont());
    BuildControls();
    ApplyFontCharset(*this);
}

void frmRegEditor::BuildControls() {
    setFixedSize(TwipsToPixels(5160), TwipsToPixels(4245));

    Frame1 = new QGroupBox(QStringLiteral("Settings"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    PlaceTwips(*Frame1, 120, 120, 4915, 2585);
    Label1 = new QLabel(QStringLiteral("Simulator:"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceTwips(*Label1, 180, 300, 1185, 195);

    cmbKeyNames = new QComboBox(this);
    cmbKeyNames->setObjectName(QStringLiteral("cmbKeyNames"));
    cmbKeyNames->setEditable(false);
    PlaceTwips(*cmbKeyNames, 1170, 360, 3720, 315);

    Flex1 = new TwoColumnGrid(this);
    Flex1->setObjectName(QStringLiteral("Flex1"));
    PlaceTwips(*Flex1, 270, 780, kGridWidthTwips, 1755);
    Flex1->SetHeaders(QStringLiteral("Name"), QStringLiteral("Value"), ReadOnlyColor());

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    PlaceTwips(*Text1, 3600, 2040, 525, 285);
    Text1->hide();
    // The filter sees the editor's keys before the editor does, which lets Enter, Escape and the
    // arrows act on the grid.
    Text1->installEventFilter(this);

    Frame2 = new QGroupBox(QStringLiteral("Report"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    PlaceTwips(*Frame2, 120, 2760, 4935, 885);
    chkReport = new QCheckBox(QStringLiteral("&Show results dialog after transfer"), this);
    chkReport->setObjectName(QStringLiteral("chkReport"));
    PlaceTwips(*chkReport, 270, 3030, 3015, 255);
    chkEcho = new QCheckBox(QStringLiteral("&Echo results to a file"), this);
    chkEcho->setObjectName(QStringLiteral("chkEcho"));
    PlaceTwips(*chkEcho, 270, 3285, 1815, 255);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    PlaceTwips(*cmdOK, 1200, 3720, 1215, 375);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceTwips(*cmdCancel, 2760, 3720, 1215, 375);
    // Neither button is a default: Enter belongs to the grid and its editor.
    cmdOK->setAutoDefault(false);
    cmdCancel->setAutoDefault(false);

    for (QWidget* w : std::initializer_list<QWidget*>{cmbKeyNames, Flex1, chkReport, chkEcho})
        w->raise();
    // Raised last, so that the editor lies above the grid it covers.
    Text1->raise();
    setTabOrder(cmbKeyNames, Flex1);
    setTabOrder(Flex1, chkReport);
    setTabOrder(chkReport, chkEcho);
    setTabOrder(chkEcho, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmbKeyNames, &QComboBox::currentIndexChanged, this, &frmRegEditor::SimulatorChosen);
    connect(Flex1, &TwoColumnGrid::keyTyped, this, &frmRegEditor::GridKeyTyped);
    connect(Flex1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { GridDoubleClicked(row); });
    // Returning to the grid and moving to another cell both commit an open edit. When both happen,
    // the second call finds Text1 hidden and does nothing.
    connect(Flex1, &TwoColumnGrid::focusEntered, this, &frmRegEditor::EndCellEdit);
    connect(Flex1, &QTableWidget::currentCellChanged, this, &frmRegEditor::EndCellEdit);
    // The value column narrows when the scroll bar appears: the rows follow.
    connect(Flex1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column != 1) return;
        for (int r = 0; r < Flex1->rowCount(); ++r) FitRowHeight(r);
    });
    // The clicked signal comes from the user and not from setChecked, so a loaded value is kept
    // until its box is clicked: a switch of -1 shows as ticked and is still saved as -1.
    connect(chkEcho, &QCheckBox::clicked, this, [this](bool on) { m_Echo = on ? 1 : 0; });
    connect(chkReport, &QCheckBox::clicked, this, [this](bool on) { m_Report = on ? 1 : 0; });
    connect(cmdOK, &QPushButton::clicked, this, &frmRegEditor::OK);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRegEditor::Cancel);
}

// When loading fails, the list and the boxes are left as they were and false is returned.
bool frmRegEditor::Init(int nEcho, int nReport) {
    m_Echo = nEcho;
    m_Report = nReport;
    if (!m_Settings.LoadSettings(m_Reporter, m_Echo, m_Report)) return false;
    FillSimulatorList();
    chkEcho->setChecked(m_Echo != 0);
    chkReport->setChecked(m_Report != 0);
    return true;
}

void frmRegEditor::FillSimulatorList() {
    {
        // Adding items to an empty combo box makes Qt select the first one. With signals blocked
        // and the index put back to -1, the later move to 0 is a real change that reaches
        // SimulatorChosen once. Without the reset the index would already be 0 and no values would
        // be shown.
        const QSignalBlocker quiet(cmbKeyNames);
        cmbKeyNames->clear();
        cmbKeyNames->addItems(m_Settings.MachineSimulators());
        cmbKeyNames->setCurrentIndex(-1);
    }
    if (cmbKeyNames->count() > 0) cmbKeyNames->setCurrentIndex(0);
}

void frmRegEditor::SimulatorChosen(int index) {
    if (index < 0) return;
    const QString name = cmbKeyNames->itemText(index);
    if (name == m_CurrentSimulator) return;
    // Must run while the grid and m_CurrentSimulator both still belong to the simulator being
    // left; otherwise its rows would be saved under the new name.
    SaveCurrentSimulator();
    m_CurrentSimulator = name;
    ShowSimulatorValues(name);
}

// An edit still open is dropped here, not committed. On a change of simulator,
// SaveCurrentSimulator has already written it to its cell.
void frmRegEditor::InitGrid() {
    Text1->hide();
    m_EditRow = -1;
    const QSignalBlocker quiet(Flex1);
    Flex1->setRowCount(0);
    const int nameWidth = PixelsToTwips(Flex1->TextWidth(QStringLiteral("Name"))) + 150;
    // The value column takes the rest.
    Flex1->setColumnWidth(0, TwipsToPixels(nameWidth));
}

void frmRegEditor::ShowSimulatorValues(const QString& name) {
    InitGrid();
    int widest = 0;
    int row = 0;
    for (const SettingsValue& value : m_Settings.SimulatorValues(name)) {
        const int width = PixelsToTwips(Flex1->TextWidth(value.ValueName));
        // The name column only grows: names 900, 600 and 1200 twips wide ask for 1050, nothing and
        // 1350, and a column already wide enough is left alone.
        if (width > widest) {
            widest = width;
            if (Flex1->columnWidth(0) < TwipsToPixels(width + 150))
                Flex1->setColumnWidth(0, TwipsToPixels(width + 150));
        }
        AddValueRow(value.ValueName, value.Value, row++);
    }
    // Row heights follow the final column widths.
    for (int r = 0; r < Flex1->rowCount(); ++r) FitRowHeight(r);
    if (Flex1->rowCount() > 0) Flex1->setCurrentCell(0, 1);
}

void frmRegEditor::AddValueRow(const QString& name, const QString& value, int row) {
    // Both cells are set directly: a value may hold any character.
    Flex1->InsertTextRow(row, name, value);
    if (IsServerValueName(name)) Flex1->SetRowBackground(row, ReadOnlyColor());
    // The tag decides whether a key or a double click opens the file chooser or the text editor.
    Flex1->SetRowTag(row, IsFileValueName(name) ? kFileRowTag : 0);
    FitRowHeight(row);
}

void frmRegEditor::FitRowHeight(int row) {
    if (row < 0 || row >= Flex1->rowCount()) return;
    const double ratio = static_cast<double>(Flex1->TextWidth(Flex1->CellText(row, 1))) /
                         Flex1->TextWidthOfColumn(1);
    // nearbyint rounds halves to even.
    const int lines = ratio < 1 ? 1 : static_cast<int>(std::nearbyint(ratio)) + 1;
    Flex1->setRowHeight(row, lines * Flex1->MinimumRowHeight());
}

void frmRegEditor::GridKeyTyped(int code) {
    // Code 27 is Escape, which must not start an edit.
    if (code == 27 || Flex1->currentRow() < 0) return;
    if (Flex1->RowTag(Flex1->currentRow()) == kFileRowTag)
        ChooseFileValue();
    else
        BeginCellEdit(code);
}

void frmRegEditor::GridDoubleClicked(int row) {
    if (row < 0) return;
    // Both editors work on the current row, so the clicked row has to become current first.
    if (Flex1->currentRow() != row) Flex1->setCurrentCell(row, 1);
    if (Flex1->RowTag(row) == kFileRowTag)
        ChooseFileValue();
    else
        BeginCellEdit(32);
}

// A code above 32 starts a new value with that character, so 65 replaces the text with "A". Codes
// 0 to 32, such as the space that a double click passes, open the existing text with the cursor at
// its start.
void frmRegEditor::BeginCellEdit(int code) {
    const int row = Flex1->currentRow();
    if (row < 0 || Flex1->CellBackground(row, 1) == ReadOnlyColor()) return;
    Text1->setFont(Flex1->font());
    if (code > 32 || code < 0) {
        Text1->setText(QString(QChar(code)));
        Text1->setCursorPosition(Text1->text().size());
    } else {
        Text1->setText(Flex1->CellText(row, 1));
        Text1->setCursorPosition(0);
    }
    const QRect cell = Flex1->CellRectIn(*this, row, 1);
    // Never over the grid's scroll bar or border.
    const QRect inside(Flex1->viewport()->mapTo(this, QPoint(0, 0)), Flex1->viewport()->size());
    Text1->setGeometry(cell.intersected(inside));
    // Remembered because EndCellEdit may run from currentCellChanged, when the grid's current row
    // is already another one.
    m_EditRow = row;
    Text1->show();
    Text1->raise();
    Text1->setFocus();
}

void frmRegEditor::EndCellEdit() {
    // Asks whether the editor is shown within the dialog, so the test also holds while the dialog
    // itself is hidden.
    if (!Text1->isVisibleTo(this)) return;
    const int row = m_EditRow;
    // The editor is hidden and the row cleared before the cell is written. If hiding moves the
    // focus into the grid and calls this method again, that call returns at the first test.
    Text1->hide();
    m_EditRow = -1;
    if (row < 0 || row >= Flex1->rowCount()) return;
    Flex1->SetCellText(row, 1, Text1->text());
    FitRowHeight(row);
    FitRowHeight(Flex1->currentRow());
}

void frmRegEditor::ChooseFileValue() {
    const int row = Flex1->currentRow();
    if (row < 0) return;
    try {
        const QString text = Flex1->CellText(row, 1);
        QString folder;
        QString fileName;
        // The chooser starts at the present value only if that is an existing file. The name is
        // cut off by the folder's length, so FolderOf must return a leading part of the text.
        if (!text.isEmpty() && QFileInfo(text).isFile()) {
            folder = FolderOf(text);
            fileName = text.mid(folder.size());
        }
        // Any file: this platform's pattern for every name is "*".
        const auto chosen =
            Modal().OpenFileName(this, QStringLiteral("Select file"),
                                 QStringLiteral("All files (*)|*"), folder, fileName);
        if (chosen && !chosen->isEmpty()) {
            Flex1->SetCellText(row, 1, QDir::toNativeSeparators(*chosen));
            FitRowHeight(row);
        }
    } catch (const std::exception&) {
    }
}

std::vector<SettingsGridRow> frmRegEditor::GridRows() const {
    std::vector<SettingsGridRow> rows;
    for (int row = 0; row < Flex1->rowCount(); ++row)
        rows.push_back({Flex1->CellText(row, 0), Flex1->CellText(row, 1)});
    return rows;
}

void frmRegEditor::SaveCurrentSimulator() {
    // An edit still open belongs to the simulator being left.
    EndCellEdit();
    m_Settings.SaveSimulator(m_CurrentSimulator, GridRows());
}

// The saves come before CloseDialog, which closes the settings they write through.
void frmRegEditor::OK() {
    SaveCurrentSimulator();
    m_Settings.SaveSwitches(m_Echo, m_Report);
    CloseDialog();
    accept();
}

void frmRegEditor::Cancel() {
    reject();
}

// Escape outside the cell editor and the window's close button arrive here too, through QDialog.
// Hiding the editor first discards its text, since EndCellEdit ignores a hidden editor.
void frmRegEditor::reject() {
    Text1->hide();
    m_EditRow = -1;
    CloseDialog();
    QDialog::reject();
}

void frmRegEditor::CloseDialog() {
    m_Settings.Close();
}

bool frmRegEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Text1 || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    switch (key) {
        case Qt::Key_Escape:
            // Hidden before the grid takes the focus: focusEntered runs EndCellEdit, which would
            // otherwise commit the text that Escape is meant to drop.
            Text1->hide();
            m_EditRow = -1;
            Flex1->setFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Flex1->setFocus();
            // The focus change has normally committed the edit already; this call covers the case
            // where the grid had no focus change to report.
            EndCellEdit();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            Flex1->setFocus();
            EndCellEdit();
            QCoreApplication::processEvents();
            // Read after the commit and the pending events, so the step starts from the grid's
            // latest row. At either end the row stays: with 3 rows, Down on row 2 fails the test 3
            // < 3.
            const int row = Flex1->currentRow();
            if (key == Qt::Key_Down && row + 1 < Flex1->rowCount())
                Flex1->setCurrentCell(row + 1, 1);
            if (key == Qt::Key_Up && row > 0) Flex1->setCurrentCell(row - 1, 1);
            return true;
        }
        default:
            return QDialog::eventFilter(watched, event);
    }
}
