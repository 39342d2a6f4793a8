#include "mapping/AutoMap.h"

#include "app/Reporter.h"
#include "mapping/MapList.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <vector>

void AutoMap(TabModel& tab) {
    QString message;
    {
        TabModel::Action action(tab);
        const int noted = tab.SelectedRow();
        MapList& sources = tab.SourceList();
        MapList& targets = tab.TargetList();
        // The targets of each upper-cased name, top first: the first one left
        // is the one the walk from the top would meet.
        QHash<QString, std::deque<int>> byName;
        byName.reserve(targets.ListCount());
        for (int row = 0; row < targets.ListCount(); ++row)
            byName[targets.ListText(row).toUpper()].push_back(row);

        struct Pair {
            int source;
            int target;
        };
        std::vector<Pair> pairs;
        bool refused = false;
        for (int row = sources.ListCount() - 1; row >= 0; --row) {
            const auto it = byName.find(sources.ListText(row).toUpper());
            if (it == byName.end() || it->empty()) continue;
            QString key = sources.ListText(row);
            QString item = targets.ListText(it->front());
            int keyColumn = 0;
            if (const auto refusal = MappingActions::RefusalOf(tab, key, item, keyColumn)) {
                message = *refusal;
                refused = true;
                break;
            }
            pairs.push_back({row, it->front()});
            it->pop_front();
        }
        std::vector<int> sourceRows, targetRows;
        for (const Pair& pair : pairs) {
            MappingActions::AddPair(tab, sources.ListText(pair.source),
                                    targets.ListText(pair.target), 0);
            sourceRows.push_back(pair.source);
            targetRows.push_back(pair.target);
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
