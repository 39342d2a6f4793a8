/*
 * Decides which classes may be mapped, keeps the recorded pairs and writes the text of a row's
 * list cell. Pairs are filed by set name, key column and key, and the same three find them again
 * for restoring. The class rules read the class table, which IsMappable also extends, so its
 * answers can affect later multi-mappable tests. A missing collection or class table is handled as
 * having no entries.
 */
#include "mapping/MappingModel.h"

#include "mapping/MapList.h"
#include "mapping/TabModel.h"

bool IsMappingKey(const QString& strText, const CGridMapping* objSet, int nKeyColumn) {
    return objSet && objSet->Contains(strText, nKeyColumn);
}

CGridMapping& MappingSetOf(std::unique_ptr<GridMappingSet>& mappings, const QString& strSetName) {
    if (!mappings) mappings = std::make_unique<GridMappingSet>();
    GridMappingPtr* found = mappings->Find(strSetName);
    if (!found) {
        mappings->Add(std::make_shared<CGridMapping>(strSetName), strSetName);
        // Looked up again because the result must refer to the entry now held by the collection.
        found = mappings->Find(strSetName);
    }
    return **found;
}

void RecordMapping(std::unique_ptr<GridMappingSet>& mappings, const QString& strKey,
                   const QString& strItem, const QString& strSetName, int nKeyColumn) {
    MappingSetOf(mappings, strSetName).Add(strKey, strItem, nKeyColumn);
}

void RestoreItems(GridMappingSet* mappings, const QString& strSetName, const QString& strKey,
                  int nKeyColumn, MapList& list) {
    if (!mappings) return;
    GridMappingPtr* found = mappings->Find(strSetName);
    if (!found) return;
    CGridMapping& set = **found;
    if (const MappedItems* items = set.Item(strKey, nKeyColumn)) {
        // The names are copied out before the key is removed, since removal ends the record they
        // come from.
        std::vector<QString> restored;
        restored.reserve(static_cast<size_t>(items->size()));
        for (const QString& item : *items)
            if (!item.isEmpty()) restored.push_back(item);
        list.Append(restored);
    }
    set.Remove(strKey, nKeyColumn);
}

// A target class filed by name is accepted at once. Otherwise the mappable classes are tried in
// order from 1, and the first one the target derives from decides.
bool IsMappable(QuillonClassSet* classes, const ClassDerivationTest& isDerivedClass,
                const QString& strSourceClass, const QString& strTargetClass) {
    if (!classes) return false;
    QuillonClassPtr* found = classes->Find(strSourceClass);
    if (!found || !*found) return false;
    CQuillonClass& entry = **found;
    if (entry.MappableClass(strTargetClass)) return true;
    if (!isDerivedClass) return false;
    for (int i = 1; i <= entry.MappableClassesCount(); ++i) {
        const CQuillonClass* mappable = entry.MappableClass(i);
        bool derived = false;
        try {
            derived = isDerivedClass(strTargetClass, mappable->Name());
        } catch (...) {
            // One failed test ends the search, even if a later class might have matched.
            return false;
        }
        if (derived) {
            // The new entry takes over the multi-mappable flag and display name of the class it
            // derives from, so later multi-mappable tests treat it alike.
            entry.AddMappableClass(strTargetClass, mappable->IsMultiMappable(),
                                   mappable->DisplayName());
            return true;
        }
    }
    return false;
}

bool IsMultiMappablePair(const QuillonClassSet* classes, const QString& strTargetClass,
                         const QString& strSourceClass) {
    if (!classes) return false;
    const QuillonClassPtr* found = classes->Find(strSourceClass);
    // The flag must be set twice: on the source class itself and on the target's entry under it.
    if (!found || !*found || !(*found)->IsMultiMappable()) return false;
    const CQuillonClass* target = (*found)->MappableClass(strTargetClass);
    return target && target->IsMultiMappable();
}

namespace {

// Builds the text from the last item backwards. Five items of 30 characters grow to 30, 62 and 94;
// the next would make 126, over 120, so the result is the fourth and fifth items, the marker and
// the first.
template <typename Items>
QString ListCellTextOf(const Items& items) {
    const qsizetype n = items.size();
    QString text;
    QString saved;
    for (qsizetype i = n; i >= 1; --i) {
        const QString& item = items[i - 1];
        if (text.size() + 2 + item.size() > kListCellLimit) {
            text = saved + kListCellMarker + items[0];
            break;
        }
        text = text.isEmpty() ? item : item + QStringLiteral("; ") + text;
        // Remembers the text while it holds at most the last two items, for use if the limit is
        // passed later.
        if (i >= n - 1) saved = text;
    }
    return text;
}

}  // namespace

QString ListCellText(const QStringList& items) {
    return ListCellTextOf(items);
}

QString ListCellText(const MappedItems& items) {
    return ListCellTextOf(items);
}

void RefreshListCell(TabModel& tab, int nRow, const QString& strKey, int nColumn) {
    const CGridMapping* set = tab.Mapper().MappingSet(tab.GridName());
    if (!set) return;
    // The items of one column are filed under the key in the opposite column, hence 1 - nColumn.
    const MappedItems* items = set->Item(strKey, 1 - nColumn);
    if (!items) return;
    tab.Table().SetCell(nRow, nColumn, ListCellText(*items));
}

int KeyColumn(const TabModel& tab, int nRow) {
    // When the table names no key column, the row counts as keyed by its target.
    return tab.Table().RowKeyColumn(nRow).value_or(1);
}
