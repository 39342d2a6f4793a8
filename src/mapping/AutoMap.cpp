#include "mapping/AutoMap.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"

#include <QHash>

#include <algorithm>
#include <vector>

void AutoMap(TabModel& tab) {
    QString message;
    {
        TabModel::Action action(tab);
        const int noted = tab.SelectedRow();
        MapList& sources = tab.SourceList();
        MapList& targets = tab.TargetList();
        // The targets of each upper-cased name, top first: the first one left
        // is the one the walk from the top would meet. Each name leads to its
        // first row, each row to the next of the same name.
        const int targetCount = targets.ListCount();
        QHash<QString, int> firstOfName;
        firstOfName.reserve(targetCount);
        std::vector<int> nextOfName(static_cast<size_t>(targetCount), -1);
        for (int row = targetCount - 1; row >= 0; --row) {
            int& first = firstOfName[targets.ListText(row).toUpper()];
            if (first != 0) nextOfName[static_cast<size_t>(row)] = first - 1;
            first = row + 1;  // 0: no row (a new entry)
        }
        // The class check of one pair of classes answers the same each time.
        QHash<QString, bool> mappableClasses;

        struct Pair {
            int source;
            int target;
        };
        std::vector<Pair> pairs;
        bool refused = false;
        for (int row = sources.ListCount() - 1; row >= 0; --row) {
            const auto it = firstOfName.find(sources.ListText(row).toUpper());
            if (it == firstOfName.end() || *it == 0) continue;
            const int target = *it - 1;
            const QString& key = sources.ListText(row);
            const QString& item = targets.ListText(target);
            const CDbObject* s = tab.SourceObject(key);
            const CDbObject* t = tab.TargetObject(item);
            bool accepted = false;
            if (s && t) {
                const QString classes = s->Class() + QChar(u'\n') + t->Class();
                auto known = mappableClasses.constFind(classes);
                if (known == mappableClasses.constEnd())
                    known = mappableClasses.insert(
                        classes, IsMappable(tab.Mapper().QuillonClasses.get(),
                                            tab.Mapper().IsDerivedClass(), s->Class(), t->Class()));
                accepted = *known;
            }
            if (!accepted) {
                QString pairKey = key, pairItem = item;
                int keyColumn = 0;
                message = MappingActions::RefusalOf(tab, pairKey, pairItem, keyColumn)
                              .value_or(QString());
                refused = true;
                break;
            }
            pairs.push_back({row, target});
            const int next = nextOfName[static_cast<size_t>(target)];
            *it = next < 0 ? 0 : next + 1;
        }
        std::vector<int> sourceRows, targetRows;
        sourceRows.reserve(pairs.size());
        targetRows.reserve(pairs.size());
        if (!pairs.empty()) {
            // The pairs as MappingActions::AddPair files them, with the tab's
            // set looked up once.
            CGridMapping& set = MappingSetOf(tab.Mapper().GridMappings, tab.GridName());
            MapTable& table = tab.Table();
            for (const Pair& pair : pairs) {
                const QString& key = sources.ListText(pair.source);
                const QString& item = targets.ListText(pair.target);
                set.Add(key, item, 0);
                if (table.IsBlankRow(1))
                    table.SetRow(1, key, item, 0);
                else
                    table.AddToKeyRow(key, item, 0);
                sourceRows.push_back(pair.source);
                targetRows.push_back(pair.target);
            }
        }
        if (!pairs.empty()) {
            std::sort(sourceRows.begin(), sourceRows.end());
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
