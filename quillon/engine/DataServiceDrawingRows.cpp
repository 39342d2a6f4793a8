#include "external/Failure.h"
#include "quillon/engine/DrawingFailures.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/SqlDialect.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <algorithm>
#include <limits>
#include <utility>

// The calls that draw or connect many objects at once: every row is checked
// first, as its own call checks it, then the rows that pass are stored a
// group of rows per statement.
namespace quillon {

namespace {

// Rows per statement; the text depends only on the group's size, every
// value is bound.
constexpr size_t kGroup = 64;

// The objects among the OIDs asked for (with others near them). OIDs that
// lie close together, as an import hands them out, are asked for as one
// range of the key: a range whose every OID names an object is counted, not
// read; a range with gaps is asked for again in closer runs, and only a run
// with gaps has its OIDs read.
class ExistingObjects {
public:
    ExistingObjects(WorkspaceDatabase& db, std::vector<qint32> oids) {
        std::sort(oids.begin(), oids.end());
        oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
        // Counting the rows between two OIDs asked for costs less than a
        // statement of their own up to about the first gap, reading them up
        // to about the second.
        constexpr qint64 kCountedGap = 64;
        constexpr qint64 kReadGap = 8;
        ForEachRun(oids, 0, oids.size(), kCountedGap, [&](size_t first, size_t last) {
            const qint64 found = Count(db, oids[first], oids[last]);
            if (found == Width(oids[first], oids[last])) return Keep(oids[first], oids[last]);
            if (found == 0) return;
            ForEachRun(oids, first, last + 1, kReadGap, [&](size_t from, size_t to) {
                const bool counted = from == first && to == last;
                const qint64 inRun = counted ? found : Count(db, oids[from], oids[to]);
                if (inRun == Width(oids[from], oids[to]))
                    Keep(oids[from], oids[to]);
                else if (inRun > 0)
                    Read(db, oids[from], oids[to]);
            });
        });
        std::sort(m_Ranges.begin(), m_Ranges.end());
    }
    bool Contains(qint32 oid) const {
        // The last range that starts at or before the OID.
        auto at = std::upper_bound(m_Ranges.begin(), m_Ranges.end(),
                                   std::pair(oid, std::numeric_limits<qint32>::max()));
        return at != m_Ranges.begin() && oid <= (--at)->second;
    }

private:
    // Each run of sorted OIDs in [begin, end) whose neighbours lie at most
    // gap apart, as the positions of its first and last OID.
    template <typename Visit>
    static void ForEachRun(const std::vector<qint32>& oids, size_t begin, size_t end, qint64 gap,
                           Visit visit) {
        for (size_t first = begin; first < end;) {
            size_t last = first;
            while (last + 1 < end && qint64(oids[last + 1]) - oids[last] <= gap) ++last;
            visit(first, last);
            first = last + 1;
        }
    }
    static qint64 Width(qint32 low, qint32 high) { return qint64(high) - low + 1; }
    static qint64 Count(WorkspaceDatabase& db, qint32 low, qint32 high) {
        return db
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM objects WHERE oid BETWEEN ? AND ?"),
                    {low, high})
            .toLongLong();
    }
    void Keep(qint32 low, qint32 high) { m_Ranges.emplace_back(low, high); }
    void Read(WorkspaceDatabase& db, qint32 low, qint32 high) {
        for (const SqlRow& row :
             db.Rows(QStringLiteral("SELECT oid FROM objects WHERE oid BETWEEN ? AND ?"),
                     {low, high})) {
            const qint32 oid = row[0].toInt();
            m_Ranges.emplace_back(oid, oid);
        }
    }

    std::vector<std::pair<qint32, qint32>> m_Ranges;  // first, last OID; apart
};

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
    constexpr size_t kPiece = 512;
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
    const ExistingObjects found(db, diagram ? std::move(drawn) : std::vector<qint32>());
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
        const ExistingObjects found(db, std::move(named));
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
    static const std::vector<QString> texts = RowGroupTexts(
        QStringLiteral("INSERT INTO stream_connectivity (stream_oid, from_oid, to_oid,"
                       " from_port, to_port) VALUES (?, ?, ?, ?, ?) ON CONFLICT"
                       " (stream_oid) DO UPDATE SET from_oid = excluded.from_oid,"
                       " to_oid = excluded.to_oid, from_port = excluded.from_port,"
                       " to_port = excluded.to_port"),
        QStringLiteral("(?, ?, ?, ?, ?)"), kGroup);
    const QString application = quillon.ApplicationName();
    const size_t stored = StoreInPieces(db, passed.size(), [&](size_t first, size_t last) {
        // Whole numbers and texts only: bound as they stand, the texts
        // straight from the rows, with no QVariant per value.
        SqlValues values;
        values.reserve(kGroup * 5);
        std::vector<qint32> inGroup;
        inGroup.reserve(kGroup);
        const auto flush = [&] {
            if (!inGroup.empty()) db.ExecuteValues(texts[inGroup.size()], values);
            values.clear();
            inGroup.clear();
        };
        for (size_t k = first; k < last; ++k) {
            const StreamConnectivityRow& r = rows[passed[k]];
            if (inGroup.size() == kGroup ||
                std::find(inGroup.begin(), inGroup.end(), r.StreamOID) != inGroup.end())
                flush();
            inGroup.push_back(r.StreamOID);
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
