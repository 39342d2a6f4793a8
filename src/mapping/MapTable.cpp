/*
 * Keeps two-column mapping rows in slots that are only ever added at the end, and reports edits to
 * them as Qt model signals. Callers number rows from 1; SlotOf turns a row into its slot, and
 * RowOfSlot turns a slot found through the key index back into a row. An edit to a key opens a
 * Change, takes the slot out of the index while the old key is still in its cell, alters it and
 * indexes it again. The outermost Change runs Flush as it ends. Removal just empties a slot;
 * Compact closes the gaps later, once the signals are out.
 */
#include "mapping/MapTable.h"

#include <algorithm>

namespace {

// Within one change, more structural edits than this become one reset.
constexpr int kMaxSignalledEdits = 8;

}  // namespace

MapTable::MapTable(QObject* parent) : QAbstractTableModel(parent) {
    AppendSlot(Row{});
}

int MapTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_Live;
}

int MapTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant MapTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_Live || index.column() > 1) return {};
    const int row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return At(row).cells[index.column()];
        case TextWidthRole:
            return TextWidth(row, index.column());
        default:
            return {};
    }
}

QVariant MapTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) {
        if (section == 0) return QStringLiteral("Source");
        if (section == 1) return QStringLiteral("Target");
        return {};
    }
    // Model row 0 is labelled 1, the number this class itself uses for that row.
    return section + 1;
}

QString MapTable::Cell(int row, int column) const {
    if (column < 0 || column > 1) return {};
    if (row == 0) return headerData(column, Qt::Horizontal).toString();
    if (row < 1 || row > m_Live) return {};
    return At(row).cells[column];
}

void MapTable::SetCell(int row, int column, const QString& text) {
    if (row < 1 || row > m_Live || column < 0 || column > 1) return;
    Change change(*this);
    const int slot = SlotOf(row);
    Row& r = *m_Slots[static_cast<size_t>(slot)];
    if (r.cells[column] == text) return;
    const bool keyCell = r.keyColumn == column;
    // The index entry is looked up by the text still in the cell, so it must go before the cell is
    // overwritten. A row whose keyColumn is -1 matches neither side and stays unindexed.
    if (keyCell) Unindex(slot);
    r.cells[column] = text;
    r.width[column] = -1;
    if (keyCell) Index(slot);
    CellChanged(slot);
}

void MapTable::AppendToCell(int row, int column, const QString& text) {
    if (row < 1 || row > m_Live || column < 0 || column > 1 || text.isEmpty()) return;
    Change change(*this);
    const int slot = SlotOf(row);
    Row& r = *m_Slots[static_cast<size_t>(slot)];
    const bool keyCell = r.keyColumn == column;
    if (keyCell) Unindex(slot);
    r.cells[column] += text;
    r.width[column] = -1;
    if (keyCell) Index(slot);
    CellChanged(slot);
}

std::optional<int> MapTable::RowKeyColumn(int row) const {
    if (row < 1 || row > m_Live) return std::nullopt;
    const int column = At(row).keyColumn;
    if (column < 0) return std::nullopt;
    return column;
}

bool MapTable::IsBlankRow(int row) const {
    if (row < 1 || row > m_Live) return false;
    const Row& r = At(row);
    return r.cells[0].isEmpty() && r.cells[1].isEmpty();
}

int MapTable::FindKeyRow(const QString& key, int keyColumn) const {
    if (keyColumn < 0 || keyColumn > 1) return 0;
    const KeySlots* found = m_KeyIndex[keyColumn].Find(KeyHash(key), SameKey(key, keyColumn));
    if (!found || found->empty()) return 0;
    // Slot order is row order, so the lowest slot of a key is also its first row.
    return RowOfSlot(found->first);
}

void MapTable::SetRow(int row, const QString& key, const QString& item, int keyColumn) {
    if (row < 1 || row > m_Live) return;
    Change change(*this);
    const int slot = SlotOf(row);
    // Uses the row's old key and old key column, which may be the other side, so it must run
    // before either is replaced.
    Unindex(slot);
    Row& r = *m_Slots[static_cast<size_t>(slot)];
    r.cells[keyColumn] = key;
    r.cells[1 - keyColumn] = item;
    r.keyColumn = keyColumn;
    r.width[0] = r.width[1] = -1;
    Index(slot);
    CellChanged(slot);
}

