#pragma once

#include <QAbstractTableModel>
#include "model/FlatIndex.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The mapping table of a mapper tab: data rows of two cells, column 0 the
// source side, column 1 the target side, numbered from 1 (row 0 is the
// header "Source" / "Target"). Each data row is keyed by one of its cells;
// the table remembers which. A table always has at least one data row, and
// only row 1 can be blank. As a Qt model, data row r is model row r - 1.
//
// Rows are only ever appended at the end or removed, so they live in slots
// whose order never changes and a Fenwick tree of live slots turns a row
// number into its slot and back in O(log n). Rows appended since the last
// removal are counted into the tree only at the next one. An index from each row's key
// (with its side) to its slots finds a key's first row without a walk.
// Edits inside one Change are signalled once: a few inserted or removed rows
// as such, more as one reset, changed cells as one dataChanged.
class MapTable : public QAbstractTableModel {
    Q_OBJECT
public:
    // The measured width of a cell's text in twips (-1 when nothing measures).
    static constexpr int TextWidthRole = Qt::UserRole + 1;

    explicit MapTable(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Number of data rows (at least 1).
    int Rows() const { return m_Live; }
    // Row 0 answers the header texts; a row outside the table answers "".
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    // Appends to a cell's text in place (a list cell growing pair by pair).
    void AppendToCell(int row, int column, const QString& text);
    // The column holding the row's key; nullopt for the blank row.
    std::optional<int> RowKeyColumn(int row) const;
    bool IsBlankRow(int row) const;

    // The first row keyed by this text (exactly, case included) on that side;
    // 0 when none is.
    int FindKeyRow(const QString& key, int keyColumn) const;
    // Writes key and item into the row, keyed on keyColumn.
    void SetRow(int row, const QString& key, const QString& item, int keyColumn);
    // Appends a row; answers its number.
    int AppendRow(const QString& key, const QString& item, int keyColumn);
    // The add-pair step on rows other than a blank row 1: the first row keyed
    // by the key on that side gets the item appended to its list cell (or
    // as its list cell when that is empty), else a new last row is made.
    // Answers the row.
    int AddToKeyRow(const QString& key, const QString& item, int keyColumn);
    void RemoveRow(int row);
    // Room for this many more rows keyed on keyColumn.
    void Reserve(int rows, int keyColumn);
    // Both cells of row 1 emptied.
    void BlankFirstRow();
    // Back to the one blank row.
    void Clear();

    // How texts are measured for the row heights; each cell is measured once
    // after every change of its text.
    void SetTextMeasure(std::function<int(const QString&)> measure);
    void InvalidateMeasures();
    // Measured width of a cell in twips, -1 without a measure.
    int TextWidth(int row, int column) const;

    // Groups edits so that they are signalled once.
    class Change {
    public:
        explicit Change(MapTable& table) : m_Table(table) { ++m_Table.m_ChangeDepth; }
        ~Change() {
            if (--m_Table.m_ChangeDepth == 0) m_Table.Flush();
        }
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        MapTable& m_Table;
    };

private:
    struct Row {
        QString cells[2];
        int keyColumn = -1;  // -1: blank
        mutable int width[2] = {-1, -1};
    };

    int SlotOf(int row) const;
    int RowOfSlot(int slot) const;
    Row& At(int row) { return *m_Slots[static_cast<size_t>(SlotOf(row))]; }
    const Row& At(int row) const { return *m_Slots[static_cast<size_t>(SlotOf(row))]; }
    void Unindex(int slot);
    void Index(int slot);
    void TreeAdd(int slot, int delta);
    void RebuildTree();
    void Compact();
    int AppendSlot(Row row);
    void KillSlot(int slot);
    void CountAppended();

    // Signalling of one change.
    bool BeforeStructure();
    void CellChanged(int slot);
    void Flush();

    std::vector<std::optional<Row>> m_Slots;
    std::vector<int> m_Tree;
    // Slots below this are counted in m_Tree; those from it on were appended
    // since and are all live.
    size_t m_Counted = 0;
    int m_Live = 0;
    // The slots of the rows keyed by one text on one side, ascending; the
    // first held in place, as most keys key one row.
    struct KeySlots {
        int first = -1;
        std::vector<int> more;
        bool empty() const { return first < 0; }
        void insert(int slot);
        void erase(int slot);
    };
    // Compares a key with that of a key's first row.
    auto SameKey(const QString& key, int keyColumn) const {
        return [this, &key, keyColumn](const KeySlots& rows) {
            return !rows.empty() &&
                   m_Slots[static_cast<size_t>(rows.first)]->cells[keyColumn] == key;
        };
    }
    // Per side (the key column), each key's rows.
    FlatIndex<KeySlots> m_KeyIndex[2];
    std::function<int(const QString&)> m_Measure;

    int m_ChangeDepth = 0;
    int m_StructuralSignals = 0;
    bool m_Resetting = false;
    std::vector<int> m_ChangedSlots;
};
