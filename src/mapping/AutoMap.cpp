#include "mapping/AutoMap.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The form under which two names match: equal exactly when their upper-case
// forms are. For a name in ASCII it is FoldKey(name), the key the tab's
// object sets file the name under, so one text serves every look-up of it.
struct MatchKey {
    QString key;
    bool folded = false;  // key is FoldKey of the name

    explicit MatchKey(const QString& name) {
        if (FoldAsciiKey(name, key)) {
            folded = true;
            return;
        }
        // An upper-case form in ASCII meets the ASCII names, whose keys are
        // lower case; any other keeps a character beyond ASCII and so meets
        // only names of the same upper-case form.
        QString upper = name.toUpper();
        if (!FoldAsciiKey(upper, key)) key = std::move(upper);
    }
};

// The object of a list entry; key is FoldKey(name) when folded is set.
const CDbObject* ObjectOf(const DbObjectSet* set, const QString& name, const QString& key,
                          bool folded) {
    if (!set) return nullptr;
    const DbObjectPtr* found = folded ? set->FindFolded(key) : set->Find(name);
    return found ? found->get() : nullptr;
}

// The class check of one pair of classes answers the same each time; most
// pairs repeat the previous pair's classes.
class ClassCheck {
public:
    explicit ClassCheck(TabModel& tab) : m_Tab(tab) {}

    bool Mappable(const QString& sourceClass, const QString& targetClass) {
        if (m_HasLast && sourceClass == m_Last.first && targetClass == m_Last.second)
            return m_LastAnswer;
        std::pair<QString, QString> classes(sourceClass, targetClass);
        auto known = m_Known.constFind(classes);
        if (known == m_Known.constEnd())
            known = m_Known.insert(
                classes, IsMappable(m_Tab.Mapper().QuillonClasses.get(),
                                    m_Tab.Mapper().IsDerivedClass(), sourceClass, targetClass));
        m_Last = std::move(classes);
        m_LastAnswer = *known;
        m_HasLast = true;
        return m_LastAnswer;
    }

private:
    TabModel& m_Tab;
    QHash<std::pair<QString, QString>, bool> m_Known;
    std::pair<QString, QString> m_Last;
    bool m_LastAnswer = false;
    bool m_HasLast = false;
};

}  // namespace

void AutoMap(TabModel& tab) {
    QString message;
    {
        TabModel::Action action(tab);
        const int noted = tab.SelectedRow();
        MapList& sources = tab.SourceList();
        MapList& targets = tab.TargetList();
        // The targets of each name, top first: the first one left is the one
        // the walk from the top would meet. Each name leads to its first row,
        // each row to the next of the same name.
        const int targetCount = targets.ListCount();
        // Whether a target's name is its own fold; a matched target's key is
        // the source's key, so only this flag is kept per target.
        std::vector<char> targetFolded(static_cast<size_t>(targetCount));
        QHash<QString, int> firstOfName;
        firstOfName.reserve(targetCount);
        std::vector<int> nextOfName(static_cast<size_t>(targetCount), -1);
        for (int row = targetCount - 1; row >= 0; --row) {
            MatchKey match(targets.ListText(row));
            targetFolded[static_cast<size_t>(row)] = match.folded;
            int& first = firstOfName[match.key];
            if (first != 0) nextOfName[static_cast<size_t>(row)] = first - 1;
            first = row + 1;  // 0: no row (a new entry)
        }
        ClassCheck classes(tab);

        struct Pair {
            int source;
            int target;
            MatchKey key;
        };
        std::vector<Pair> pairs;
        pairs.reserve(static_cast<size_t>(std::min(sources.ListCount(), targetCount)));
        // The walk pairs names alone; the class check only ends it, so the
        // pairs before the first refused one are the walk's either way, and
        // the checks follow in walk order.
        for (int row = sources.ListCount() - 1; row >= 0 && !firstOfName.isEmpty(); --row) {
            MatchKey match(sources.ListText(row));
            const auto it = firstOfName.find(match.key);
            if (it == firstOfName.end() || *it == 0) continue;
            const int target = *it - 1;
            const int next = nextOfName[static_cast<size_t>(target)];
            *it = next < 0 ? 0 : next + 1;
            pairs.push_back({row, target, std::move(match)});
        }
        bool refused = false;
        for (size_t p = 0; p < pairs.size(); ++p) {
            const Pair& pair = pairs[p];
            const QString& key = sources.ListText(pair.source);
            const QString& item = targets.ListText(pair.target);
            const CDbObject* s = ObjectOf(tab.Sources(), key, pair.key.key, pair.key.folded);
            const CDbObject* t = ObjectOf(tab.Targets(), item, pair.key.key,
                                          targetFolded[static_cast<size_t>(pair.target)] != 0);
            if (!s || !t || !classes.Mappable(s->Class(), t->Class())) {
                QString pairKey = key, pairItem = item;
                int keyColumn = 0;
                message = MappingActions::RefusalOf(tab, pairKey, pairItem, keyColumn)
                              .value_or(QString());
                refused = true;
                pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(p), pairs.end());
                break;
            }
        }
        if (!pairs.empty()) {
            // The pairs as MappingActions::AddPair files them, with the tab's
            // set looked up once and each key folded once.
            CGridMapping& set = MappingSetOf(tab.Mapper().GridMappings, tab.GridName());
            MapTable& table = tab.Table();
            set.Reserve(static_cast<int>(pairs.size()), 0);
            table.Reserve(static_cast<int>(pairs.size()), 0);
            std::vector<int> sourceRows, targetRows;
            sourceRows.reserve(pairs.size());
            targetRows.reserve(pairs.size());
            // Row 1 stays blank only while blank pairs fill it; adding to a
            // key's row never empties a row.
            bool blankFirstRow = table.IsBlankRow(1);
            for (const Pair& pair : pairs) {
                const QString& key = sources.ListText(pair.source);
                const QString& item = targets.ListText(pair.target);
                if (pair.key.folded)
                    set.AddFolded(pair.key.key, key, item, 0);
                else
                    set.Add(key, item, 0);
                if (blankFirstRow) {
                    table.SetRow(1, key, item, 0);
                    blankFirstRow = key.isEmpty() && item.isEmpty();
                } else {
                    table.AddToKeyRow(key, item, 0);
                }
                sourceRows.push_back(pair.source);
                targetRows.push_back(pair.target);
            }
            // Sources were taken from the bottom up.
            std::reverse(sourceRows.begin(), sourceRows.end());
            std::sort(targetRows.begin(), targetRows.end());
            sources.RemoveRows(sourceRows);
            targets.RemoveRows(targetRows);
            tab.Mapper().MappingsModified = true;
        }
        if (!refused && noted >= 1 && !tab.Table().Cell(noted, 0).isEmpty())
            MappingActions::SelectGridRow(tab, noted);
    }
    if (!message.isEmpty())
        tab.Mapper().Report().Message(Reporter::Kind::Error, message, MappingActions::kMessageTitle,
                                      Reporter::Buttons::Ok);
    MappingActions::UpdateButtons(tab);
}