int MapTable::AppendRow(const QString& key, const QString& item, int keyColumn) {
    Change change(*this);
    Row r;
    r.cells[keyColumn] = key;
    r.cells[1 - keyColumn] = item;
    r.keyColumn = keyColumn;
    const bool signal = BeforeStructure();
    // m_Live is the model row just past the end, and must be read before AppendSlot raises it.
    if (signal) beginInsertRows(QModelIndex(), m_Live, m_Live);
    const int slot = AppendSlot(std::move(r));
    Index(slot);
    if (signal) endInsertRows();
    return m_Live;
}

int MapTable::AddToKeyRow(const QString& key, const QString& item, int keyColumn) {
    // Empty keys are never indexed, so each such call makes a row of its own.
    if (key.isEmpty()) return AppendRow(key, item, keyColumn);
    Change change(*this);
    // One lookup serves both outcomes: an unknown key leaves an empty entry, which the branch
    // below fills with the new slot instead of calling Index. The reference points into the index,
    // so nothing may add or erase index entries while it is in use.
    KeySlots& rowSlots =
        *m_KeyIndex[keyColumn].FindOrInsert(KeyHash(key), SameKey(key, keyColumn)).first;
    if (rowSlots.empty()) {
        Row r;
        r.cells[keyColumn] = key;
        r.cells[1 - keyColumn] = item;
        r.keyColumn = keyColumn;
        const bool signal = BeforeStructure();
        if (signal) beginInsertRows(QModelIndex(), m_Live, m_Live);
        const int slot = AppendSlot(std::move(r));
        rowSlots.first = slot;
        if (signal) endInsertRows();
        return m_Live;
    }
    const int slot = rowSlots.first;
    Row& r = *m_Slots[static_cast<size_t>(slot)];
    // With "A" in the cell, adding "B" gives "A; B". The key cell is untouched, so the index needs
    // no update.
    QString& list = r.cells[1 - keyColumn];
    if (list.isEmpty())
        list = item;
    else
        list += QStringLiteral("; ") + item;
    r.width[1 - keyColumn] = -1;
    CellChanged(slot);
    return RowOfSlot(slot);
}

void MapTable::RemoveRow(int row) {
    if (row < 1 || row > m_Live) return;
    // The last remaining row is blanked instead of removed, which keeps at least one row in the
    // table.
    if (m_Live == 1) {
        BlankFirstRow();
        return;
    }
    Change change(*this);
    const bool signal = BeforeStructure();
    if (signal) beginRemoveRows(QModelIndex(), row - 1, row - 1);
    const int slot = SlotOf(row);
    // Must come before KillSlot, which destroys the row whose key is read here.
    Unindex(slot);
    KillSlot(slot);
    if (signal) endRemoveRows();
}

void MapTable::Reserve(int rows, int keyColumn) {
    if (rows <= 0 || keyColumn < 0 || keyColumn > 1) return;
    m_Slots.reserve(m_Slots.size() + static_cast<size_t>(rows));
    m_KeyIndex[keyColumn].Reserve(m_KeyIndex[keyColumn].Size() + rows);
}

void MapTable::BlankFirstRow() {
    Change change(*this);
    const int slot = SlotOf(1);
    Unindex(slot);
    Row& r = *m_Slots[static_cast<size_t>(slot)];
    r = Row{};
    CellChanged(slot);
}

void MapTable::Clear() {
    Change change(*this);
    // A reset already begun in this change is reused; it must be announced before the rows go, and
    // Flush ends it.
    if (!m_Resetting) {
        beginResetModel();
        m_Resetting = true;
    }
    m_Slots.clear();
    m_Tree.clear();
    m_Counted = 0;
    // The entries hold slot numbers that SameKey follows into m_Slots, so they cannot outlive the
    // slots. Noted changed slots go for the same reason.
    for (auto& index : m_KeyIndex) index.Clear();
    m_ChangedSlots.clear();
    m_Live = 0;
    AppendSlot(Row{});
}

void MapTable::SetTextMeasure(std::function<int(const QString&)> measure) {
    m_Measure = std::move(measure);
    InvalidateMeasures();
}

void MapTable::InvalidateMeasures() {
    for (auto& slot : m_Slots)
        if (slot) slot->width[0] = slot->width[1] = -1;
}

