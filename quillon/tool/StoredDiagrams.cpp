/*
 * Finds and reads the diagrams stored in a workspace database. Listing collects each diagram with
 * its sheet, process case and simulation cases; choosing narrows that list by case and then by
 * sheet, and takes the last one left. Reading then uses the chosen entry's OID to load the
 * symbols, the connectors and the connectors' points. The order of the queries matters throughout:
 * the choice of the newest diagram and the course of a connector both rest on it.
 */
#include "StoredDiagrams.h"

#include "diagram/DiagramSheet.h"
#include "external/Failure.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QHash>

#include <algorithm>

namespace quillon {

namespace {

// Text or a missing value that does not convert gives the fallback, so one bad column does not
// stop the reading of a diagram.
double Number(const QVariant& value, double otherwise = 0) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : otherwise;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Taken by value because removing the duplicates changes the list. Main, Feed, Main becomes "Main,
// Feed".
QString Listed(QStringList names) {
    names.removeDuplicates();
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

}  // namespace

std::vector<StoredDiagram> ListStoredDiagrams(WorkspaceDatabase& db) {
    // The run description names the diagrams of its import.
    QHash<qint32, QString> descriptions;
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT case_oid, value FROM results WHERE oid = 1 AND attribute = 'RunDescription'"
             " AND component_index = 0")))
        descriptions.insert(row[0].toInt(), row[1].toString());
    // The join with diagrams drops members of other kinds. A diagram that belongs to two
    // simulation cases gets both names, in the order of the cases' OIDs.
    QHash<qint32, QStringList> members;
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT m.member_oid, c.name FROM simulation_case_members m JOIN simulation_cases c"
             " ON c.oid = m.case_oid JOIN diagrams d ON d.oid = m.member_oid ORDER BY c.oid")))
        members[row[0].toInt()] << row[1].toString();

    std::vector<StoredDiagram> diagrams;
    // The left join keeps a diagram whose process case has no row; its ProcessCase is then empty.
    // ChooseStoredDiagram relies on the ascending OID order.
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT d.oid, d.name, d.case_oid, p.name FROM diagrams d LEFT JOIN process_cases p"
             " ON p.oid = d.case_oid ORDER BY d.oid"))) {
        StoredDiagram diagram;
        diagram.OID = row[0].toInt();
        diagram.Name = row[1].toString();
        diagram.ProcessCase = row[3].toString();
        // The sheet is not read from a column but worked out from the diagram's name and the run
        // description of its case. A case without a description passes an empty string.
        diagram.Sheet = DiagramSheet(diagram.Name, descriptions.value(row[2].toInt()));
        diagram.SimulationCases = members.value(diagram.OID);
        diagrams.push_back(std::move(diagram));
    }
    return diagrams;
}

StoredDiagram ChooseStoredDiagram(WorkspaceDatabase& db, const QString& caseName,
                                  const QString& sheet) {
    std::vector<StoredDiagram> diagrams = ListStoredDiagrams(db);
    if (diagrams.empty()) throw Failure(QStringLiteral("%1 holds no diagrams").arg(db.Path()));

    // The scope is the subject of the later messages: the workspace path, or the named case once
    // one has been applied.
    QString scope = QStringLiteral("%1").arg(db.Path());
    if (!caseName.isEmpty()) {
        const auto inSimulationCase = [&](const StoredDiagram& d) {
            return std::any_of(d.SimulationCases.begin(), d.SimulationCases.end(),
                               [&](const QString& c) { return SameName(c, caseName); });
        };
        // Both kinds of case are looked up in their own tables, so an unknown name can be told
        // apart from a case that exists but has no diagrams.
        const bool isSimulationCase =
            db.Scalar(QStringLiteral("SELECT 1 FROM simulation_cases WHERE lower(name) = lower(?)"),
                      {caseName})
                .isValid();
        const bool isProcessCase =
            db.Scalar(QStringLiteral("SELECT 1 FROM process_cases WHERE lower(name) = lower(?)"),
                      {caseName})
                .isValid();
        if (!isSimulationCase && !isProcessCase)
            throw Failure(
                QStringLiteral("No simulation case or process case is named %1").arg(caseName));
        // A simulation case takes precedence when both kinds share the name. If it holds no
        // diagrams the search fails below and does not fall back to the process case.
        std::erase_if(diagrams, [&](const StoredDiagram& d) {
            return isSimulationCase ? !inSimulationCase(d) : !SameName(d.ProcessCase, caseName);
        });
        scope =
            QStringLiteral("%1 case %2")
                .arg(isSimulationCase ? QStringLiteral("Simulation") : QStringLiteral("Process"),
                     caseName);
        if (diagrams.empty()) throw Failure(QStringLiteral("%1 has no diagrams").arg(scope));
    }

    // Gathered before the sheet filter, so the message below can still list the sheets that were
    // there to choose from.
    QStringList sheets;
    for (const auto& d : diagrams) sheets << d.Sheet;
    // Main is preferred only if a remaining diagram has it. With sheets Main and Feed and none
    // asked for, Main is wanted; with Feed and Recycle, wanted stays empty and the newest diagram
    // of either is taken.
    const QString wanted =
        sheet.isEmpty() && sheets.contains(QStringLiteral("Main")) ? QStringLiteral("Main") : sheet;
    if (!wanted.isEmpty()) {
        std::erase_if(diagrams, [&](const StoredDiagram& d) { return !SameName(d.Sheet, wanted); });
        if (diagrams.empty())
            throw Failure(QStringLiteral("%1 has no diagram of sheet %2; its sheets: %3")
                              .arg(scope, wanted, Listed(sheets)));
    }
    // The list is not empty here, since each step that removes entries throws when nothing is
    // left. Erasing keeps the order, so the last entry has the highest OID.
    return diagrams.back();
}

