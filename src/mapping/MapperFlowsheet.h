#pragma once

#include "external/WorkspaceRecords.h"
#include "mapping/TabModel.h"

#include <QHash>
#include <QStringList>

#include <vector>

class MapperModel;
class RunSession;

// What the flowsheet view of the mapper shows of the tabs, and what a click
// on a drawing does to them. The diagrams draw simulation objects: the
// blocks are the Equipment tab's sources, the streams the Streams tab's.

// Which sources of the tab are mapped, by OID: a source is mapped while a
// row of the tab's mapping table holds it on the source side.
QHash<qint32, bool> SourceMapping(TabModel& tab);

// The source items a data row of the table holds: its key when a source
// keys it, else the items recorded under its target (read from its list
// cell when the mapping set has none).
QStringList RowSources(TabModel& tab, int nRow);

// The OIDs of the source-list entries selected, and of the sources of a row.
std::vector<qint32> SelectedSourceOids(TabModel& tab);
std::vector<qint32> RowSourceOids(TabModel& tab, int nRow);

// Selects the source with that OID on the tab as a click on it would: its
// entry in the source list while unmapped, else the first row that holds
// it, with the row's removable items. False when the tab shows no such source.
bool SelectSourceOnTab(TabModel& tab, qint32 nOID);

// The tab whose sources the diagrams draw with that OID; nullptr for none.
TabModel* TabDrawingObject(MapperModel& mapper, qint32 nOID);

// The diagrams of the run's simulation case, through the data service; none
// when no simulation case is chosen. Raises Failure without an open workspace.
WorkspaceList<DiagramRecord> ReadSimCaseDiagrams(RunSession& session);
