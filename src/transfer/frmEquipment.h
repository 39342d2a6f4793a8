#pragma once

#include "transfer/EquipmentCreation.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class MapList;
class MapperModel;
class QCheckBox;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;

// The rows of the equipment dialog as an item model: a tick and the source
// name, the target name (edited in place) and the equipment class (chosen
// in place from the offered classes when there is a choice).
class EquipmentListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EquipmentListModel(std::vector<EquipmentItem>& items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void Reset();

private:
    std::vector<EquipmentItem>& m_Items;
};

// The equipment dialog of Results > Create...: the unmapped sources with a
// proposed name and class; the ticked ones are handed back by OK.
class frmEquipment : public QDialog {
    Q_OBJECT
public:
    explicit frmEquipment(MapperModel& mapper, QWidget* parent = nullptr);

    void Populate(const MapList& lstStream, const MapList& lstBlock);
    // The created collection of a usage; nullptr unless OK was pressed.
    const CreatedCollection* CreatedItems(const QString& strUsage) const;
    const CreatedCollections* Created() const { return m_Created ? &*m_Created : nullptr; }
    bool Accepted() const { return m_Created.has_value(); }

    std::vector<EquipmentItem>& Items() { return m_Items; }
    QTreeView& List() const { return *lvwObjects; }
    // The list's model row of a dialog row as sorted (0-based).
    QModelIndex ViewIndex(int row, int column) const;
    // Commits an open editor and hides it.
    void SetText();
    // The equipment class chosen for the row applies also to every other
    // selected row with the same offered classes.
    void ApplyClassToSelection(int itemRow, const QString& cls);
    int ColumnWidthTwips(int column) const;
    // The in-place editor just opened (at most one is open at a time).
    void EditorOpened(QWidget* editor) { m_OpenEditor = editor; }
    // The open in-place editor; nullptr when none is.
    QWidget* OpenEditor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnOk();
    void OnToggle(bool ticked);
    void Layout();

    MapperModel& m_Mapper;
    std::vector<EquipmentItem> m_Items;
    ClassLookupTable m_ClassLookup;
    std::optional<CreatedCollections> m_Created;
    EquipmentListModel m_Model;
    QSortFilterProxyModel* m_Sorted = nullptr;

    QTreeView* lvwObjects = nullptr;
    QCheckBox* chkToggle = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Recorded at load, in twips.
    int m_MinWidth = 0, m_MinHeight = 0;
    int m_ListWidthMargin = 0, m_ListHeightMargin = 0;
    int m_ToggleBottom = 0, m_OkBottom = 0, m_OkRight = 0, m_CancelRight = 0;
    int m_LastListWidth = 0;
    int m_ColumnTwips[3] = {0, 0, 0};
    bool m_Loaded = false;
    QPointer<QWidget> m_OpenEditor;
};
