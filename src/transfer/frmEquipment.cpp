/*
 * Shows equipment items in a sortable three-column list, lets the user tick, rename and classify
 * them, and turns them into created collections on OK. The dialog owns m_Items; the list model
 * works on that vector by reference, and a sort proxy sits between model and view, so view rows
 * must be mapped before they index m_Items. The delegate opens the cell editors, reports them
 * through EditorOpened and hands a chosen class to ApplyClassToSelection. OnOk commits the open
 * editor before AcceptItems reads the items. Positions are kept in twips and recomputed by Layout
 * on resize.
 */
#include "transfer/frmEquipment.h"

#include "app/CharSetUtils.h"
#include "app/Reporter.h"
#include "mapping/MapperModel.h"
#include "ui/ProgramFont.h"
#include "ui/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cmath>

namespace {

// Layout in twips.
constexpr int kWidth = 6495, kHeight = 5280;
constexpr int kListLeft = 120, kListTop = 120, kListWidth = 6255, kListHeight = 4575;
constexpr int kToggleLeft = 120, kToggleTop = 4830, kToggleWidth = 2655, kToggleHeight = 315;
// Cancel ends at 5160 + 1215 = 6375, the same right edge as the list at 120 + 6255.
constexpr int kOkLeft = 3720, kCancelLeft = 5160, kButtonTop = 4800, kButtonWidth = 1215,
              kButtonHeight = 375;
// The sum is 6200, which leaves 55 of the list's 6255 twips free.
constexpr int kColumnTwips[] = {2450, 1300, 2450};

// The order must match kColumnTwips and the headings in headerData, which are indexed by these
// values.
enum Column { kSourceName = 0, kTargetName = 1, kEquipmentClass = 2 };

// The class drop-down: a choice counts only once its list was dropped down.
class ClassCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        ListDropped = true;
        QComboBox::showPopup();
    }
    // ListDropped stays set for the life of the editor, while Chosen marks one choice that
    // setModelData has yet to write.
    bool ListDropped = false;
    bool Chosen = false;
};

// Opens its editor flat over the cell and tells the dialog which is open.
class EquipmentDelegate : public QStyledItemDelegate {
public:
    explicit EquipmentDelegate(frmEquipment& dialog)
        : QStyledItemDelegate(&dialog), m_Dialog(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        if (index.column() == kTargetName) {
            auto* edit = new QLineEdit(parent);
            edit->setObjectName(QStringLiteral("txtEdit"));
            edit->setFrame(true);
            editor = edit;
        } else if (index.column() == kEquipmentClass) {
            auto* combo = new ClassCombo(parent);
            combo->setObjectName(QStringLiteral("cmbEdit"));
            combo->setFrame(false);
            // The model answers Qt::UserRole with the offered classes whatever the column, so the
            // cell's own index will do.
            combo->addItems(index.data(Qt::UserRole).toStringList());
            // createEditor is const but emitting commitData needs a non-const delegate.
            auto* self = const_cast<EquipmentDelegate*>(this);
            // activated fires for user choices only, not when setEditorData loads the text. With
            // combo as the context object the connection ends when the editor is destroyed.
            connect(combo, &QComboBox::activated, combo, [self, combo] {
                if (!combo->ListDropped) return;
                combo->Chosen = true;
                emit self->commitData(combo);
            });
            editor = combo;
        } else {
            return QStyledItemDelegate::createEditor(parent, option, index);
        }
        // The dialog needs the pointer to commit or close the editor on scrolling, resizing and
        // OK.
        m_Dialog.EditorOpened(editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = dynamic_cast<ClassCombo*>(editor)) {
            const bool dropped = combo->ListDropped;
            // Selects the entry with the cell's text; a text that is not offered leaves the
            // current entry as it was.
            combo->setCurrentText(index.data().toString());
            combo->ListDropped = dropped;
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(index.data().toString());
            edit->selectAll();
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* combo = dynamic_cast<ClassCombo*>(editor)) {
            // Choices made before the list was dropped down change nothing.
            if (!combo->Chosen) return;
            // Cleared so that a later commit of the same editor, such as the one from SetText,
            // does not apply the choice a second time.
            combo->Chosen = false;
            // The index comes from the sort proxy, so its row() is the sorted position.
            // Qt::UserRole + 1 yields the row in m_Items instead.
            const int row = index.data(Qt::UserRole + 1).toInt();
            m_Dialog.ApplyClassToSelection(row, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

private:
    frmEquipment& m_Dialog;
};

}  // namespace

// Keeps only a reference: the vector must outlive the model, and Reset must follow when its
// contents are replaced.
EquipmentListModel::EquipmentListModel(std::vector<EquipmentItem>& items, QObject* parent)
    : QAbstractTableModel(parent), m_Items(items) {}

int EquipmentListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : static_cast<int>(m_Items.size());
}

int EquipmentListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant EquipmentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const EquipmentItem& item = m_Items[static_cast<size_t>(index.row())];
    if (role == Qt::UserRole) return item.OfferedClasses;
    if (role == Qt::UserRole + 1) return index.row();
    if (role == Qt::CheckStateRole && index.column() == kSourceName)
        return item.Ticked ? Qt::Checked : Qt::Unchecked;
    // Display and edit roles share the texts below, so the editors start with what the cell shows
    // and the proxy sorts by it.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
        case kSourceName:
            return item.Text;
        case kTargetName:
            return item.TargetName;
        default:
            return item.EquipmentClass;
    }
}

