#include "external/Failure.h"
#include "quillon/engine/DrawingFailures.h"
#include "quillon/engine/ExistingOids.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/SqlDialect.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSet>

#include <algorithm>
#include <utility>

// The calls that draw or connect many objects at once: every row is checked
// first, as its own call checks it, then the rows that pass are stored a
// group of rows per statement.
namespace quillon {

namespace {

// Rows per statement; the text depends only on the group's size, every
// value is bound.
constexpr size_t kGroup = 64;
// Rows per piece (see StoreInPieces).
constexpr size_t kPiece = 512;
// The connectivity rows of a call come in the order of the blocks' ports,
// so each group touches pages all over the table and its indexes, and a
// statement copies every page it changes first; a whole piece in one
// statement copies each page once.
constexpr size_t kConnectivityGroup = kPiece;

bool DiagramExists(WorkspaceDatabase& db, qint32 oid) {
    return db.Scalar(QStringLiteral("SELECT 1 FROM diagrams WHERE oid = ?"), {oid}).isValid();
}

// Runs one statement per group of the rows first..last-1: append(from,
// count, values) appends the values of rows from..from+count-1.
template <typename Append>
void InsertInGroups(WorkspaceDatabase& db, const std::vector<QString>& texts, size_t first,
                    size_t last, size_t valuesPerRow, Append append) {
    SqlRow values;
    for (size_t from = first; from < last; from += kGroup) {
        const size_t count = std::min(kGroup, last - from);
        values.clear();
        values.reserve(count * valuesPerRow);
        append(from, count, values);
        db.Execute(texts[count], values);
    }
}

// Inside a unit, the pages its earlier calls changed fill the page cache; a
// many-row call writes them out first, so its lookups have room to read into.
void MakeRoomForLookups(WorkspaceDatabase& db) {
    if (db.InUnit()) db.Dialect().WriteOutChangedPages(db.Handle());
}

// The rows that passed their checks are stored a piece at a time, each
// piece in a call transaction of its own: what a call may have to undo is
// kept in memory until it ends. write(first, last) stores the passed rows
// first..last-1. Answers how many were stored; a piece that fails is undone
// whole and ends the writing.
template <typename Write>
size_t StoreInPieces(WorkspaceDatabase& db, size_t count, Write write) {
    for (size_t first = 0; first < count; first += kPiece) {
        try {
            SqlTransaction transaction(db);
            write(first, std::min(count, first + kPiece));
            transaction.Commit();
        } catch (const std::exception&) {
            return first;
        }
    }
    return count;
}

// The answers up to the first passed row that was not stored.
void EndAnswersAt(std::vector<RowAnswer>& answers, const std::vector<size_t>& passed,
                  size_t stored) {
    if (stored < passed.size()) answers.resize(passed[stored]);
}

// Appends the values of one row, each made in place.
template <typename Row, typename... Values>
void AppendRow(Row& row, Values&&... values) {
    (row.emplace_back(std::forward<Values>(values)), ...);
}

SqlValue BlockValueOrNull(qint32 oid) {
    if (oid <= 0) return SqlValue::Null();
    return oid;
}

bool ConnectorIsFinite(const ConnectorGraphicRow& row) {
    if (!AllFinite({row.LabelX, row.LabelY})) return false;
    for (const auto& point : row.Points)
        if (point && !AllFinite({point->X, point->Y})) return false;
    return true;
}

// The rows of a drawing call that pass the checks their own calls make, in
// order: finite numbers, the diagram, the object; the others answered with
// the refusal. The checks see what a write would, and a spoiled unit is raised.
template <typename Row, typename IsFinite>
std::vector<size_t> CheckDrawnRows(WorkspaceDatabase& db, qint32 diagramOid,
                                   const std::vector<Row>& rows, const QString& what,
                                   std::vector<RowAnswer>& answers, IsFinite isFinite) {
    std::vector<size_t> passed;
    SqlTransaction checks(db);
    std::vector<char> finite(rows.size());
    std::vector<qint32> drawn;
    for (size_t i = 0; i < rows.size(); ++i) {
        finite[i] = isFinite(rows[i]);
        if (finite[i]) drawn.push_back(rows[i].ObjectOID);
    }
    const bool diagram = !drawn.empty() && DiagramExists(db, diagramOid);
    const ExistingOids found(db, QStringLiteral("objects"),
                             diagram ? std::move(drawn) : std::vector<qint32>());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!finite[i])
            answers[i].Refused = Failure(NotANumberFailure(what));
        else if (!diagram)
            answers[i].Refused = Failure(MissingDiagramFailure(diagramOid));
        else if (!found.Contains(rows[i].ObjectOID))
            answers[i].Refused = Failure(MissingObjectFailure(rows[i].ObjectOID));
        else
            passed.push_back(i);
    }
    checks.Commit();
    return passed;
}

}  // namespace

