#include "external/Failure.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <algorithm>
#include <cmath>

namespace quillon {

namespace {
void RequireFinite(std::initializer_list<double> values, const QString& what) {
    for (double value : values)
        if (!std::isfinite(value))
            throw Failure(
                KelvoError(QStringLiteral("%1 has a coordinate that is not a number").arg(what)));
}

QString MissingObject(qint32 oid) {
    return KelvoError(QStringLiteral("Object %1 does not exist in the workspace").arg(oid));
}

// The diagram and the object a graphic draws, both checked by one query.
void RequireDiagramAndObject(WorkspaceDatabase& db, qint32 diagramOid, qint32 objectOid) {
    const auto row = db.Row(QStringLiteral("SELECT (SELECT 1 FROM diagrams WHERE oid = ?),"
                                           " (SELECT 1 FROM objects WHERE oid = ?)"),
                            {diagramOid, objectOid});
    if (!row || row->at(0).isNull())
        throw Failure(KelvoError(QStringLiteral("Diagram %1 does not exist").arg(diagramOid)));
    if (row->at(1).isNull()) throw Failure(MissingObject(objectOid));
}

QVariant BlockOrNull(qint32 oid) {
    if (oid <= 0) return {};
    return oid;
}
}  // namespace

qint32 QuillonDataService::CreateDiagram(WorkspaceConnection& connection, const QString& name,
                                         qint32 caseOid, int sheetSizeCode, double value) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    if (sheetSizeCode < 0 || sheetSizeCode > 4)
        throw Failure(KelvoError(QStringLiteral("Sheet size code %1 is not one of 0 (A0) to 4 (A4)")
                                     .arg(sheetSizeCode)));
    SqlTransaction transaction(db);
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
    db.Execute(QStringLiteral("INSERT INTO diagram_symbols (oid, diagram_oid, object_oid, x, y,"
                              " scale, rotate, flags, symbol, label_x, label_y)"
                              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {oid, diagramOid, objectOid, x, y, scale, rotate, flags, symbol, labelX, labelY});
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateSymbolGraphic"), objectOid,
             m_WriteMode);
    transaction.Commit();
    return oid;
}

qint32 QuillonDataService::CreateConnectorGraphic(WorkspaceConnection& connection,
                                                  qint32 diagramOid, qint32 objectOid,
                                                  double labelX, double labelY,
                                                  const ConnectorPoints& points) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    RequireFinite({labelX, labelY}, QStringLiteral("The connector"));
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
    for (size_t first = 0; first < points.size(); first += kGroup) {
        const size_t count = std::min(kGroup, points.size() - first);
        QString sql =
            QStringLiteral("INSERT INTO connector_points (connector_oid, position, x, y) VALUES ");
        SqlRow values;
        values.reserve(count * 4);
        for (size_t i = first; i < first + count; ++i) {
            sql += i == first ? QStringLiteral("(?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?)");
            const auto& point = points[i];
            values.insert(values.end(), {oid, static_cast<int>(i),
                                         point ? QVariant(double(point->X)) : QVariant(),
                                         point ? QVariant(double(point->Y)) : QVariant()});
        }
        db.Execute(sql, values);
    }
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateConnectorGraphic"), objectOid,
             m_WriteMode);
    transaction.Commit();
    return oid;
}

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
    if (!found || found->at(0).isNull()) throw Failure(MissingObject(streamOid));
    if (fromBlockOid > 0 && found->at(1).isNull()) throw Failure(MissingObject(fromBlockOid));
    if (toBlockOid > 0 && found->at(2).isNull()) throw Failure(MissingObject(toBlockOid));
    const QVariant from = BlockOrNull(fromBlockOid);
    const QVariant to = BlockOrNull(toBlockOid);
    db.Execute(QStringLiteral("DELETE FROM stream_connectivity WHERE stream_oid = ?"), {streamOid});
    db.Execute(QStringLiteral("INSERT INTO stream_connectivity (stream_oid, from_oid, to_oid,"
                              " from_port, to_port) VALUES (?, ?, ?, ?, ?)"),
               {streamOid, from, to, fromPort, toPort});
    db.Audit(quillon.ApplicationName(), QStringLiteral("SetConnectivity"), streamOid, m_WriteMode);
    transaction.Commit();
}

void QuillonDataService::LinkStreams(WorkspaceConnection& connection, qint32 firstStreamOid,
                                     qint32 secondStreamOid, const QString& kind) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    if (firstStreamOid == secondStreamOid)
        throw Failure(KelvoError(QStringLiteral("A stream cannot be linked to itself")));
    SqlTransaction transaction(db);
    RequireObject(db, firstStreamOid);
    RequireObject(db, secondStreamOid);
    db.Execute(QStringLiteral("DELETE FROM stream_links WHERE first_oid = ? AND second_oid = ?"),
               {firstStreamOid, secondStreamOid});
    db.Execute(QStringLiteral("INSERT INTO stream_links (first_oid, second_oid, kind) VALUES"
                              " (?, ?, ?)"),
               {firstStreamOid, secondStreamOid, kind});
    db.Audit(quillon.ApplicationName(), QStringLiteral("LinkStreams"), firstStreamOid, m_WriteMode);
    transaction.Commit();
}

}  // namespace quillon
