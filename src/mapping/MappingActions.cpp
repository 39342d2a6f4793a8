/*
 * Carries out the manual mapping commands by moving names between a tab's lists, its table and its
 * mapping set. A command works out which side keys the row, tests pairs with RefusalOf where it
 * makes new ones, records them through AddPair and then takes the used names out of the lists.
 * Undoing goes the other way: names return to their lists and the key leaves the set. The table
 * and the set describe the same pairs, so a change to one needs the matching change to the other.
 * The commands end by recomputing the buttons, after their Action scope has closed.
 */
#include "mapping/MappingActions.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingModel.h"

#include <algorithm>

namespace MappingActions {

namespace {

void ShowMessage(TabModel& tab, const QString& text) {
    tab.Mapper().Report().Message(Reporter::Kind::Error, text, kMessageTitle,
                                  Reporter::Buttons::Ok);
}

// Column 0 means the source keys the row and column 1 the target, so the other side's column is
// always 1 - KeyColumn.
MapDirection Direction(TabModel& tab, int keyColumn) {
    if (keyColumn == 0) return {&tab.SourceList(), &tab.TargetList(), 0};
    return {&tab.TargetList(), &tab.SourceList(), 1};
}

QString CannotMapText(const QString& source, const QString& sourceClass, const QString& target,
                      const QString& targetClass) {
    return QStringLiteral("Cannot map ") + source + '<' + sourceClass + '>' +
           QStringLiteral(" to ") + target + '<' + targetClass + '>';
}

}  // namespace

// The pair goes into the set first, which also creates a missing set, and then into the table. A
// blank row 1 is filled before the key is searched for, so the first pair does not leave an empty
// row above it.
int AddPair(TabModel& tab, const QString& strKey, const QString& strItem, int nKeyColumn) {
    MapperModel& mapper = tab.Mapper();
    RecordMapping(mapper.GridMappings, strKey, strItem, tab.GridName(), nKeyColumn);
    MapTable& table = tab.Table();
    if (table.IsBlankRow(1)) {
        table.SetRow(1, strKey, strItem, nKeyColumn);
        return 1;
    }
    return table.AddToKeyRow(strKey, strItem, nKeyColumn);
}

// On the Block tab either side may hold several entries, but not both: three sources and one
// target give a row keyed by the target, one source and three targets a row keyed by the source.
// The other tabs accept one source with its targets, so their rows start out keyed by the source.
std::optional<MapDirection> GetMapDirection(TabModel& tab) {
    const int sources = tab.SourceList().SelCount();
    const int targets = tab.TargetList().SelCount();
    if (tab.Kind() == TabKind::Block) {
        if (sources >= 2 && targets >= 2) {
            ShowMessage(tab, kOnlyOneItem);
            return std::nullopt;
        }
        if (sources > 1 && targets <= 1) return Direction(tab, 1);
        return Direction(tab, 0);
    }
    if (sources >= 2) {
        ShowMessage(tab, kOnlyOnePipingSystem);
        return std::nullopt;
    }
    return Direction(tab, 0);
}

// The side is read from the row itself because rows of one table can be keyed differently. Without
// a mapping set there is nothing to look the row up in.
std::optional<MapDirection> GetMapDirectionOfRow(TabModel& tab) {
    if (!tab.Mapper().MappingSet(tab.GridName())) return std::nullopt;
    return Direction(tab, KeyColumn(tab, tab.SelectedRow()));
}

// nCount tells the callers apart: Map passes the number of entries it maps to the key, Add passes
// none. The key, item and column are in-out arguments, so a caller that must keep its own values
// passes copies.
std::optional<QString> RefusalOf(TabModel& tab, QString& strKey, QString& strItem, int& nKeyColumn,
                                 std::optional<int> nCount) {
    // These are references to the arguments, not copies, so after the swap below they would name
    // the wrong sides.
    const QString& sourceItem = nKeyColumn == 0 ? strKey : strItem;
    const QString& targetItem = nKeyColumn == 0 ? strItem : strKey;
    const CDbObject* source = tab.SourceObject(sourceItem);
    const CDbObject* target = tab.TargetObject(targetItem);
    // The empty text refuses the pair without a message, since callers show only texts that are
    // not empty.
    if (!source || !target) return QString();
    MapperModel& mapper = tab.Mapper();
    QuillonClassSet* classes = mapper.QuillonClasses.get();
    // This must run before the multi-mappable test: it can file a class reached by derivation, and
    // that test sees filed classes only.
    if (!IsMappable(classes, mapper.IsDerivedClass(), source->Class(), target->Class()))
        return CannotMapText(sourceItem, source->Class(), targetItem, target->Class());
    const bool swappable = nCount && *nCount == 1 && nKeyColumn == 0;
    const bool joining = !nCount && nKeyColumn == 1;
    // Map with several sources on one target (nCount 3, column 1) is neither case and is accepted
    // here. For that selection EnableTabButtons tests the multi-mappable rule when it decides on
    // the Map button.
    if (!swappable && !joining) return std::nullopt;
    const bool multi = IsMultiMappablePair(classes, target->Class(), source->Class());
    // A second source joins a row keyed by its target only as a multi-mappable pair.
    if (joining && !multi)
        return CannotMapText(sourceItem, source->Class(), targetItem, target->Class());
    // A single multi-mappable pair is keyed by its target, so that Add can later join further
    // sources to the row. Source P on target T comes in as key P, item T, column 0 and leaves as
    // key T, item P, column 1.
    if (swappable && multi) {
        std::swap(strKey, strItem);
        nKeyColumn = 1;
    }
    return std::nullopt;
}

bool CheckClasses(TabModel& tab, QString& strKey, QString& strItem, int& nKeyColumn,
                  std::optional<int> nCount) {
    const std::optional<QString> refusal = RefusalOf(tab, strKey, strItem, nKeyColumn, nCount);
    if (!refusal) return true;
    if (!refusal->isEmpty()) ShowMessage(tab, *refusal);
    return false;
}

// Pairs are made one by one, and a refusal stops the walk but keeps the pairs already made. With
// three entries and the second one refused, the first stays mapped, the third is not tried and the
// message appears at the end.
void MapSelected(TabModel& tab) {
    // Kept outside the Action scope so that the message is shown after the Action has ended.
    QString message;
    {
        TabModel::Action action(tab);
        if (tab.SourceList().SelCount() == 0 || tab.TargetList().SelCount() == 0) {
        } else if (const auto direction = GetMapDirection(tab)) {
            MapList& keyList = *direction->KeyList;
            MapList& otherList = *direction->OtherList;
            const std::vector<int> keyRows = keyList.SelectedRows();
            const std::vector<int> otherRows = otherList.SelectedRows();
            // The key is the one selected entry of its list (not the current
            // entry, which a Ctrl+click can leave on an unselected one).
            if (keyRows.size() == 1) {
                QString key = keyList.ListText(keyRows.front());
                int keyColumn = direction->KeyColumn;
                const int count = static_cast<int>(otherRows.size());
                std::vector<int> mapped;
                int row = 0;
                // Goes from the last selected entry to the first, so the entries are recorded in
                // the reverse of their list order.
                for (auto it = otherRows.rbegin(); it != otherRows.rend(); ++it) {
                    QString entry = otherList.ListText(*it);
                    // This may swap key and entry and change keyColumn. It happens only with one
                    // entry selected, so no later pass meets a swapped key.
                    if (const auto refusal = RefusalOf(tab, key, entry, keyColumn, count)) {
                        message = *refusal;
                        break;
                    }
                    row = AddPair(tab, key, entry, keyColumn);
                    mapped.push_back(*it);
                }
                if (!mapped.empty()) {
                    // The walk gathered the rows from high to low; reversing restores the order in
                    // which SelectedRows gave them.
                    std::reverse(mapped.begin(), mapped.end());
                    otherList.RemoveRows(mapped);
                    // The lists and row numbers still belong to the original direction, so removal
                    // is right even when the pair was swapped. The two calls below use the changed
                    // keyColumn instead, because they concern the table row.
                    keyList.RemoveRows(keyRows);
                    RefreshListCell(tab, row, key, 1 - keyColumn);
                    ShowRemovable(tab, 1 - keyColumn);
                    tab.Mapper().MappingsModified = true;
                }
            }
        }
    }
    if (!message.isEmpty()) ShowMessage(tab, message);
    UpdateButtons(tab);
}

// Dissolves the whole selected row: its key returns to the key list and its items to the other
// list.
void UnMapRow(TabModel& tab) {
    {
        TabModel::Action action(tab);
        const int row = tab.SelectedRow();
        const auto direction = row < 1 ? std::nullopt : GetMapDirectionOfRow(tab);
        if (direction) {
            MapTable& table = tab.Table();
            // Copied before the row goes, because the key is needed afterwards to restore the
            // items and clear the set.
            const QString key = table.Cell(row, direction->KeyColumn);
            tab.RemoveList().Clear();
            // The last remaining row is blanked instead of deleted, so that AddPair finds a blank
            // row 1. If that row has no key it is already blank and nothing is changed.
            const bool onlyRow = table.Rows() == 1 && row == 1;
            if (!(onlyRow && key.isEmpty())) {
                if (onlyRow)
                    BlankFirstRow(tab);
                else
                    DeleteGridRow(tab, row);
                direction->KeyList->Append(key);
                RestoreItems(tab.Mapper().GridMappings.get(), tab.GridName(), key,
                             direction->KeyColumn, *direction->OtherList);
                // The selection may now be on a neighbouring row, so the removable list is rebuilt
                // for that one.
                ShowRemovable(tab, 1 - direction->KeyColumn);
                SortListEntries(*direction->KeyList);
                SortListEntries(*direction->OtherList);
                tab.Mapper().MappingsModified = true;
            }
        }
    }
    UpdateButtons(tab);
}

// Joins the selected entries of the other list to the selected row, whose key and key column stay
// as they are. As in MapSelected, a refusal keeps what was added before it.
void AddToRow(TabModel& tab) {
    QString message;
    {
        TabModel::Action action(tab);
        const int row = tab.SelectedRow();
        const auto direction = row < 1 ? std::nullopt : GetMapDirectionOfRow(tab);
        const QString key = direction ? tab.Table().Cell(row, direction->KeyColumn) : QString();
        if (direction && !key.isEmpty()) {
            MapList& otherList = *direction->OtherList;
            const std::vector<int> rows = otherList.SelectedRows();
            std::vector<int> added;
            for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
                // RefusalOf takes its arguments by reference, so it gets copies and AddPair below
                // uses the row's own key. Leaving out the count rules out a swap and applies the
                // joining rule to rows keyed by a target.
                QString pairKey = key;
                QString entry = otherList.ListText(*it);
                int keyColumn = direction->KeyColumn;
                if (const auto refusal = RefusalOf(tab, pairKey, entry, keyColumn)) {
                    message = *refusal;
                    break;
                }
                AddPair(tab, key, entry, direction->KeyColumn);
                added.push_back(*it);
            }
            if (!added.empty()) {
                std::reverse(added.begin(), added.end());
                otherList.RemoveRows(added);
                RefreshListCell(tab, row, key, 1 - direction->KeyColumn);
                ShowRemovable(tab, 1 - direction->KeyColumn);
                tab.Mapper().MappingsModified = true;
            }
            SelectGridRow(tab, row);
        }
    }
    if (!message.isEmpty()) ShowMessage(tab, message);
    UpdateButtons(tab);
}