// Measures on first use and keeps the result in the row's mutable width until the text or the
// measure changes. An empty cell is 0 wide without a call to the measure.
int MapTable::TextWidth(int row, int column) const {
    if (row < 1 || row > m_Live || column < 0 || column > 1 || !m_Measure) return -1;
    const Row& r = At(row);
    if (r.width[column] < 0)
        r.width[column] = r.cells[column].isEmpty() ? 0 : m_Measure(r.cells[column]);
    return r.width[column];
}

// Keeps first the smallest slot and more ascending, and ignores a slot already held. Inserting 3
// into first 5, more {9} gives first 3, more {5, 9}.
void MapTable::KeySlots::insert(int slot) {
    if (first < 0) {
        first = slot;
    } else if (slot < first) {
        more.insert(more.begin(), first);
        first = slot;
    } else if (slot != first) {
        const auto at = std::lower_bound(more.begin(), more.end(), slot);
        if (at == more.end() || *at != slot) more.insert(at, slot);
    }
}

void MapTable::KeySlots::erase(int slot) {
    if (slot == first) {
        if (more.empty()) {
            first = -1;
        } else {
            // The next slot moves up, so first is -1 only when no slot is left.
            first = more.front();
            more.erase(more.begin());
        }
        return;
    }
    const auto found = std::lower_bound(more.begin(), more.end(), slot);
    if (found != more.end() && *found == slot) more.erase(found);
}

void MapTable::Unindex(int slot) {
    const Row& r = *m_Slots[static_cast<size_t>(slot)];
    if (r.keyColumn < 0 || r.cells[r.keyColumn].isEmpty()) return;
    const QString& key = r.cells[r.keyColumn];
    FlatIndex<KeySlots>& index = m_KeyIndex[r.keyColumn];
    const size_t hash = KeyHash(key);
    KeySlots* found = index.Find(hash, SameKey(key, r.keyColumn));
    if (!found) return;
    found->erase(slot);
    // The emptied entry no longer matches its key, since SameKey rejects entries without slots; it
    // is therefore found by its hash and by being empty.
    if (found->empty()) index.Erase(hash, [](const KeySlots& rows) { return rows.empty(); });
}

void MapTable::Index(int slot) {
    const Row& r = *m_Slots[static_cast<size_t>(slot)];
    if (r.keyColumn < 0 || r.cells[r.keyColumn].isEmpty()) return;
    const QString& key = r.cells[r.keyColumn];
    m_KeyIndex[r.keyColumn]
        .FindOrInsert(KeyHash(key), SameKey(key, r.keyColumn))
        .first->insert(slot);
}

// Tree positions count from 1, and j & (~j + 1) is the lowest set bit of j. In a tree of 16, slot
// 4 updates positions 5, 6, 8 and 16, the nodes whose ranges cover it.
void MapTable::TreeAdd(int slot, int delta) {
    const size_t n = m_Tree.size();
    for (size_t j = static_cast<size_t>(slot) + 1; j <= n; j += j & (~j + 1))
        m_Tree[j - 1] += delta;
}

// Sizes the tree to twice the slots, at least 16, so that appending rarely forces another rebuild.
// Afterwards every slot is counted.
void MapTable::RebuildTree() {
    // Built in one pass: each node hands its count on to its parent.
    const size_t n = std::max<size_t>(16, m_Slots.size() * 2);
    m_Tree.assign(n, 0);
    for (size_t i = 0; i < m_Slots.size(); ++i) m_Tree[i] = m_Slots[i] ? 1 : 0;
    m_Counted = m_Slots.size();
    for (size_t j = 1; j <= n; ++j) {
        const size_t parent = j + (j & (~j + 1));
        if (parent <= n) m_Tree[parent - 1] += m_Tree[j - 1];
    }
}

int MapTable::AppendSlot(Row row) {
    m_Slots.emplace_back(std::move(row));
    ++m_Live;
    const int slot = static_cast<int>(m_Slots.size()) - 1;
    // Counted by the tree only when the tree grows or a row is removed.
    if (m_Slots.size() > m_Tree.size()) RebuildTree();
    return slot;
}

void MapTable::CountAppended() {
    for (size_t slot = m_Counted; slot < m_Slots.size(); ++slot) TreeAdd(static_cast<int>(slot), 1);
    m_Counted = m_Slots.size();
}

