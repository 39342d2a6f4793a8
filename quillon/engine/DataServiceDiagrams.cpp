/*
 * Creates diagrams with their symbols and connectors, records which blocks a stream joins and
 * which streams are linked, and reads whole diagrams back for a simulation case. Each write opens
 * a transaction, checks the OIDs it is given, stores its rows, audits and commits, so a failure
 * thrown on the way leaves nothing half stored. A graphic can only be added once its diagram and
 * its object exist. Connectors store no ends of their own: reading takes them from the stream
 * connectivity of the object drawn, so a later SetConnectivity changes what an existing connector
 * reports.
 */
#include "external/Failure.h"
#include "quillon/engine/DrawingFailures.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon {

namespace {
// The callers run this before they open a transaction, so a NaN or an infinity is refused without
// touching the database.
void RequireFinite(std::initializer_list<double> values, const QString& what) {
    if (!AllFinite(values)) throw Failure(NotANumberFailure(what));
}

// The diagram and the object a graphic draws, both checked by one query.
void RequireDiagramAndObject(WorkspaceDatabase& db, qint32 diagramOid, qint32 objectOid) {
    // Each inner SELECT gives 1 or NULL, so one row comes back even when both are missing. The
    // diagram is tested first, so with both missing the failure names the diagram.
    const auto row = db.Row(QStringLiteral("SELECT (SELECT 1 FROM diagrams WHERE oid = ?),"
                                           " (SELECT 1 FROM objects WHERE oid = ?)"),
                            {diagramOid, objectOid});
    if (!row || row->at(0).isNull()) throw Failure(MissingDiagramFailure(diagramOid));
    if (row->at(1).isNull()) throw Failure(MissingObjectFailure(objectOid));
}

// Text that is no number, or an invalid variant, gives the fallback instead of a failure, so one
// bad cell does not stop a whole diagram from being read.
double Number(const QVariant& value, double otherwise = 0) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : otherwise;
}

// The symbols, the connectors with their points and connectivity, and the
// simulator of the objects drawn.
void ReadDrawing(WorkspaceDatabase& db, DiagramRecord& diagram) {
    // The LEFT JOIN keeps a symbol whose object has no row any more; its object name and class are
    // then empty.
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT s.oid, s.object_oid, o.name, o.application_class, s.x, s.y,"
                            " s.scale, s.rotate, s.flags, s.symbol, s.label_x, s.label_y,"
                            " o.application FROM diagram_symbols s LEFT JOIN objects o ON o.oid ="
                            " s.object_oid WHERE s.diagram_oid = ? ORDER BY s.oid"),
             {diagram.OID})) {
        DiagramSymbolRecord symbol;
        symbol.OID = row[0].toInt();
        symbol.ObjectOID = row[1].toInt();
        symbol.ObjectName = row[2].toString();
        symbol.ApplicationClass = row[3].toString();
        symbol.X = Number(row[4]);
        symbol.Y = Number(row[5]);
        // The fallback is 1 here and not 0, because a scale of 0 would shrink the symbol to
        // nothing.
        symbol.Scale = Number(row[6], 1);
        symbol.Rotate = Number(row[7]);
        symbol.Flags = row[8].toInt();
        symbol.Symbol = row[9].toString();
        symbol.LabelX = Number(row[10]);
        symbol.LabelY = Number(row[11]);
        // The first object with an application names it for the whole diagram. Symbols with the
        // applications "", "A" and "B" give "A"; the connectors below are asked only if no symbol
        // had one.
        if (diagram.Application.isEmpty()) diagram.Application = row[12].toString();
        diagram.Symbols.push_back(std::move(symbol));
    }
    // Maps a connector's OID to its index in Connectors. An index stays right while the list
    // grows, where a pointer to an element could be left dangling.
    QHash<qint32, size_t> connectorAt;
    // The upsert in SetConnectivity relies on stream_oid being unique in stream_connectivity, so
    // this join cannot return a connector twice.
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT k.oid, k.object_oid, o.name, k.label_x, k.label_y, c.from_oid,"
                            " c.to_oid, o.application FROM diagram_connectors k LEFT JOIN objects"
                            " o ON o.oid = k.object_oid LEFT JOIN stream_connectivity c ON"
                            " c.stream_oid = k.object_oid WHERE k.diagram_oid = ? ORDER BY k.oid"),
             {diagram.OID})) {
        DiagramConnectorRecord connector;
        connector.OID = row[0].toInt();
        connector.ObjectOID = row[1].toInt();
        connector.ObjectName = row[2].toString();
        connector.LabelX = Number(row[3]);
        connector.LabelY = Number(row[4]);
        // NULL converts to 0, so an open end and a stream with no connectivity row both read as 0.
        connector.FromOID = row[5].toInt();
        connector.ToOID = row[6].toInt();
        if (diagram.Application.isEmpty()) diagram.Application = row[7].toString();
        // The size before push_back is the index the connector is about to get, so this line has
        // to come first.
        connectorAt.insert(connector.OID, diagram.Connectors.size());
        diagram.Connectors.push_back(std::move(connector));
    }
    // One query fetches the points of all the diagram's connectors. Sorting by position within a
    // connector lets each point simply be appended.
    for (const auto& row :
         db.Rows(QStringLiteral("SELECT p.connector_oid, p.x, p.y FROM connector_points p JOIN"
                                " diagram_connectors k ON k.oid = p.connector_oid WHERE"
                                " k.diagram_oid = ? ORDER BY p.connector_oid, p.position"),
                 {diagram.OID})) {
        const auto at = connectorAt.constFind(row[0].toInt());
        if (at == connectorAt.constEnd()) continue;
        auto& points = diagram.Connectors[*at].Points;
        // A point lacking either coordinate becomes an empty entry and is not dropped, so the
        // points after it keep their place. CreateConnectorGraphic stores an empty point as two
        // NULLs, which come back here as the same empty entry.
        if (row[1].isNull() || row[2].isNull())
            points.emplace_back(std::nullopt);
        else
            points.emplace_back(DiagramPoint{Number(row[1]), Number(row[2])});
    }
}

