#pragma once

#include "mapping/MapperModel.h"

#include <QString>
#include <QStringList>

class MapList;
class TabModel;

// The rules of the mapping model: which classes map onto which, how a pair is
// recorded and how a list cell is written. Keys name their side: key column
// 0 for a row keyed by its source, 1 for one keyed by its target.

// The longest list cell that is written in full.
constexpr int kListCellLimit = 120;
inline const QString kListCellMarker = QStringLiteral("... ...");

// True when the set files the text as a key of that side; false without a set.
bool IsMappingKey(const QString& strText, const CGridMapping* objSet, int nKeyColumn);

// The set of that name, creating the collection and the set when they are absent.
CGridMapping& MappingSetOf(std::unique_ptr<GridMappingSet>& mappings, const QString& strSetName);

// Files the pair under the key in the set of that name, creating the
// collection and the set when they are absent.
void RecordMapping(std::unique_ptr<GridMappingSet>& mappings, const QString& strKey,
                   const QString& strItem, const QString& strSetName, int nKeyColumn);

// Appends the non-empty items recorded under the key to the list, in
// recorded order, then drops the key from the set.
void RestoreItems(GridMappingSet* mappings, const QString& strSetName, const QString& strKey,
                  int nKeyColumn, MapList& list);

// May objects of the source class be mapped onto an object of the target
// class. A target class reached through derivation from one of the source
// entry's mappable classes is filed under the entry for the next time. A
// source class without an entry, or a derivation test that fails, answers
// false and files nothing.
bool IsMappable(QuillonClassSet* classes, const ClassDerivationTest& isDerivedClass,
                const QString& strSourceClass, const QString& strTargetClass);

// Several sources of the source class onto one target of the target class:
// only classes already filed in the table count.
bool IsMultiMappablePair(const QuillonClassSet* classes, const QString& strTargetClass,
                         const QString& strSourceClass);

// The list cell of the items: all of them joined by "; " when that fits
// kListCellLimit characters, else the last two, the marker and the first.
QString ListCellText(const QStringList& items);
QString ListCellText(const MappedItems& items);

// Rewrites the list cell in the column from the items recorded under the key
// (filed on the other side); a key without items leaves the cell as it is.
void RefreshListCell(TabModel& tab, int nRow, const QString& strKey, int nColumn);

// The column holding the key of a data row (1 for the blank row).
int KeyColumn(const TabModel& tab, int nRow);
