#pragma once

#include "mapping/TabModel.h"

#include <QString>

#include <optional>

class MapList;

// What the engineer does by hand on one tab: Map, UnMap, Add, Remove, the
// removable list of the selected row, and the rules of the five buttons.
// Every message goes through the mapper's reporter, as an error titled
// "Error" with an OK button.
namespace MappingActions {

inline const QString kMessageTitle = QStringLiteral("Error");
inline const QString kOnlyOneItem =
    QStringLiteral("Only one source item or target item can be mapped");
inline const QString kOnlyOnePipingSystem =
    QStringLiteral("Only one source piping-system can be mapped");

struct MapDirection {
    MapList* KeyList = nullptr;
    MapList* OtherList = nullptr;
    int KeyColumn = 0;
};

// Records the pair and writes it into the row keyed by the key on that side
// (or the blank row 1), else into a new last row; answers the row.
int AddPair(TabModel& tab, const QString& strKey, const QString& strItem, int nKeyColumn);

// Which side keys the row that Map makes; nullopt (after its message) when
// the selection cannot be mapped.
std::optional<MapDirection> GetMapDirection(TabModel& tab);
// The sides of the selected row; nullopt when the tab has no mapping set.
std::optional<MapDirection> GetMapDirectionOfRow(TabModel& tab);

// The refusal of a pair: nothing when the pair may be mapped, "" when an
// object is missing, else the "Cannot map" text. May swap the pair (Map's
// one source onto one target of a multi-mappable pair).
std::optional<QString> RefusalOf(TabModel& tab, QString& strKey, QString& strItem, int& nKeyColumn,
                                 std::optional<int> nCount = std::nullopt);
// RefusalOf, showing the refusal's message; true when accepted.
bool CheckClasses(TabModel& tab, QString& strKey, QString& strItem, int& nKeyColumn,
                  std::optional<int> nCount = std::nullopt);

void MapSelected(TabModel& tab);
void UnMapRow(TabModel& tab);
void AddToRow(TabModel& tab);
void RemoveFromRow(TabModel& tab);

void ShowRemovable(TabModel& tab, int nColumn);
void SelectGridRow(TabModel& tab, int nRow);
void DeleteGridRow(TabModel& tab, int nRow);
void BlankFirstRow(TabModel& tab);
void SortListEntries(MapList& list);

// The common class of the selected sources; nullopt when they differ or one
// has no object.
std::optional<QString> HaveSameClass(TabModel& tab);
TabButtons EnableTabButtons(TabModel& tab);
void UpdateButtons(TabModel& tab);

}  // namespace MappingActions