// Turns an OID of 0 or less, meaning no block, into NULL. An end given as -1 is therefore stored
// as NULL and read back as 0.
QVariant BlockOrNull(qint32 oid) {
    if (oid <= 0) return {};
    return oid;
}
}  // namespace

// Returns the new diagram's OID. A caseOid of 0 or less makes a diagram without a process case,
// which GetDiagrams reports as case -1. A value that is not finite is stored as 0, unlike the
// coordinates of graphics, which are refused.
qint32 QuillonDataService::CreateDiagram(WorkspaceConnection& connection, const QString& name,
                                         qint32 caseOid, int sheetSizeCode, double value) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    if (sheetSizeCode < 0 || sheetSizeCode > 4)
        throw Failure(KelvoError(QStringLiteral("Sheet size code %1 is not one of 0 (A0) to 4 (A4)")
                                     .arg(sheetSizeCode)));
    SqlTransaction transaction(db);
    // Checked inside the transaction, so the check and the insert work on the same state of the
    // database.
    if (caseOid > 0) RequireProcessCase(db, caseOid);
    const qint32 oid = db.NextOid();
    db.Execute(QStringLiteral("INSERT INTO diagrams (oid, name, case_oid, sheet_size,"
                              " diagram_value) VALUES (?, ?, ?, ?, ?)"),
               {oid, name, caseOid > 0 ? QVariant(caseOid) : QVariant(), sheetSizeCode,
                std::isfinite(value) ? value : 0.0});
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateDiagram"), oid, m_WriteMode);
    transaction.Commit();
    return oid;
}

// Draws one object on one diagram and returns the OID of the symbol, not of the object. Nothing
// here looks for an earlier symbol of the same object, so a repeated call asks for a second one.
qint32 QuillonDataService::CreateSymbolGraphic(WorkspaceConnection& connection, qint32 diagramOid,
                                               qint32 objectOid, double x, double y, double scale,
                                               double rotate, qint32 flags, const QString& symbol,
                                               double labelX, double labelY) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    RequireFinite({x, y, scale, rotate, labelX, labelY}, QStringLiteral("The symbol"));
    SqlTransaction transaction(db);
    RequireDiagramAndObject(db, diagramOid, objectOid);
    const qint32 oid = db.NextOid();
    db.ExecuteLastWrite(
        QStringLiteral("INSERT INTO diagram_symbols (oid, diagram_oid, object_oid, x, y,"
                       " scale, rotate, flags, symbol, label_x, label_y)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {oid, diagramOid, objectOid, x, y, scale, rotate, flags, symbol, labelX, labelY});
    // The audit entry names the object drawn, while CreateDiagram's names the new diagram itself.
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateSymbolGraphic"), objectOid,
             m_WriteMode);
    transaction.Commit();
    return oid;
}