// Splits the removable list into entries that go back and entries that stay, then rebuilds the row
// and its record from the latter. If none stay, the key goes back to its list too.
void RemoveFromRow(TabModel& tab) {
    {
        TabModel::Action action(tab);
        MapList& removable = tab.RemoveList();
        const int row = tab.SelectedRow();
        const auto direction =
            removable.SelCount() == 0 || row < 1 ? std::nullopt : GetMapDirectionOfRow(tab);
        const QString key = direction ? tab.Table().Cell(row, direction->KeyColumn) : QString();
        if (direction && !key.isEmpty() && removable.ListCount() > 0) {
            const int keyColumn = direction->KeyColumn;
            MapTable& table = tab.Table();
            // Walked from the bottom: selected entries go back, the rest stay
            // in the order of the walk.
            std::vector<QString> returned;
            std::vector<QString> kept;
            std::vector<int> selected = removable.SelectedRows();
            size_t s = selected.size();
            for (int r = removable.ListCount() - 1; r >= 0; --r) {
                // Both sequences run downwards, so one index into the selected rows is enough. For
                // A, B, C, D with rows 1 and 3 selected, returned becomes D, B and kept becomes C,
                // A.
                const bool isSelected = s > 0 && selected[s - 1] == r;
                if (isSelected) {
                    --s;
                    returned.push_back(removable.ListText(r));
                } else {
                    kept.push_back(removable.ListText(r));
                }
            }
            direction->OtherList->Append(returned);
            removable.RemoveRows(selected);
            // An only row is blanked even when entries stay; AddPair then fills it again as the
            // blank row 1. Otherwise the row is deleted only when nothing stays.
            if (table.Rows() == 1)
                BlankFirstRow(tab);
            else if (kept.empty())
                DeleteGridRow(tab, row);
            // The whole key is dropped before the kept entries are recorded again; otherwise the
            // returned entries would remain on record.
            if (CGridMapping* set = tab.Mapper().MappingSet(tab.GridName()))
                set->Remove(key, keyColumn);
            if (!kept.empty()) {
                // The list cell is emptied first so that it is built up from the kept entries
                // alone.
                table.SetCell(row, 1 - keyColumn, QString());
                for (const QString& entry : kept) AddPair(tab, key, entry, keyColumn);
                RefreshListCell(tab, row, key, 1 - keyColumn);
                SelectGridRow(tab, row);
            } else {
                direction->KeyList->Append(key);
                removable.Clear();
                ShowRemovable(tab, 1 - keyColumn);
            }
            SortListEntries(*direction->KeyList);
            SortListEntries(*direction->OtherList);
            tab.Mapper().MappingsModified = true;
        }
    }
    UpdateButtons(tab);
}