void MapTable::KillSlot(int slot) {
    // The slot must be counted before 1 is taken off, and slots from m_Counted on must all be
    // live, so the pending ones are counted first.
    if (static_cast<size_t>(slot) >= m_Counted) CountAppended();
    m_Slots[static_cast<size_t>(slot)].reset();
    --m_Live;
    TreeAdd(slot, -1);
}

// Closes the gaps left by removed rows. Row numbers stay the same but slot numbers change, so the
// tree and the key index are both built anew.
void MapTable::Compact() {
    std::vector<std::optional<Row>> kept;
    kept.reserve(static_cast<size_t>(m_Live));
    for (auto& slot : m_Slots)
        if (slot) kept.push_back(std::move(slot));
    m_Slots = std::move(kept);
    RebuildTree();
    for (auto& index : m_KeyIndex) index.Clear();
    for (size_t i = 0; i < m_Slots.size(); ++i) Index(static_cast<int>(i));
}

// Expects a row from 1 to m_Live. Uncounted slots are all live, so rows there are found by offset:
// with 10 counted slots, 2 of them dead, and 3 appended, row 9 is slot 10.
int MapTable::SlotOf(int row) const {
    const int counted = m_Live - static_cast<int>(m_Slots.size() - m_Counted);
    if (row > counted) return static_cast<int>(m_Counted) + (row - counted - 1);
    size_t pos = 0;
    int remaining = row;
    size_t step = 1;
    while (step * 2 <= m_Tree.size()) step *= 2;
    // Walks down the tree to the longest run of slots holding fewer than row live ones; its length
    // is the wanted slot. With slots live, dead, live, row 2 passes two slots and gives slot 2.
    for (; step > 0; step /= 2) {
        const size_t next = pos + step;
        if (next <= m_Tree.size() && m_Tree[next - 1] < remaining) {
            pos = next;
            remaining -= m_Tree[next - 1];
        }
    }
    return static_cast<int>(pos);
}

int MapTable::RowOfSlot(int slot) const {
    if (static_cast<size_t>(slot) >= m_Counted)
        return m_Live - static_cast<int>(m_Slots.size() - m_Counted) +
               (slot - static_cast<int>(m_Counted)) + 1;
    // Counts the live slots up to and including this one, which is a row number only if the slot
    // is live.
    int sum = 0;
    for (size_t j = static_cast<size_t>(slot) + 1; j > 0; j -= j & (~j + 1)) sum += m_Tree[j - 1];
    return sum;
}

// Call inside a Change and before altering the slots. True means the caller must send its own
// begin and end signals; the ninth structural edit of a change opens a reset instead, and later
// ones are covered by it.
bool MapTable::BeforeStructure() {
    if (m_Resetting) return false;
    if (m_StructuralSignals >= kMaxSignalledEdits) {
        beginResetModel();
        m_Resetting = true;
        return false;
    }
    ++m_StructuralSignals;
    return true;
}

void MapTable::CellChanged(int slot) {
    if (!m_Resetting) m_ChangedSlots.push_back(slot);
}

void MapTable::Flush() {
    m_StructuralSignals = 0;
    if (m_Resetting) {
        m_Resetting = false;
        m_ChangedSlots.clear();
        endResetModel();
    } else if (!m_ChangedSlots.empty()) {
        int first = m_Live + 1, last = 0;
        for (int slot : m_ChangedSlots) {
            // Slots are noted rather than rows because a later removal in the same change shifts
            // row numbers. A slot removed since is passed over, and last stays 0 if none is left.
            if (!m_Slots[static_cast<size_t>(slot)]) continue;
            const int row = RowOfSlot(slot);
            first = std::min(first, row);
            last = std::max(last, row);
        }
        m_ChangedSlots.clear();
        // One signal spans the first to the last changed row: changes in rows 3 and 7 report model
        // rows 2 to 6.
        if (last > 0) emit dataChanged(index(first - 1, 0), index(last - 1, 1));
    }
    const int dead = static_cast<int>(m_Slots.size()) - m_Live;
    // Runs last, as it renumbers the slots used above. With 200 slots, 90 live leaves 110 dead and
    // compacts; 60 dead never does.
    if (dead > 64 && dead > m_Live) Compact();
}
