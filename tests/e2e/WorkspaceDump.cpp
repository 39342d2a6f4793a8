/*
 * Reads workspace files back as text, so that tests can compare them. One path lists the rows of a
 * fixed set of tables as sorted lines for a plain equality check; the other loads two files into
 * snapshots and reports their differences. Differences are matched by OID and then labelled with
 * object names, so both files should descend from the same workspace. The files are opened for
 * reading and nothing is written to them.
 */
#include "WorkspaceDump.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <QVariant>

namespace {

// NULL is spelled out so that it differs from an empty text: the cells 3, NULL and "" give
// "3|NULL|".
QString Joined(const quillon::SqlRow& row) {
    QStringList cells;
    for (const QVariant& cell : row)
        cells << (cell.isNull() ? QStringLiteral("NULL") : cell.toString());
    return cells.join(QLatin1Char('|'));
}

// Keys are OIDs, so a renamed object is still recognised. The text half of each objects entry
// stays empty; the comparable fields are in the separate map below it.
struct Snapshot {
    std::map<qint32, std::pair<QString, QString>> objects;  // oid -> (kind name, fields)
    std::map<qint32, QStringList> fields;
    std::map<QString, QString> values;  // "oid|attribute|case" -> value
    std::map<qint32, QString> caseNames;
    std::set<std::pair<qint32, qint32>> members;  // (case, member)
};

// Labels for the field lists built in Read, matched by position. A field added or moved there has
// to be added or moved here as well.
const char* const kFieldNames[] = {"(class)", "(name)", "(parent)", "(editable)", "(ref_name)"};

Snapshot Read(const QString& path) {
    auto db = quillon::WorkspaceDatabase::OpenForReading(path);
    Snapshot s;
    // The comma joins the two assignments into one statement, so both belong to the loop, which
    // has no braces.
    for (const auto& row : db->Rows(QStringLiteral(
             "SELECT oid, usage, name, class_name, parent_oid, editable, ref_name FROM objects")))
        s.objects[row[0].toInt()] = {row[1].toString() + QLatin1Char(' ') + row[2].toString(),
                                     QString()},
        s.fields[row[0].toInt()] = {row[3].toString(), row[2].toString(),
                                    row[4].isNull() ? QStringLiteral("(none)") : row[4].toString(),
                                    row[5].toString(), row[6].toString()};
    // Diagrams share the objects map but get no field list, so a new diagram is reported as
    // created while changes to an existing one are not.
    for (const auto& row : db->Rows(QStringLiteral("SELECT oid, name FROM diagrams")))
        s.objects[row[0].toInt()] = {QStringLiteral("Diagram ") + row[1].toString(), QString()};
    std::map<qint32, QString> processCases;
    for (const auto& row : db->Rows(QStringLiteral("SELECT oid, name FROM process_cases")))
        processCases[row[0].toInt()] = row[1].toString();
    for (const auto& row : db->Rows(QStringLiteral(
             "SELECT oid, case_oid, attribute, component_index, value FROM results"))) {
        QString attribute = row[2].toString();
        // Index 0 is left out of the name: TEMP stays "TEMP", while COMPFLOW with index 3 becomes
        // "COMPFLOW(3)".
        if (row[3].toInt() != 0) attribute += QStringLiteral("(%1)").arg(row[3].toInt());
        // The case enters by name, giving keys such as "12|COMPFLOW(3)|Design". An OID without a
        // process case gives an empty last part.
        s.values[QStringLiteral("%1|%2|%3")
                     .arg(row[0].toInt())
                     .arg(attribute, processCases[row[1].toInt()])] = row[4].toString();
    }
    for (const auto& row : db->Rows(QStringLiteral("SELECT oid, name FROM simulation_cases")))
        s.caseNames[row[0].toInt()] = row[1].toString();
    for (const auto& row :
         db->Rows(QStringLiteral("SELECT case_oid, member_oid FROM simulation_case_members")))
        s.members.insert({row[0].toInt(), row[1].toInt()});
    return s;
}

}  // namespace