// nColumn is the column of the items, so the key is expected in the opposite one. The list is
// filled from the set and not from the cell, whose text may be shortened.
void ShowRemovable(TabModel& tab, int nColumn) {
    const int row = tab.SelectedRow();
    if (row == 0) return;
    MapList& removable = tab.RemoveList();
    removable.Clear();
    const CGridMapping* set = tab.Mapper().MappingSet(tab.GridName());
    const MapTable& table = tab.Table();
    const MappedItems* items = nullptr;
    if (set) {
        items = set->Item(table.Cell(row, 1 - nColumn), 1 - nColumn);
        // The selected row may be keyed on the other side than the caller's row was, for example
        // after a deletion moved the selection, so the second column is tried as a key too.
        if (!items) items = set->Item(table.Cell(row, nColumn), nColumn);
    }
    if (items && !items->isEmpty()) {
        removable.Append(std::vector<QString>(items->begin(), items->end()));
        SortListEntries(removable);
    }
    SelectGridRow(tab, row);
}

void SelectGridRow(TabModel& tab, int nRow) {
    tab.SetSelectedRow(nRow);
}

// Deleting row 3 selects row 2. Deleting row 1 leaves the selection number alone, so it never
// falls to 0 here.
void DeleteGridRow(TabModel& tab, int nRow) {
    tab.Table().RemoveRow(nRow);
    if (nRow > 1) tab.SetSelectedRow(nRow - 1);
}

