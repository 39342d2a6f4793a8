/*
 * Answers questions about a workspace by querying its database and building lines of text, which
 * go back to the caller as a QStringList; nothing is printed here. No state is kept between calls,
 * and each function uses only the database it is handed. Rows are read by column position, so a
 * SELECT list and the indexes used on its rows must change together. The small helpers turn oids
 * into readable text, at the cost of a further query for each name.
 */
#include "WorkspaceReport.h"

#include "external/Failure.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/WorkspaceDatabase.h"

namespace quillon {

namespace {
// Only NULL becomes "-"; a stored 0 still prints as "0".
QString Oid(const QVariant& value) {
    return value.isNull() ? QStringLiteral("-") : value.toString();
}

QString CaseName(WorkspaceDatabase& db, qint32 caseOid) {
    return db.Scalar(QStringLiteral("SELECT name FROM process_cases WHERE oid = ?"), {caseOid})
        .toString();
}

// Object 12 named Feed reads "12 (Feed)"; a NULL reference reads "-" without a query.
QString Describe(WorkspaceDatabase& db, const QVariant& oid) {
    if (oid.isNull()) return QStringLiteral("-");
    const QVariant name =
        db.Scalar(QStringLiteral("SELECT name FROM objects WHERE oid = ?"), {oid});
    // Both values go into one arg call, which fills the places in a single pass, so a name that
    // itself holds "%1" is left as it is.
    return QStringLiteral("%1 (%2)").arg(oid.toString(), name.toString());
}
}  // namespace

// The class filter needs the catalog to know what derives from what, so rows are filtered here and
// not in the SQL. An object must pass both filters, and the heading is returned even when none
// does.
QStringList ListObjects(WorkspaceDatabase& db, const QString& kind, const QString& className) {
    QStringList lines{QStringLiteral("OID\tClass\tName\tParent\tEditable\tApplication")};
    const ClassCatalog& catalog = db.Catalog();
    for (const auto& row : db.Rows(QStringLiteral("SELECT oid, class_name, name, parent_oid,"
                                                  " editable, usage, application FROM objects"
                                                  " ORDER BY oid"))) {
        // Column 5, the usage, is only filtered on, regardless of case; the output goes from
        // column 4 straight to 6.
        if (!kind.isEmpty() && row[5].toString().compare(kind, Qt::CaseInsensitive) != 0) continue;
        if (!className.isEmpty() && !catalog.IsOrDerives(row[1].toString(), className)) continue;
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                     .arg(row[0].toString(), row[1].toString(), row[2].toString(), Oid(row[3]),
                          row[4].toInt() ? QStringLiteral("yes") : QStringLiteral("no"),
                          row[6].toString().isEmpty() ? QStringLiteral("-") : row[6].toString());
    }
    return lines;
}

// Text that parses as a whole decimal number is taken as an oid and never as a name, so an object
// named "42" is found only by its oid. A number too large for an int fails to parse and is looked
// up as a name.
QStringList ShowObject(WorkspaceDatabase& db, const QString& oidOrName) {
    bool isNumber = false;
    qint32 oid = oidOrName.toInt(&isNumber);
    if (!isNumber) {
        // Several objects may share a name: MIN picks the lowest oid, and gives NULL when there is
        // none, which the next check relies on.
        const QVariant found =
            db.Scalar(QStringLiteral("SELECT MIN(oid) FROM objects WHERE name = ?"), {oidOrName});
        if (found.isNull()) throw Failure(QStringLiteral("No object is named %1").arg(oidOrName));
        oid = found.toInt();
    }
    const auto object = FindObject(db, oid);
    if (!object) throw Failure(QStringLiteral("Object %1 does not exist").arg(oid));
    QStringList lines;
    // A parent of 0 or less means none here, whereas the listing above tests the column for NULL.
    lines << QStringLiteral("OID: %1").arg(object->OID)
          << QStringLiteral("Name: %1").arg(object->Name)
          << QStringLiteral("Class: %1").arg(object->Class)
          << QStringLiteral("Usage: %1").arg(object->Usage)
          << QStringLiteral("Parent: %1")
                 .arg(object->Parent > 0 ? Describe(db, object->Parent) : QStringLiteral("-"))
          << QStringLiteral("Editable: %1").arg(object->Editable ? "yes" : "no");
    if (!object->Application.isEmpty())
        lines << QStringLiteral("Application: %1 (%2), reference name %3")
                     .arg(object->Application, object->ApplicationClass,
                          object->RefName.isEmpty() ? QStringLiteral("-") : object->RefName);
    for (const auto& c :
         db.Rows(QStringLiteral("SELECT oid, name FROM process_cases ORDER BY oid"))) {
        const auto results = ReadResults(db, oid, c[0].toInt());
        // Skipped before the heading is written, so a case without results leaves no trace.
        if (results.empty()) continue;
        lines << QStringLiteral("Results in %1:").arg(c[1].toString());
        for (const StoredResult& result : results) {
            // The catalog may have no definition for the attribute; the value is then printed
            // without a unit.
            const AttributeDef* def = db.Catalog().Attribute(object->Class, result.Attribute);
            lines << QStringLiteral("  %1 = %2%3")
                         .arg(AttributeName{result.Attribute, result.ComponentIndex}.Text(),
                              result.Value,
                              def && !def->Unit.isEmpty() ? QStringLiteral(" ") + def->Unit
                                                          : QString());
        }
    }
    for (const auto& m : db.Rows(QStringLiteral("SELECT association, source_oid, target_oid FROM"
                                                " object_mappings WHERE source_oid = ? OR"
                                                " target_oid = ? ORDER BY association,"
                                                " source_oid, target_oid"),
                                 {oid, oid})) {
        // The row is told from the shown object's side. With source 7 and target 9, showing 7
        // prints "onto" and describes 9, while showing 9 prints "from" and describes 7.
        const bool source = m[1].toInt() == oid;
        lines << QStringLiteral("Mapping (%1): %2 %3")
                     .arg(m[0].toString(), source ? QStringLiteral("onto") : QStringLiteral("from"),
                          Describe(db, source ? m[2] : m[1]));
    }
    for (const auto& child : db.Rows(
             QStringLiteral("SELECT oid FROM objects WHERE parent_oid = ? ORDER BY oid"), {oid}))
        lines << QStringLiteral("Child: %1").arg(Describe(db, child[0]));
    // At most one line, and none when the object has no connectivity row. An end whose oid is NULL
    // prints as "-".
    if (auto c = db.Row(QStringLiteral("SELECT from_oid, from_port, to_oid, to_port FROM"
                                       " stream_connectivity WHERE stream_oid = ?"),
                        {oid}))
        lines << QStringLiteral("Connectivity: from %1 port %2 to %3 port %4")
                     .arg(Describe(db, (*c)[0]), (*c)[1].toString(), Describe(db, (*c)[2]),
                          (*c)[3].toString());
    // Unlike a mapping, a link keeps its stored order, first then second, whichever of the two is
    // the shown object.
    for (const auto& l : db.Rows(QStringLiteral("SELECT first_oid, second_oid, kind FROM"
                                                " stream_links WHERE first_oid = ? OR"
                                                " second_oid = ?"),
                                 {oid, oid}))
        lines << QStringLiteral("Link (%1): %2 with %3")
                     .arg(l[2].toString(), Describe(db, l[0]), Describe(db, l[1]));
    for (const auto& s : db.Rows(QStringLiteral("SELECT c.oid, c.name FROM simulation_cases c JOIN"
                                                " simulation_case_members m ON m.case_oid = c.oid"
                                                " WHERE m.member_oid = ? ORDER BY c.oid"),
                                 {oid}))
        lines << QStringLiteral("Simulation case: %1 (%2)").arg(s[0].toString(), s[1].toString());
    return lines;
}

QStringList ListCases(WorkspaceDatabase& db) {
    QStringList lines{QStringLiteral("Process cases:")};
    for (const auto& row :
         db.Rows(QStringLiteral("SELECT oid, name FROM process_cases ORDER BY oid")))
        lines << QStringLiteral("  %1\t%2").arg(row[0].toString(), row[1].toString());
    lines << QStringLiteral("Simulation cases:");
    // The LEFT JOIN keeps cases without members, and COUNT of member_oid skips the NULL they get,
    // so they show 0; COUNT(*) would show 1.
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT c.oid, c.name, COUNT(m.member_oid) FROM simulation_cases c LEFT JOIN"
             " simulation_case_members m ON m.case_oid = c.oid GROUP BY c.oid, c.name"
             " ORDER BY c.oid")))
        lines << QStringLiteral("  %1\t%2\t%3 members")
                     .arg(row[0].toString(), row[1].toString(), row[2].toString());
    return lines;
}