// Stores the connector and then its points under the connector's new OID. An empty list of points
// is accepted and stores the connector alone.
qint32 QuillonDataService::CreateConnectorGraphic(WorkspaceConnection& connection,
                                                  qint32 diagramOid, qint32 objectOid,
                                                  double labelX, double labelY,
                                                  const ConnectorPoints& points) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    RequireFinite({labelX, labelY}, QStringLiteral("The connector"));
    // All the points are checked before the first write. Empty points have no coordinates to check
    // and pass.
    for (const auto& point : points)
        if (point) RequireFinite({point->X, point->Y}, QStringLiteral("The connector"));
    SqlTransaction transaction(db);
    RequireDiagramAndObject(db, diagramOid, objectOid);
    const qint32 oid = db.NextOid();
    db.Execute(QStringLiteral("INSERT INTO diagram_connectors (oid, diagram_oid, object_oid,"
                              " label_x, label_y) VALUES (?, ?, ?, ?, ?)"),
               {oid, diagramOid, objectOid, labelX, labelY});
    // Points go in groups of up to 32 rows per statement; the text depends
    // only on the group's size, every value is bound.
    constexpr size_t kGroup = 32;
    // Built on the first call and kept for later ones. The entry at index n is the statement for n
    // rows, so a short last group has a text of its own.
    static const std::vector<QString> texts = RowGroupTexts(
        QStringLiteral(
            "INSERT INTO connector_points (connector_oid, position, x, y) VALUES (?, ?, ?, ?)"),
        QStringLiteral("(?, ?, ?, ?)"), kGroup);
    const QVariant boundOid(oid);
    SqlRow values;
    // 70 points go as groups of 32, 32 and 6, using texts[32] twice and texts[6] once.
    for (size_t first = 0; first < points.size(); first += kGroup) {
        const size_t count = std::min(kGroup, points.size() - first);
        values.clear();
        values.reserve(count * 4);
        for (size_t i = first; i < first + count; ++i) {
            const auto& point = points[i];
            // The four values must follow the column order of the statement. The position is the
            // index in the whole list and not in the group: the first point of the second group
            // gets 32, which keeps the order ReadDrawing sorts by.
            values.insert(values.end(), {boundOid, static_cast<int>(i),
                                         point ? QVariant(double(point->X)) : QVariant(),
                                         point ? QVariant(double(point->Y)) : QVariant()});
        }
        db.Execute(texts[count], values);
    }
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateConnectorGraphic"), objectOid,
             m_WriteMode);
    transaction.Commit();
    return oid;
}

// Returns the diagrams among the members of a simulation case, in member order, each with its full
// drawing.
WorkspaceList<DiagramRecord> QuillonDataService::GetDiagrams(WorkspaceConnection& connection,
                                                             qint32 simCaseOid) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    // Each diagram takes several queries; the snapshot makes them all see the same state, so a
    // write in between cannot mix old symbols with new connectors.
    const ReadSnapshot snapshot(db);
    // Tells an unknown case, which is a failure, from a case without diagrams, which gives an
    // empty list.
    if (!db.Scalar(QStringLiteral("SELECT 1 FROM simulation_cases WHERE oid = ?"), {simCaseOid})
             .isValid())
        throw Failure(
            KelvoError(QStringLiteral("Simulation case %1 does not exist").arg(simCaseOid)));
    WorkspaceList<DiagramRecord> diagrams;
    // The inner join drops members that are not diagrams, and the LEFT JOIN keeps diagrams without
    // a process case. The run description belongs to the diagram's own process case, not to the
    // simulation case asked for.
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT d.oid, d.name, d.case_oid, p.name, d.sheet_size,"
                            " d.diagram_value, (SELECT r.value FROM results r WHERE r.oid = 1 AND"
                            " r.case_oid = d.case_oid AND r.attribute = 'RunDescription' AND"
                            " r.component_index = 0) FROM simulation_case_members m JOIN diagrams"
                            " d ON d.oid = m.member_oid LEFT JOIN process_cases p ON p.oid ="
                            " d.case_oid WHERE m.case_oid = ? ORDER BY m.position"),
             {simCaseOid})) {
        DiagramRecord diagram;
        diagram.OID = row[0].toInt();
        diagram.Name = row[1].toString();
        diagram.CaseOID = row[2].isNull() ? -1 : row[2].toInt();
        diagram.CaseName = row[3].toString();
        diagram.SheetSizeCode = row[4].toInt();
        diagram.Value = Number(row[5]);
        diagram.RunDescription = row[6].toString();
        // ReadDrawing selects by the diagram's OID, so the OID must be set before this call.
        ReadDrawing(db, diagram);
        diagrams.Add(std::move(diagram));
    }
    return diagrams;
}