bool EquipmentListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount()) return false;
    EquipmentItem& item = m_Items[static_cast<size_t>(index.row())];
    if (role == Qt::CheckStateRole && index.column() == kSourceName) {
        // Only Qt::Checked ticks the item; a partial check state counts as unticked.
        item.Ticked = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole && index.column() == kTargetName) {
        // An emptied name keeps the one the cell had.
        const QString text = value.toString().trimmed();
        // Blanks at the ends are cut first, so a name of spaces only is refused too. Returning
        // here also skips dataChanged.
        if (text.isEmpty()) return false;
        item.TargetName = text;
    } else if (role == Qt::EditRole && index.column() == kEquipmentClass) {
        item.EquipmentClass = value.toString();
    } else {
        return false;
    }
    // The proxy and the view learn of the change only through this signal; the proxy may move the
    // row when the sorted column changed.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags EquipmentListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kSourceName) flags |= Qt::ItemIsUserCheckable;
    if (index.column() == kTargetName) flags |= Qt::ItemIsEditable;
    // Nothing to choose from one class or none.
    if (index.column() == kEquipmentClass &&
        m_Items[static_cast<size_t>(index.row())].OfferedClasses.size() > 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant EquipmentListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kHeadings[] = {"Source Name", "Target Name", "Equipment Class"};
    return section >= 0 && section < 3 ? QString::fromLatin1(kHeadings[section]) : QVariant();
}

void EquipmentListModel::Reset() {
    // The pair makes the proxy and the view drop their old indexes and read the rows anew after
    // Populate has replaced the vector.
    beginResetModel();
    endResetModel();
}

