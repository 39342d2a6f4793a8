/*
 * Serves a flat list of names as a Qt model with its own selection. Beside the entries it keeps
 * two derived values: m_SortedPrefix, how many leading entries are known to be in order, and
 * m_Index, a lazily built map from a text to its first row. Appending leaves the prefix alone, so
 * Sort can place just the new tail; removal shrinks it and Reset recounts it. Row signals let the
 * selection follow small edits, while a model reset drops it.
 */
#include "mapping/MapList.h"

#include "mapping/NameOrder.h"

#include <algorithm>

namespace {

// Beyond this many separate ranges an edit is signalled as one reset.
constexpr size_t kMaxSignalledRanges = 16;
// Beyond this many unsorted entries a sort sorts everything.
constexpr int kMaxInsertedBySort = 32;

// Contiguous runs of ascending rows, as (first, last) pairs.
std::vector<std::pair<int, int>> Runs(const std::vector<int>& rows) {
    // Needs ascending rows without duplicates: 2, 3, 4, 7 gives (2, 4) and (7, 7), but a repeated
    // 3 gives (3, 3) twice, and RemoveRows would then take out two entries.
    std::vector<std::pair<int, int>> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}

// Equal neighbours count as in order, so b, b, a gives 2. The empty list needs its own answer,
// because the count starts at 1.
int SortedPrefixLength(const QStringList& texts) {
    int n = 1;
    const int size = static_cast<int>(texts.size());
    if (size == 0) return 0;
    while (n < size && !NameGreater(texts[n - 1], texts[n])) ++n;
    return n;
}

}  // namespace

MapList::MapList(QObject* parent) : QAbstractListModel(parent), m_Selection(this) {}

int MapList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ListCount();
}

QVariant MapList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ListCount() || index.column() != 0) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return ListText(index.row());
    return {};
}

std::vector<int> MapList::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_Selection.selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    // Ranges come in no fixed row order and may overlap; RemoveRows depends on ascending, distinct
    // rows when it carries a selection over.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int MapList::SelCount() const {
    const QItemSelection selection = m_Selection.selection();
    // A single range gives its height without listing rows; several ranges go through
    // SelectedRows, so that a row in two of them counts once.
    if (selection.size() == 1) return selection.front().height();
    return static_cast<int>(SelectedRows().size());
}

bool MapList::Selected(int row) const {
    return m_Selection.isSelected(index(row, 0));
}