// Each diagram's line is followed by its symbols and then its connectors, both fetched by the
// diagram's oid.
QStringList ListDiagrams(WorkspaceDatabase& db) {
    static const char* const kSheets[] = {"A0", "A1", "A2", "A3", "A4"};
    QStringList lines;
    for (const auto& d : db.Rows(QStringLiteral("SELECT oid, name, case_oid, sheet_size FROM"
                                                " diagrams ORDER BY oid"))) {
        // The size indexes kSheets: 2 prints as A2, while 7 is out of range and prints as the bare
        // number. NULL converts to 0 and so prints as A0.
        const int size = d[3].toInt();
        lines << QStringLiteral("Diagram %1: %2 (case %3, sheet %4)")
                     .arg(d[0].toString(), d[1].toString(),
                          d[2].isNull() ? QStringLiteral("-") : CaseName(db, d[2].toInt()),
                          size >= 0 && size <= 4 ? QString::fromLatin1(kSheets[size])
                                                 : QString::number(size));
        // Seven significant digits hide the noise of widening to double: 0.1 held as 0.10000000149
        // prints as 0.1.
        for (const auto& s : db.Rows(QStringLiteral("SELECT object_oid, symbol, x, y FROM"
                                                    " diagram_symbols WHERE diagram_oid = ?"
                                                    " ORDER BY oid"),
                                     {d[0]}))
            lines << QStringLiteral("  symbol %1 for %2 at %3, %4")
                         // Placements come from single-precision graphics.
                         .arg(s[1].toString(), Describe(db, s[0]),
                              QString::number(s[2].toDouble(), 'g', 7),
                              QString::number(s[3].toDouble(), 'g', 7));
        // Grouping by the connector's own oid keeps two connectors of one object on separate
        // lines; one without points counts 0.
        for (const auto& c : db.Rows(
                 QStringLiteral(
                     "SELECT k.object_oid, COUNT(p.position) FROM diagram_connectors k LEFT JOIN"
                     " connector_points p ON p.connector_oid = k.oid WHERE k.diagram_oid = ?"
                     " GROUP BY k.oid, k.object_oid ORDER BY k.oid"),
                 {d[0]}))
            lines << QStringLiteral("  connector for %1 with %2 points")
                         .arg(Describe(db, c[0]), c[1].toString());
    }
    if (lines.isEmpty()) lines << QStringLiteral("No diagrams");
    return lines;
}

}  // namespace quillon