// m_Model takes a reference to m_Items, which is declared before it in the class and so is built
// first and destroyed last.
frmEquipment::frmEquipment(MapperModel& mapper, QWidget* parent)
    : QDialog(parent), m_Mapper(mapper), m_Model(m_Items) {
    setObjectName(QStringLiteral("frmEquipment"));
    setWindowTitle(QStringLiteral("Equipment"));
    setFont(ProgramFont());
    setModal(true);

    // Sorting happens in the proxy, so m_Items keeps its own order however the user sorts the
    // list.
    m_Sorted = new QSortFilterProxyModel(this);
    m_Sorted->setSourceModel(&m_Model);
    lvwObjects = new QTreeView(this);
    lvwObjects->setObjectName(QStringLiteral("lvwObjects"));
    lvwObjects->setRootIsDecorated(false);
    lvwObjects->setUniformRowHeights(true);
    lvwObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwObjects->setEditTriggers(QAbstractItemView::EditKeyPressed);
    lvwObjects->setModel(m_Sorted);
    lvwObjects->setSortingEnabled(true);
    lvwObjects->header()->setStretchLastSection(false);
    auto* delegate = new EquipmentDelegate(*this);
    lvwObjects->setItemDelegate(delegate);
    // The signal comes from SetText and Layout as well as from the delegate itself. The comparison
    // keeps a late close of an earlier editor from clearing a newer one.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* editor) {
        if (editor == m_OpenEditor) m_OpenEditor = nullptr;
    });
    for (int c = 0; c < 3; ++c) {
        // The twip widths are kept beside the pixel widths so that Layout adds to unrounded
        // values.
        m_ColumnTwips[c] = kColumnTwips[c];
        lvwObjects->setColumnWidth(c, TwipsToPixels(kColumnTwips[c]));
    }
    // A click on a Target Name or Equipment Class cell opens its editor.
    connect(lvwObjects, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == kTargetName || index.column() == kEquipmentClass)
            lvwObjects->edit(index);
    });
    // Scrolling commits and hides an open editor first.
    for (QScrollBar* bar : {lvwObjects->verticalScrollBar(), lvwObjects->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { SetText(); });

    chkToggle = new QCheckBox(QStringLiteral("Toggle selected items"), this);
    chkToggle->setObjectName(QStringLiteral("chkToggle"));
    chkToggle->setChecked(true);
    // clicked reports user clicks only, so setting the box from code does not touch the rows.
    connect(chkToggle, &QCheckBox::clicked, this, &frmEquipment::OnToggle);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &frmEquipment::OnOk);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Drops the result of an earlier OK, so that Accepted() is false after Cancel.
        m_Created.reset();
        reject();
    });

    PlaceTwips(*lvwObjects, kListLeft, kListTop, kListWidth, kListHeight);
    PlaceTwips(*chkToggle, kToggleLeft, kToggleTop, kToggleWidth, kToggleHeight);
    PlaceTwips(*btnOK, kOkLeft, kButtonTop, kButtonWidth, kButtonHeight);
    PlaceTwips(*btnCancel, kCancelLeft, kButtonTop, kButtonWidth, kButtonHeight);
    m_MinWidth = kWidth;
    m_MinHeight = kHeight;
    // The margins tie each control to the right and bottom edges: 6495 - 6255 = 240 beside the
    // list, 5280 - 4575 = 705 above and below it, and 6495 - 3720 = 2775 from the left of OK to
    // the right edge.
    m_ListWidthMargin = kWidth - kListWidth;
    m_ListHeightMargin = kHeight - kListHeight;
    m_ToggleBottom = kHeight - kToggleTop;
    m_OkBottom = kHeight - kButtonTop;
    m_OkRight = kWidth - kOkLeft;
    m_CancelRight = kWidth - kCancelLeft;
    m_LastListWidth = kListWidth;
    setMinimumSize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
    resize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
    ApplyFontCharset(*this);
    // Set last because Layout needs the margins above; until then resizeEvent leaves the controls
    // alone.
    m_Loaded = true;
}

void frmEquipment::Populate(const MapList& lstStream, const MapList& lstBlock) {
    // The leading :: picks the free function; the plain name would find this member. AcceptItems
    // later gets the same m_ClassLookup.
    m_Items = ::Populate(m_Mapper, lstStream, lstBlock, m_ClassLookup);
    m_Model.Reset();
}

const CreatedCollection* frmEquipment::CreatedItems(const QString& strUsage) const {
    return m_Created ? m_Created->CreatedItems(strUsage) : nullptr;
}

QModelIndex frmEquipment::ViewIndex(int row, int column) const {
    // If item 0 sorts into third place, ViewIndex(0, c) has row 2.
    return m_Sorted->mapFromSource(m_Model.index(row, column));
}

QWidget* frmEquipment::OpenEditor() const {
    // The QPointer turns null when the widget is destroyed, so a dead editor is not returned.
    return m_OpenEditor.data();
}