std::vector<RowAnswer> QuillonDataService::CreateSymbolGraphics(
    WorkspaceConnection& connection, qint32 diagramOid, const std::vector<SymbolGraphicRow>& rows) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    std::vector<RowAnswer> answers(rows.size());
    if (rows.empty()) return answers;
    MakeRoomForLookups(db);
    const std::vector<size_t> passed = CheckDrawnRows(
        db, diagramOid, rows, QStringLiteral("The symbol"), answers, [](const SymbolGraphicRow& r) {
            return AllFinite({r.X, r.Y, r.Scale, r.Rotate, r.LabelX, r.LabelY});
        });
    static const std::vector<QString> texts = RowGroupTexts(
        QStringLiteral("INSERT INTO diagram_symbols (oid, diagram_oid, object_oid, x, y,"
                       " scale, rotate, flags, symbol, label_x, label_y)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), kGroup);
    const QVariant boundDiagram(diagramOid);
    const QString application = quillon.ApplicationName();
    const size_t stored = StoreInPieces(db, passed.size(), [&](size_t first, size_t last) {
        for (size_t k = first; k < last; ++k) answers[passed[k]].OID = db.NextOid();
        InsertInGroups(db, texts, first, last, 11, [&](size_t from, size_t count, SqlRow& values) {
            for (size_t k = from; k < from + count; ++k) {
                const SymbolGraphicRow& r = rows[passed[k]];
                AppendRow(values, answers[passed[k]].OID, boundDiagram, r.ObjectOID, r.X, r.Y,
                          r.Scale, r.Rotate, r.Flags, r.Symbol, r.LabelX, r.LabelY);
            }
        });
        for (size_t k = first; k < last; ++k)
            db.Audit(application, QStringLiteral("CreateSymbolGraphic"), rows[passed[k]].ObjectOID,
                     m_WriteMode);
    });
    EndAnswersAt(answers, passed, stored);
    return answers;
}

std::vector<RowAnswer> QuillonDataService::CreateConnectorGraphics(
    WorkspaceConnection& connection, qint32 diagramOid,
    const std::vector<ConnectorGraphicRow>& rows) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    std::vector<RowAnswer> answers(rows.size());
    if (rows.empty()) return answers;
    MakeRoomForLookups(db);
    const std::vector<size_t> passed = CheckDrawnRows(
        db, diagramOid, rows, QStringLiteral("The connector"), answers, ConnectorIsFinite);
    static const std::vector<QString> connectorTexts =
        RowGroupTexts(QStringLiteral("INSERT INTO diagram_connectors (oid, diagram_oid, object_oid,"
                                     " label_x, label_y) VALUES (?, ?, ?, ?, ?)"),
                      QStringLiteral("(?, ?, ?, ?, ?)"), kGroup);
    static const std::vector<QString> pointTexts = RowGroupTexts(
        QStringLiteral(
            "INSERT INTO connector_points (connector_oid, position, x, y) VALUES (?, ?, ?, ?)"),
        QStringLiteral("(?, ?, ?, ?)"), kGroup);
    const QVariant boundDiagram(diagramOid);
    const QString application = quillon.ApplicationName();
    const size_t stored = StoreInPieces(db, passed.size(), [&](size_t first, size_t last) {
        size_t pointCount = 0;
        for (size_t k = first; k < last; ++k) {
            answers[passed[k]].OID = db.NextOid();
            pointCount += rows[passed[k]].Points.size();
        }
        InsertInGroups(db, connectorTexts, first, last, 5,
                       [&](size_t from, size_t count, SqlRow& values) {
                           for (size_t k = from; k < from + count; ++k) {
                               const ConnectorGraphicRow& r = rows[passed[k]];
                               AppendRow(values, answers[passed[k]].OID, boundDiagram, r.ObjectOID,
                                         r.LabelX, r.LabelY);
                           }
                       });
        // The points of the piece's connectors, in connector and point
        // order, each group filled across connectors.
        size_t connector = first;
        size_t position = 0;
        InsertInGroups(db, pointTexts, 0, pointCount, 4, [&](size_t, size_t count, SqlRow& values) {
            for (size_t k = 0; k < count; ++k) {
                while (position >= rows[passed[connector]].Points.size()) {
                    ++connector;
                    position = 0;
                }
                const auto& point = rows[passed[connector]].Points[position];
                AppendRow(values, answers[passed[connector]].OID, static_cast<int>(position),
                          point ? QVariant(double(point->X)) : QVariant(),
                          point ? QVariant(double(point->Y)) : QVariant());
                ++position;
            }
        });
        for (size_t k = first; k < last; ++k)
            db.Audit(application, QStringLiteral("CreateConnectorGraphic"),
                     rows[passed[k]].ObjectOID, m_WriteMode);
    });
    EndAnswersAt(answers, passed, stored);
    return answers;
}

