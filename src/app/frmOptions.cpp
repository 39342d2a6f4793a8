/*
 * Turns five check boxes into one integer of option bits and back. Init takes the integer and
 * ticks the boxes; OK adds up the bits of the ticked boxes, keeps the stored form in m_Flags,
 * tries to write the flags through the key that m_Open opens, and then emits optionsChosen. In
 * between, the boxes alone hold the user's choice: m_Flags does not follow the clicks, so Flags()
 * gives the value from Init until OK runs. Cancel goes straight to reject, which neither stores
 * nor emits.
 */
#include "app/frmOptions.h"

#include "app/CharSetUtils.h"
#include "app/EquipmentFlags.h"
#include "app/Reporter.h"
#include "app/SimulatorRegistry.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "ui/ProgramFont.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// A box starts ticked, so without a call to Init the dialog shows every option on while m_Flags is
// still 0.
QCheckBox* NewCheckBox(const QString& caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    return box;
}

QLabel* NewIcon(QStyle::StandardPixmap which, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    const int size = TwipsToPixels(240);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(size, size));
    return label;
}

}  // namespace

// An empty opener is replaced by OpenSimulatorsKey, so OK can call m_Open without testing it
// first.
frmOptions::frmOptions(Reporter& reporter, QWidget* parent, SimulatorSettingsEditor::KeyOpener open)
    : QDialog(parent),
      m_Reporter(reporter),
      m_Open(open ? std::move(open) : SimulatorSettingsEditor::KeyOpener(&OpenSimulatorsKey)) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The font comes before the controls, because BuildControls compares the boxes' size hints
    // with their drawn widths and the hints depend on the font.
    setFont(ProgramFont());
    BuildControls();
    ApplyFontCharset(*this);
}

// Positions count from each control's own parent. Frame1 starts at 120, 120, so chkPS at 540
// inside it lies on the same line as chkOPs, a child of the dialog, at 660.
void frmOptions::BuildControls() {
    setFixedSize(TwipsToPixels(4950), TwipsToPixels(3285));

    Frame1 = new QGroupBox(QStringLiteral("Transfer"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    PlaceTwips(*Frame1, 120, 120, 4695, 1005);
    Picture1 = NewIcon(QStyle::SP_MessageBoxInformation, "Picture1", Frame1);
    PlaceTwips(*Picture1, 240, 300, 240, 240);
    Label1 = new QLabel(QStringLiteral("Specify the results to transfer"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceTwips(*Label1, 720, 300, 3615, 255);
    chkPS = NewCheckBox(QStringLiteral("&Piping Systems"), "chkPS", Frame1);
    PlaceTwips(*chkPS, 720, 540, 1455, 375);
    chkMPs = NewCheckBox(QStringLiteral("&Material Ports"), "chkMPs", Frame1);
    PlaceTwips(*chkMPs, 3240, 540, 1335, 375);
    chkOPs = NewCheckBox(QStringLiteral("&Unit Ops"), "chkOPs", this);
    PlaceTwips(*chkOPs, 2310, 660, 975, 375);

    Frame2 = new QGroupBox(QStringLiteral("Results"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    PlaceTwips(*Frame2, 120, 1200, 4695, 1440);
    Label2 = new QLabel(
        QStringLiteral("Delete any simulation objects that are not mapped to equipment items"),
        Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceTwips(*Label2, 720, 300, 3855, 495);
    Picture2 = NewIcon(QStyle::SP_MessageBoxWarning, "Picture2", this);
    PlaceTwips(*Picture2, 360, 1500, 240, 240);
    chkDeleteUO =
        NewCheckBox(QStringLiteral("&Delete unmapped simulation objects"), "chkDeleteUO", this);
    PlaceTwips(*chkDeleteUO, 840, 1980, 2895, 315);
    chkReport = NewCheckBox(QStringLiteral("&Show report dialog"), "chkReport", this);
    PlaceTwips(*chkReport, 840, 2310, 2895, 195);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    PlaceTwips(*cmdOK, 1080, 2760, 1215, 375);
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    PlaceTwips(*cmdCancel, 2640, 2760, 1215, 375);

    // A caption wider in this font than its box was drawn for widens the box.
    for (QCheckBox* box : {chkPS, chkMPs, chkOPs, chkDeleteUO, chkReport})
        if (box->sizeHint().width() > box->width())
            box->resize(box->sizeHint().width(), box->height());

    // The dialog's own boxes lie over the frames' areas.
    for (QWidget* w : std::initializer_list<QWidget*>{chkOPs, Picture2, chkDeleteUO, chkReport})
        w->raise();
    // The order follows the row on the screen, with chkOPs between chkPS and chkMPs, and not the
    // order of creation.
    setTabOrder(chkPS, chkOPs);
    setTabOrder(chkOPs, chkMPs);
    setTabOrder(chkMPs, chkDeleteUO);
    setTabOrder(chkDeleteUO, chkReport);
    setTabOrder(chkReport, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::OK);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::reject);
}

void frmOptions::Init(int nFlags) {
    m_Flags = nFlags;
    ShowFlags();
}

void frmOptions::ShowFlags() {
    chkPS->setChecked(m_Flags & kTransferStreamsBit);
    chkOPs->setChecked(m_Flags & kTransferUnitOpsBit);
    chkMPs->setChecked(m_Flags & kTransferPortsBit);
    chkDeleteUO->setChecked(m_Flags & kDeleteUnmappedBit);
    chkReport->setChecked(m_Flags & kShowReportBit);
}

// The sum starts from 0 and not from m_Flags, so a bit that has no box here does not survive OK.
void frmOptions::OK() {
    int flags = 0;
    if (chkPS->isChecked()) flags += kTransferStreamsBit;
    if (chkOPs->isChecked()) flags += kTransferUnitOpsBit;
    if (chkMPs->isChecked()) flags += kTransferPortsBit;
    if (chkDeleteUO->isChecked()) flags += kDeleteUnmappedBit;
    if (chkReport->isChecked()) flags += kShowReportBit;
    m_Flags = StoredEquipmentFlags(flags);
    try {
        // The key is opened inside the try, so a failure to open it is reported in the same way as
        // a failure to write.
        StoreEquipmentFlags(*m_Open(), flags);
    } catch (const Failure& failure) {
        // The options still apply to this run; the user learns they were not kept.
        m_Reporter.ShowFailure(failure.Description());
    } catch (const std::exception& failure) {
        m_Reporter.ShowFailure(QString::fromUtf8(failure.what()));
    }
    // Emitted after a failed write too, and before accept, so a directly connected receiver has
    // the new flags before the dialog closes.
    emit optionsChosen(m_Flags);
    accept();
}