void frmEquipment::SetText() {
    QWidget* editor = OpenEditor();
    if (!editor) return;
    QAbstractItemDelegate* delegate = lvwObjects->itemDelegate();
    // Commit must come before close, since closing makes the view let go of the editor and its
    // text would be lost. The view answers this signal by calling setModelData, which for a class
    // editor without a choice writes nothing.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void frmEquipment::ApplyClassToSelection(int itemRow, const QString& cls) {
    if (itemRow < 0 || itemRow >= static_cast<int>(m_Items.size())) return;
    const QStringList offered = m_Items[static_cast<size_t>(itemRow)].OfferedClasses;
    m_Model.setData(m_Model.index(itemRow, kEquipmentClass), cls);
    for (const QModelIndex& selected : lvwObjects->selectionModel()->selectedRows()) {
        // The selection holds proxy indexes, so each is mapped back before it indexes m_Items.
        const int row = m_Sorted->mapToSource(selected).row();
        // The lists must match in order as well: a row offering A, B is skipped when the edited
        // row offers B, A.
        if (row == itemRow || m_Items[static_cast<size_t>(row)].OfferedClasses != offered) continue;
        m_Model.setData(m_Model.index(row, kEquipmentClass), cls);
    }
}

void frmEquipment::OnToggle(bool ticked) {
    // Works through the proxy because the selected indexes belong to it. With no row selected
    // nothing changes.
    for (const QModelIndex& selected : lvwObjects->selectionModel()->selectedRows())
        m_Sorted->setData(selected.siblingAtColumn(kSourceName),
                          ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void frmEquipment::OnOk() {
    // A name still being typed must reach m_Items before AcceptItems reads it.
    SetText();
    AcceptResult result = AcceptItems(m_Mapper, m_Items, m_ClassLookup);
    if (!result.Created) {
        // Nothing is half accepted: the dialog stays open.
        m_Mapper.Report().ShowFailure(result.Failure);
        return;
    }
    // Stored before accept() ends the dialog, so that the caller finds the result through
    // Created() or CreatedItems().
    m_Created = std::move(result.Created);
    accept();
}

int frmEquipment::ColumnWidthTwips(int column) const {
    return column >= 0 && column < 3 ? m_ColumnTwips[column] : 0;
}

void frmEquipment::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_Loaded) Layout();
}

void frmEquipment::Layout() {
    // An open editor is hidden, not committed.
    if (QWidget* editor = OpenEditor())
        emit lvwObjects->itemDelegate()->closeEditor(editor,
                                                     QAbstractItemDelegate::RevertModelCache);
    // Clamping to the design size keeps the list from getting narrower than 6495 - 240 = 6255
    // twips, whatever the pixel conversion yields.
    const int w = std::max(PixelsToTwips(width()), m_MinWidth);
    const int h = std::max(PixelsToTwips(height()), m_MinHeight);
    const int listWidth = w - m_ListWidthMargin;
    PlaceTwips(*lvwObjects, kListLeft, kListTop, listWidth, h - m_ListHeightMargin);
    PlaceTwips(*chkToggle, kToggleLeft, h - m_ToggleBottom, kToggleWidth, kToggleHeight);
    // Both buttons use m_OkBottom because they share one top. At a width of 6795 OK moves from
    // 3720 to 6795 - 2775 = 4020.
    PlaceTwips(*btnOK, w - m_OkRight, h - m_OkBottom, kButtonWidth, kButtonHeight);
    PlaceTwips(*btnCancel, w - m_CancelRight, h - m_OkBottom, kButtonWidth, kButtonHeight);
    // The columns share the change of the list's width.
    const int share = static_cast<int>(std::lround((listWidth - m_LastListWidth) / 3.0));
    // Growing from 6495 to 6795 twips widens the list by 300, so share is 100 and the starting
    // columns become 2550, 1400 and 2550. Shrinking gives a negative share.
    if (share != 0) {
        for (int c = 0; c < 3; ++c) {
            m_ColumnTwips[c] += share;
            lvwObjects->setColumnWidth(c, TwipsToPixels(m_ColumnTwips[c]));
        }
    }
    // The next resize measures its change from this width.
    m_LastListWidth = listWidth;
}