std::vector<RowAnswer> QuillonDataService::SetConnectivityRows(
    WorkspaceConnection& connection, const std::vector<StreamConnectivityRow>& rows) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    std::vector<RowAnswer> answers(rows.size());
    if (rows.empty()) return answers;
    MakeRoomForLookups(db);
    std::vector<size_t> passed;
    {
        // The checks see what a write would, and a spoiled unit is raised.
        SqlTransaction checks(db);
        std::vector<qint32> named;
        named.reserve(rows.size() * 3);
        for (const StreamConnectivityRow& r : rows) {
            named.push_back(r.StreamOID);
            if (r.FromBlockOID > 0) named.push_back(r.FromBlockOID);
            if (r.ToBlockOID > 0) named.push_back(r.ToBlockOID);
        }
        const ExistingOids found(db, QStringLiteral("objects"), std::move(named));
        for (size_t i = 0; i < rows.size(); ++i) {
            const StreamConnectivityRow& r = rows[i];
            if (!found.Contains(r.StreamOID))
                answers[i].Refused = Failure(MissingObjectFailure(r.StreamOID));
            else if (r.FromBlockOID > 0 && !found.Contains(r.FromBlockOID))
                answers[i].Refused = Failure(MissingObjectFailure(r.FromBlockOID));
            else if (r.ToBlockOID > 0 && !found.Contains(r.ToBlockOID))
                answers[i].Refused = Failure(MissingObjectFailure(r.ToBlockOID));
            else
                passed.push_back(i);
        }
        checks.Commit();
    }
    // One statement replaces each stream's row, or adds it; a stream named
    // twice starts a new statement, so the later row wins as it would call
    // after call.
    static RowGroupText texts(
        QStringLiteral("INSERT INTO stream_connectivity (stream_oid, from_oid, to_oid,"
                       " from_port, to_port) VALUES (?, ?, ?, ?, ?) ON CONFLICT"
                       " (stream_oid) DO UPDATE SET from_oid = excluded.from_oid,"
                       " to_oid = excluded.to_oid, from_port = excluded.from_port,"
                       " to_port = excluded.to_port"),
        QStringLiteral("(?, ?, ?, ?, ?)"), kConnectivityGroup);
    const QString application = quillon.ApplicationName();
    const size_t stored = StoreInPieces(db, passed.size(), [&](size_t first, size_t last) {
        // Whole numbers and texts only: bound as they stand, the texts
        // straight from the rows, with no QVariant per value.
        SqlValues values;
        values.reserve(std::min(last - first, kConnectivityGroup) * 5);
        // The streams of the group being filled.
        QSet<qint32> inGroup;
        inGroup.reserve(qsizetype(std::min(last - first, kConnectivityGroup)));
        const auto flush = [&] {
            if (!inGroup.isEmpty()) db.ExecuteValues(texts.For(size_t(inGroup.size())), values);
            values.clear();
            inGroup.clear();
        };
        for (size_t k = first; k < last; ++k) {
            const StreamConnectivityRow& r = rows[passed[k]];
            if (size_t(inGroup.size()) == kConnectivityGroup || inGroup.contains(r.StreamOID))
                flush();
            inGroup.insert(r.StreamOID);
            AppendRow(values, SqlValue(r.StreamOID), BlockValueOrNull(r.FromBlockOID),
                      BlockValueOrNull(r.ToBlockOID), SqlValue(r.FromPort), SqlValue(r.ToPort));
        }
        flush();
        for (size_t k = first; k < last; ++k)
            db.Audit(application, QStringLiteral("SetConnectivity"), rows[passed[k]].StreamOID,
                     m_WriteMode);
    });
    EndAnswersAt(answers, passed, stored);
    return answers;
}

}  // namespace quillon