int MapList::CurrentRow() const {
    const QModelIndex current = m_Selection.currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MapList::SetSelected(int row, bool selected) {
    if (row < 0 || row >= ListCount()) return;
    m_Selection.select(index(row, 0),
                       selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void MapList::SelectOnly(int row) {
    if (row < 0 || row >= ListCount()) return;
    // Moves the current entry along with the selection, whereas SetSelected and SelectAll leave
    // the current entry where it is.
    m_Selection.setCurrentIndex(index(row, 0), QItemSelectionModel::ClearAndSelect);
}

void MapList::SelectRows(const std::vector<int>& rows) {
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The highest row becomes current. With no rows, -1 leaves the current entry alone and the
    // selection is just cleared.
    ApplySelection(sorted, sorted.empty() ? -1 : sorted.back());
}

void MapList::SelectAll() {
    if (ListCount() == 0) return;
    m_Selection.select(QItemSelection(index(0, 0), index(ListCount() - 1, 0)),
                       QItemSelectionModel::ClearAndSelect);
}

void MapList::ClearSelection() {
    m_Selection.clearSelection();
}

void MapList::ApplySelection(const std::vector<int>& rows, int current) {
    QItemSelection selection;
    for (const auto& [first, last] : Runs(rows)) selection.select(index(first, 0), index(last, 0));
    // NoUpdate moves the current entry without selecting it, so the selection is replaced in one
    // step by the call that follows.
    if (current >= 0 && current < ListCount())
        m_Selection.setCurrentIndex(index(current, 0), QItemSelectionModel::NoUpdate);
    m_Selection.select(selection, QItemSelectionModel::ClearAndSelect);
}

const QHash<QString, int>& MapList::TextIndex() const {
    if (!m_IndexValid) {
        m_Index.clear();
        m_Index.reserve(ListCount());
        // Filled from the bottom because insert overwrites: for a, b, a the text a is first put at
        // 2 and then at 0, so a look-up finds the first row.
        for (int row = ListCount() - 1; row >= 0; --row) m_Index.insert(m_Entries[row], row);
        m_IndexValid = true;
    }
    return m_Index;
}

int MapList::FindText(const QString& text) const {
    return TextIndex().value(text, -1);
}

void MapList::Append(const QString& text) {
    Append(std::vector<QString>{text});
}

void MapList::Append(const std::vector<QString>& texts) {
    if (texts.empty()) return;
    const int first = ListCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    m_Entries.append(QStringList(texts.begin(), texts.end()));
    // Existing rows do not move, so a valid index is extended instead of rebuilt; a text already
    // in it keeps its earlier row.
    if (m_IndexValid)
        for (int row = first; row < ListCount(); ++row)
            if (!m_Index.contains(m_Entries[row])) m_Index.insert(m_Entries[row], row);
    endInsertRows();
}

void MapList::RemoveRows(const std::vector<int>& rows) {
    if (rows.empty()) return;
    // Counts the removed rows inside the sorted prefix: with a prefix of 5 and rows 1, 3, 7 two
    // fall below it and 3 remain. Taking entries out of an ordered run leaves it ordered.
    const auto below = std::lower_bound(rows.begin(), rows.end(), m_SortedPrefix);
    m_SortedPrefix -= static_cast<int>(below - rows.begin());
    InvalidateIndex();
    const auto runs = Runs(rows);
    if (runs.size() <= kMaxSignalledRanges) {
        // The last run goes first, so the row numbers of the runs before it stay valid.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows(QModelIndex(), it->first, it->second);
            m_Entries.remove(it->first, it->second - it->first + 1);
            endRemoveRows();
        }
        return;
    }
    // Many runs: one reset, with the survivors' selection and current entry
    // carried over to their new rows.
    const std::vector<int> selected = SelectedRows();
    const int current = CurrentRow();
    QStringList kept;
    kept.reserve(m_Entries.size() - static_cast<qsizetype>(rows.size()));
    std::vector<int> newSelected;
    int newCurrent = -1;
    // Both cursors only move forward beside row, which is why both lists must ascend. Removing row
    // 1 of three while row 2 is selected gives a new selection of row 1; a current entry that is
    // itself removed leaves newCurrent at -1.
    size_t r = 0, s = 0;
    for (int row = 0; row < ListCount(); ++row) {
        const bool removed = r < rows.size() && rows[r] == row;
        if (removed) ++r;
        while (s < selected.size() && selected[s] < row) ++s;
        if (removed) continue;
        const int to = static_cast<int>(kept.size());
        if (s < selected.size() && selected[s] == row) newSelected.push_back(to);
        if (row == current) newCurrent = to;
        kept.push_back(std::move(m_Entries[row]));
    }
    const int prefix = m_SortedPrefix;
    Reset(std::move(kept));
    // Reset recounts the prefix and may find a longer one; restoring the tracked value gives both
    // ways of removing the same result.
    m_SortedPrefix = prefix;
    ApplySelection(newSelected, newCurrent);
}

bool MapList::RemoveText(const QString& text) {
    const int row = FindText(text);
    if (row < 0) return false;
    // Takes out only the first entry of the text; a duplicate further down stays.
    RemoveRows({row});
    return true;
}

void MapList::Clear() {
    if (m_Entries.empty()) return;
    Reset({});
}

void MapList::SetEntries(QStringList texts) {
    Reset(std::move(texts));
}

void MapList::SetEntries(const std::vector<QString>& texts) {
    Reset(QStringList(texts.begin(), texts.end()));
}

void MapList::Reset(QStringList texts) {
    beginResetModel();
    m_Entries = std::move(texts);
    m_SortedPrefix = SortedPrefixLength(m_Entries);
    // Slots can run inside endResetModel, so the entries, the prefix and the index have to agree
    // before it.
    InvalidateIndex();
    endResetModel();
}

void MapList::Sort() {
    if (m_Entries.empty()) return;
    // Comes before the check for a sorted list, so a list already in order loses its selection
    // too.
    ClearSelection();
    const int n = ListCount();
    if (m_SortedPrefix >= n) return;
    const int tail = n - m_SortedPrefix;
    if (tail > kMaxInsertedBySort) {
        QStringList sorted = m_Entries;
        SortStrings(sorted);
        Reset(std::move(sorted));
        return;
    }
    // A sorted list with a few entries appended: the appended ones go to
    // their places, each after any equal name already there.
    QStringList added = m_Entries.mid(m_SortedPrefix);
    SortStrings(added);
    // The whole tail leaves first, so that the binary search below sees only ordered entries.
    beginRemoveRows(QModelIndex(), m_SortedPrefix, n - 1);
    m_Entries.resize(m_SortedPrefix);
    endRemoveRows();
    InvalidateIndex();
    auto from = m_Entries.begin();
    for (QString& text : added) {
        const auto at =
            std::upper_bound(from, m_Entries.end(), text,
                             [](const QString& a, const QString& b) { return NameGreater(b, a); });
        const int row = static_cast<int>(at - m_Entries.begin());
        beginInsertRows(QModelIndex(), row, row);
        // The added texts are sorted, so the next search can start just behind this one: placing c
        // and e into b, d, f puts c at row 1, then searches from d and puts e at row 3. Taking the
        // iterator from insert also matters because an insertion can invalidate older ones.
        from = m_Entries.insert(at, std::move(text)) + 1;
        endInsertRows();
    }
    m_SortedPrefix = ListCount();
}
