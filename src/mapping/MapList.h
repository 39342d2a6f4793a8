#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>

#include <vector>

// One list of a mapper tab (sources, targets or removable items): texts with
// a multiple selection and a current entry, shown by a list view that shares
// Selection(). Rows count from 0.
//
// Tabs hold tens of thousands of entries, so every edit touches the model
// once: a few removed or appended rows are signalled as such, anything larger
// (and any sort) is one reset. The list remembers how much of it is already
// in name order, so that sorting after a few entries came back inserts them
// instead of sorting everything again.
class MapList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MapList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int ListCount() const { return static_cast<int>(m_Entries.size()); }
    const QString& ListText(int row) const { return m_Entries[row]; }
    const QStringList& Entries() const { return m_Entries; }

    QItemSelectionModel& Selection() { return m_Selection; }
    // Ascending rows of the selected entries.
    std::vector<int> SelectedRows() const;
    int SelCount() const;
    bool Selected(int row) const;
    // The entry that last took the focus; -1 when none.
    int CurrentRow() const;

    void SetSelected(int row, bool selected);
    // Selects just this entry and makes it the current one, as a click does.
    void SelectOnly(int row);
    void SelectRows(const std::vector<int>& rows);
    void SelectAll();
    void ClearSelection();

    // The first row holding exactly this text; -1 when none.
    int FindText(const QString& text) const;

    void Append(const QString& text);
    void Append(const std::vector<QString>& texts);
    // Rows ascending and distinct; the other entries keep their selection.
    void RemoveRows(const std::vector<int>& rows);
    // Removes the first entry holding exactly this text; false when none does.
    bool RemoveText(const QString& text);
    void Clear();
    // Replaces every entry; the selection is dropped.
    void SetEntries(QStringList texts);
    void SetEntries(const std::vector<QString>& texts);
    // Into name order; the selection is dropped. An empty list is left alone.
    void Sort();

private:
    void Reset(QStringList texts);
    void ApplySelection(const std::vector<int>& rows, int current);
    const QHash<QString, int>& TextIndex() const;
    void InvalidateIndex() { m_IndexValid = false; }

    // A QList: its entries are moved as memory, and removal at the front is free.
    QStringList m_Entries;
    QItemSelectionModel m_Selection;
    // Entries before this position are in name order.
    int m_SortedPrefix = 0;
    mutable QHash<QString, int> m_Index;
    mutable bool m_IndexValid = false;
};