QStringList DumpWorkspace(const QString& path) {
    auto db = quillon::WorkspaceDatabase::OpenForReading(path);
    // The objects columns are listed one by one to keep the time stamps out, which would differ
    // between otherwise equal workspaces.
    const std::pair<const char*, const char*> tables[] = {
        {"objects",
         "oid, class_name, name, parent_oid, editable, usage, application, application_class,"
         " ref_name"},
        {"results", "oid, case_oid, attribute, component_index, value"},
        {"process_cases", "oid, name"},
        {"simulation_cases", "oid, name"},
        {"simulation_case_members", "case_oid, position, member_oid"},
        {"diagrams", "oid, name, case_oid, sheet_size, diagram_value"},
        {"diagram_symbols", "*"},
        {"diagram_connectors", "*"},
        {"connector_points", "*"},
        {"stream_connectivity", "*"},
        {"stream_links", "*"},
        {"run_components", "*"},
        {"object_mappings", "*"},
        {"oid_sequence", "*"},
    };
    QStringList lines;
    for (const auto& [table, columns] : tables) {
        QStringList rows;
        for (const auto& row :
             db->Rows(QStringLiteral("SELECT %1 FROM %2")
                          .arg(QString::fromLatin1(columns), QString::fromLatin1(table))))
            rows << QString::fromLatin1(table) + QLatin1Char(':') + Joined(row);
        // Sorted as text within each table, so the order in which the database returns rows has no
        // effect. OID 10 comes before OID 9, which does no harm as both dumps sort alike.
        rows.sort();
        lines << rows;
    }
    return lines;
}

QStringList DuplicateSimulationObjects(const QString& path) {
    auto db = quillon::WorkspaceDatabase::OpenForReading(path);
    QStringList twice;
    // The count is the last cell, so an object found twice ends in "|2".
    for (const auto& row : db->Rows(QStringLiteral(
             "SELECT application, usage, name, COUNT(*) FROM objects WHERE application <> ''"
             " GROUP BY application, usage, name HAVING COUNT(*) > 1")))
        twice << Joined(row);
    return twice;
}

DumpChanges ChangesBetween(const QString& before, const QString& after) {
    const Snapshot was = Read(before);
    const Snapshot is = Read(after);
    DumpChanges changes;
    // Prefers the newer name and falls back to the older one for an object that is gone. An OID in
    // neither snapshot makes at() throw.
    const auto nameOf = [&](qint32 oid) {
        const auto it = is.objects.find(oid);
        return it != is.objects.end() ? it->second.first : was.objects.at(oid).first;
    };
    for (const auto& [oid, object] : is.objects)
        if (!was.objects.count(oid)) changes.created.insert(object.first);
    for (const auto& [oid, fields] : is.fields) {
        const auto old = was.fields.find(oid);
        if (old == was.fields.end()) continue;
        // The key ends in a bar because fields belong to no case. It thus has the same three parts
        // as a result key, for example "Stream FEED|(parent)|".
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i] != old->second[i])
                changes.values[nameOf(oid) + QLatin1Char('|') +
                               QString::fromLatin1(kFieldNames[i]) + QLatin1Char('|')] = {
                    old->second[i], fields[i]};
    }
    const QString none = QStringLiteral("(none)");
    // Replaces the leading OID with the object's name: "12|TEMP|Design" becomes "Stream
    // FEED|TEMP|Design". The rest is kept as it is.
    const auto key = [&](const QString& raw) {
        const qint32 oid = raw.section(QLatin1Char('|'), 0, 0).toInt();
        return nameOf(oid) + QLatin1Char('|') + raw.section(QLatin1Char('|'), 1);
    };
    for (const auto& [raw, value] : is.values) {
        const auto old = was.values.find(raw);
        if (old == was.values.end())
            changes.values[key(raw)] = {none, value};
        else if (old->second != value)
            changes.values[key(raw)] = {old->second, value};
    }
    // The loop above goes through the new values and cannot see those that vanished, so this
    // second pass reports them.
    for (const auto& [raw, value] : was.values)
        if (!is.values.count(raw)) changes.values[key(raw)] = {value, none};
    // The case name comes from the older snapshot, since the case itself may be gone from the
    // newer one.
    for (const auto& member : was.members)
        if (!is.members.count(member))
            changes.leaving.insert(was.caseNames.at(member.first) + QLatin1Char('|') +
                                   QString::number(member.second));
    return changes;
}