void BlankFirstRow(TabModel& tab) {
    tab.Table().BlankFirstRow();
}

void SortListEntries(MapList& list) {
    list.Sort();
}

// The first selected source sets the class and the rest must equal it exactly; derivation does not
// count. An empty selection also gives nullopt.
std::optional<QString> HaveSameClass(TabModel& tab) {
    MapList& sources = tab.SourceList();
    std::optional<QString> common;
    for (int row : sources.SelectedRows()) {
        const CDbObject* object = tab.SourceObject(sources.ListText(row));
        if (!object) return std::nullopt;
        if (!common)
            common = object->Class();
        else if (*common != object->Class())
            return std::nullopt;
    }
    return common;
}

// Works from the current selections and the selected row without changing anything, so it can be
// called after any change.
TabButtons EnableTabButtons(TabModel& tab) {
    MapList& sources = tab.SourceList();
    MapList& targets = tab.TargetList();
    const int s = sources.SelCount();
    const int t = targets.SelCount();
    const int row = tab.SelectedRow();
    const MapTable& table = tab.Table();
    // The bounds are tested before the cell is read, and a blank row does not count as a row to
    // act on.
    const bool validRow = row > 0 && row <= table.Rows() && !table.Cell(row, 0).isEmpty();
    const bool keyInFirstColumn = validRow && KeyColumn(tab, row) == 0;

    TabButtons buttons;
    if (t == 1 && s == 1) {
        buttons.Map = true;
    } else if (t == 1 && s > 1) {
        // Several sources on one target need a common class, so that one multi-mappable test
        // covers them all.
        if (const auto common = HaveSameClass(tab)) {
            const std::vector<int> targetRows = targets.SelectedRows();
            const CDbObject* target = tab.TargetObject(targets.ListText(targetRows.front()));
            buttons.Map = target && IsMultiMappablePair(tab.Mapper().QuillonClasses.get(),
                                                        target->Class(), *common);
        }
    } else if (t > 1 && s == 1) {
        buttons.Map = true;
    }
    buttons.UnMap = validRow;
    buttons.AutoMap = sources.ListCount() > 0 && targets.ListCount() > 0;
    // Add needs a selection on the side that does not key the row: a selected target for a row
    // keyed by its source, a selected source for one keyed by its target.
    buttons.Add = validRow && ((s > 0 && !keyInFirstColumn) || (t > 0 && keyInFirstColumn));
    buttons.Remove = tab.RemoveList().SelCount() > 0;
    return buttons;
}

void UpdateButtons(TabModel& tab) {
    tab.SetButtons(EnableTabButtons(tab));
}

}  // namespace MappingActions