FlowsheetDiagram ReadStoredDiagram(WorkspaceDatabase& db, const StoredDiagram& stored) {
    FlowsheetDiagram diagram;
    diagram.OID = stored.OID;
    diagram.Name = stored.Name;
    diagram.Sheet = stored.Sheet;
    diagram.CaseName = stored.ProcessCase;
    diagram.SheetSize =
        db.Scalar(QStringLiteral("SELECT sheet_size FROM diagrams WHERE oid = ?"), {stored.OID})
            .toInt();
    // The simulator that wrote the objects drawn tells which way Y grows.
    diagram.Application =
        db.Scalar(QStringLiteral("SELECT o.application FROM objects o WHERE o.application <> ''"
                                 " AND o.oid IN (SELECT object_oid FROM diagram_symbols WHERE"
                                 " diagram_oid = ? UNION SELECT object_oid FROM"
                                 " diagram_connectors WHERE diagram_oid = ?) LIMIT 1"),
                  {stored.OID, stored.OID})
            .toString();
    // Depends on the application read just above; when no drawn object names one, the test gets an
    // empty string.
    diagram.YDown = DrawsYDownwards(diagram.Application);

    // The left join keeps symbols whose object has no row; their name and model code are then
    // empty.
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT s.object_oid, o.name, s.symbol, o.application_class, s.x, s.y,"
                            " s.scale, s.rotate, s.flags, s.label_x, s.label_y FROM diagram_symbols"
                            " s LEFT JOIN objects o ON o.oid = s.object_oid WHERE s.diagram_oid = ?"
                            " ORDER BY s.oid"),
             {stored.OID})) {
        FlowsheetSymbol symbol;
        symbol.ObjectOID = row[0].toInt();
        symbol.Name = row[1].toString();
        symbol.Symbol = row[2].toString();
        symbol.ModelCode = row[3].toString();
        symbol.X = Number(row[4]);
        symbol.Y = Number(row[5]);
        // A scale that is not a number becomes 1, where the positions and the angle become 0.
        symbol.Scale = Number(row[6], 1);
        symbol.Rotate = Number(row[7]);
        symbol.Flags = row[8].toInt();
        symbol.LabelX = Number(row[9]);
        symbol.LabelY = Number(row[10]);
        diagram.Symbols.push_back(std::move(symbol));
    }

    // Maps a connector's stored OID to its index in diagram.Connectors, for attaching the points
    // afterwards. An index stays valid while the vector grows, where a pointer or reference could
    // dangle.
    QHash<qint32, size_t> connectorAt;
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT k.oid, k.object_oid, o.name, k.label_x, k.label_y, c.from_oid,"
                            " c.to_oid FROM diagram_connectors k LEFT JOIN objects o ON o.oid ="
                            " k.object_oid LEFT JOIN stream_connectivity c ON c.stream_oid ="
                            " k.object_oid WHERE k.diagram_oid = ? ORDER BY k.oid"),
             {stored.OID})) {
        FlowsheetConnector connector;
        connector.ObjectOID = row[1].toInt();
        connector.Name = row[2].toString();
        connector.LabelX = Number(row[3]);
        connector.LabelY = Number(row[4]);
        connector.FromOID = row[5].toInt();
        connector.ToOID = row[6].toInt();
        // This must come before the push_back, because the current size is the index the connector
        // is about to get. If the first connector has OID 40 and the next 43, the map holds 40 to
        // 0 and 43 to 1.
        connectorAt.insert(row[0].toInt(), diagram.Connectors.size());
        diagram.Connectors.push_back(std::move(connector));
    }
    // Points are appended as they arrive, so sorting by position is what puts each connector's
    // line in order.
    for (const auto& row :
         db.Rows(QStringLiteral("SELECT p.connector_oid, p.x, p.y FROM connector_points p JOIN"
                                " diagram_connectors k ON k.oid = p.connector_oid WHERE"
                                " k.diagram_oid = ? ORDER BY p.connector_oid, p.position"),
                 {stored.OID})) {
        const auto at = connectorAt.constFind(row[0].toInt());
        if (at == connectorAt.constEnd()) continue;
        auto& points = diagram.Connectors[*at].Points;
        // A row lacking either coordinate still takes its place in the sequence as an empty entry.
        // The rows (0,0), null, (5,5) give three entries with the middle one empty.
        if (row[1].isNull() || row[2].isNull())
            points.emplace_back(std::nullopt);
        else
            points.emplace_back(QPointF(Number(row[1]), Number(row[2])));
    }
    return diagram;
}

}  // namespace quillon
