/*
 * Links the sources of a mapper tab, known to the diagrams by OID, with the tab's list and mapping
 * table, which know them by display name. RowSources is the base: it turns a table row into source
 * names, and the mapping state, the row's OIDs and the search for a mapped source are all built on
 * it. ReadSimCaseDiagrams stands apart and fetches the diagrams from the workspace.
 */
#include "mapping/MapperFlowsheet.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"

#include <QSet>

namespace {

// Names the tab cannot resolve are skipped, so the result may be shorter than names and its
// positions need not match.
std::vector<qint32> OidsOf(TabModel& tab, const QStringList& names) {
    std::vector<qint32> oids;
    for (const QString& name : names)
        if (const CDbObject* object = tab.SourceObject(name)) oids.push_back(object->OID());
    return oids;
}

}  // namespace

QStringList RowSources(TabModel& tab, int nRow) {
    const MapTable& table = tab.Table();
    if (nRow < 1 || nRow > table.Rows()) return {};
    const std::optional<int> keyColumn = table.RowKeyColumn(nRow);
    if (!keyColumn) return {};
    if (*keyColumn == 0) return {table.Cell(nRow, 0)};
    const QString key = table.Cell(nRow, 1);
    if (const CGridMapping* set = tab.Mapper().MappingSet(tab.GridName()))
        if (const MappedItems* items = set->Item(key, 1)) return items->ToList();
    // A cell holding the marker is not split into names; the row then answers no sources.
    const QString cell = table.Cell(nRow, 0);
    if (cell.isEmpty() || cell.contains(kListCellMarker)) return {};
    return cell.split(QStringLiteral("; "));
}

QHash<qint32, bool> SourceMapping(TabModel& tab) {
    QHash<qint32, bool> mapped;
    const DbObjectSet* sources = tab.Sources();
    if (!sources) return mapped;
    // Names are gathered once from the whole table, so each source costs one hash lookup instead
    // of a walk over the rows.
    QSet<QString> names;
    const MapTable& table = tab.Table();
    for (int row = 1; row <= table.Rows(); ++row)
        for (const QString& name : RowSources(tab, row)) names.insert(name);
    mapped.reserve(sources->Count());
    sources->ForEach([&](const DbObjectPtr& object) {
        if (object) mapped.insert(object->OID(), names.contains(object->DisplayName()));
    });
    return mapped;
}

std::vector<qint32> SelectedSourceOids(TabModel& tab) {
    QStringList names;
    MapList& list = tab.SourceList();
    for (int row : list.SelectedRows()) names << list.ListText(row);
    return OidsOf(tab, names);
}

std::vector<qint32> RowSourceOids(TabModel& tab, int nRow) {
    return OidsOf(tab, RowSources(tab, nRow));
}

bool SelectSourceOnTab(TabModel& tab, qint32 nOID) {
    const CDbObject* object = tab.FindSource(nOID);
    if (!object) return false;
    const QString name = object->DisplayName();
    MapList& list = tab.SourceList();
    // The list is tried first, so the table is walked only for a source that has no entry there.
    if (const int entry = list.FindText(name); entry >= 0) {
        list.SelectOnly(entry);
        return true;
    }
    const MapTable& table = tab.Table();
    for (int row = 1; row <= table.Rows(); ++row) {
        if (!RowSources(tab, row).contains(name)) continue;
        list.ClearSelection();
        MappingActions::SelectGridRow(tab, row);
        MappingActions::ShowRemovable(tab, 1);
        MappingActions::UpdateButtons(tab);
        return true;
    }
    return false;
}

TabModel* TabDrawingObject(MapperModel& mapper, qint32 nOID) {
    // Blocks are asked before streams, so an OID known to both tabs answers the Block tab.
    for (TabKind kind : {TabKind::Block, TabKind::Stream})
        if (mapper.Tab(kind).FindSource(nOID)) return &mapper.Tab(kind);
    return nullptr;
}

WorkspaceList<DiagramRecord> ReadSimCaseDiagrams(RunSession& session) {
    if (!DbConnection::IsWorkspaceOpen(session) || !session.Data())
        throw Failure(QStringLiteral("No workspace is open"));
    const SimCasePtr simCase = session.ActiveSimCase();
    // The active case wins over the session's stored ID; an ID below 1 means no case and gives an
    // empty list.
    const qint32 oid = simCase ? simCase->OID() : session.SimCaseID();
    if (oid < 1) return {};
    return session.Data()->GetDiagrams(*session.Connection(), oid);
}