// Sets both ends and both ports of a stream at once; nothing of an earlier row is kept. Blocks 12
// and 0 store 12 as the source and NULL as the target, even if the stream had a target before.
void QuillonDataService::SetConnectivity(WorkspaceConnection& connection, qint32 streamOid,
                                         qint32 fromBlockOid, qint32 toBlockOid,
                                         const QString& fromPort, const QString& toPort) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    SqlTransaction transaction(db);
    // The stream and both blocks, checked in that order by one query.
    const auto found = db.Row(QStringLiteral("SELECT (SELECT 1 FROM objects WHERE oid = ?),"
                                             " (SELECT 1 FROM objects WHERE oid = ?),"
                                             " (SELECT 1 FROM objects WHERE oid = ?)"),
                              {streamOid, fromBlockOid, toBlockOid});
    if (!found || found->at(0).isNull()) throw Failure(MissingObjectFailure(streamOid));
    // An OID of 0 or less also finds no object, so a block is only called missing when its OID is
    // positive. The stream has no such exception.
    if (fromBlockOid > 0 && found->at(1).isNull())
        throw Failure(MissingObjectFailure(fromBlockOid));
    if (toBlockOid > 0 && found->at(2).isNull()) throw Failure(MissingObjectFailure(toBlockOid));
    const QVariant from = BlockOrNull(fromBlockOid);
    const QVariant to = BlockOrNull(toBlockOid);
    // One statement replaces the stream's row, or adds it.
    db.ExecuteLastWrite(
        QStringLiteral("INSERT INTO stream_connectivity (stream_oid, from_oid, to_oid,"
                       " from_port, to_port) VALUES (?, ?, ?, ?, ?) ON CONFLICT"
                       " (stream_oid) DO UPDATE SET from_oid = excluded.from_oid,"
                       " to_oid = excluded.to_oid, from_port = excluded.from_port,"
                       " to_port = excluded.to_port"),
        {streamOid, from, to, fromPort, toPort});
    db.Audit(quillon.ApplicationName(), QStringLiteral("SetConnectivity"), streamOid, m_WriteMode);
    transaction.Commit();
}

// A link is an ordered pair: linking 5 to 9 and then 9 to 5 gives two rows, while linking 5 to 9
// again replaces the first row and its kind.
void QuillonDataService::LinkStreams(WorkspaceConnection& connection, qint32 firstStreamOid,
                                     qint32 secondStreamOid, const QString& kind) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    if (firstStreamOid == secondStreamOid)
        throw Failure(KelvoError(QStringLiteral("A stream cannot be linked to itself")));
    SqlTransaction transaction(db);
    RequireObject(db, firstStreamOid);
    RequireObject(db, secondStreamOid);
    // Removing the old link first leaves one row per pair. Both statements share the transaction,
    // so a failed insert also brings the old link back.
    db.Execute(QStringLiteral("DELETE FROM stream_links WHERE first_oid = ? AND second_oid = ?"),
               {firstStreamOid, secondStreamOid});
    db.Execute(QStringLiteral("INSERT INTO stream_links (first_oid, second_oid, kind) VALUES"
                              " (?, ?, ?)"),
               {firstStreamOid, secondStreamOid, kind});
    db.Audit(quillon.ApplicationName(), QStringLiteral("LinkStreams"), firstStreamOid, m_WriteMode);
    transaction.Commit();
}

}  // namespace quillon
