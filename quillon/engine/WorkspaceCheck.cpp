/*
 * Checks a workspace for damage and broken rules and returns one line per fault, or an empty list
 * when none is found. The database's own integrity and reference checks run first; only if they
 * report nothing do the checks on OIDs and on the workspace's rules follow. These append to the
 * same list and go on after a fault, so one run can show several.
 */
#include "quillon/engine/WorkspaceCheck.h"

#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceFile.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QHash>

namespace quillon {

namespace {
// Tables that share one range of OIDs; their order decides which is named first in a clash.
const char* const kOidTables[] = {"objects",  "process_cases",   "simulation_cases",
                                  "diagrams", "diagram_symbols", "diagram_connectors"};

void CheckOids(WorkspaceDatabase& db, QStringList& faults) {
    QHash<qint64, QString> owners;
    // Stays 0 when the tables are empty, so the sequence must then stand at 1 or more.
    qint64 highest = 0;
    for (const char* table : kOidTables) {
        const QString name = QString::fromLatin1(table);
        // Table names come from the fixed list above, never from input.
        for (const auto& row : db.Rows(QStringLiteral("SELECT oid FROM %1").arg(name))) {
            const qint64 oid = row[0].toLongLong();
            highest = std::max(highest, oid);
            // The first table to use an OID stays its owner, so a third use is again reported
            // against the first.
            if (owners.contains(oid))
                faults << QStringLiteral("OID %1 is used by both %2 and %3")
                              .arg(oid)
                              .arg(owners.value(oid), name);
            else
                owners.insert(oid, name);
        }
    }
    const auto sequence = db.Rows(QStringLiteral("SELECT next_oid FROM oid_sequence"));
    // The next OID must be above the highest in use, or a new row would take a number already
    // given: with 57 as the highest, 57 is a fault and 58 passes. The row count is tested first
    // because front() needs a row.
    if (sequence.size() != 1)
        faults << QStringLiteral("the OID sequence has %1 rows instead of 1").arg(sequence.size());
    else if (sequence.front()[0].toLongLong() <= highest)
        faults << QStringLiteral("the next free OID %1 is not above the highest OID in use %2")
                      .arg(sequence.front()[0].toLongLong())
                      .arg(highest);
}

void CheckRules(WorkspaceDatabase& db, QStringList& faults) {
    const auto versions = db.Rows(QStringLiteral("SELECT version FROM schema_version"));
    if (versions.size() != 1)
        faults << QStringLiteral("the schema version table has %1 rows instead of 1")
                      .arg(versions.size());
    const QVariant runData =
        db.Scalar(QStringLiteral("SELECT class_name FROM objects WHERE oid = ?"), {kRunDataOid});
    // An invalid QVariant stands for a missing row, so this is told apart before the class is
    // compared.
    if (!runData.isValid())
        faults << QStringLiteral("the run-data object (OID 1) is missing");
    else if (runData.toString() != QLatin1String(kRunDataClass))
        faults << QStringLiteral("the run-data object (OID 1) has class %1 instead of %2")
                      .arg(runData.toString(), QLatin1String(kRunDataClass));
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT o.oid, o.parent_oid FROM objects o WHERE o.parent_oid IS NOT NULL AND"
             " (o.parent_oid = o.oid OR NOT EXISTS (SELECT 1 FROM objects p WHERE"
             " p.oid = o.parent_oid))")))
        faults << QStringLiteral("object %1 has the parent %2, which does not exist")
                      .arg(row[0].toInt())
                      .arg(row[1].toInt());
    // A member may be an object or a diagram, so it is a fault only when neither table has it.
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT m.case_oid, m.member_oid FROM simulation_case_members m WHERE NOT EXISTS"
             " (SELECT 1 FROM objects o WHERE o.oid = m.member_oid) AND NOT EXISTS"
             " (SELECT 1 FROM diagrams d WHERE d.oid = m.member_oid)")))
        faults << QStringLiteral("simulation case %1 holds %2, which does not exist")
                      .arg(row[0].toInt())
                      .arg(row[1].toInt());
    for (const auto& row :
         db.Rows(QStringLiteral(
                     "SELECT r.position, o.class_name FROM run_components r JOIN objects o ON"
                     " o.oid = r.oid WHERE o.class_name <> ?"),
                 {QString::fromLatin1(kComponentClass)}))
        faults << QStringLiteral("run-data component %1 has class %2 instead of %3")
                      .arg(row[0].toString(), row[1].toString(), QLatin1String(kComponentClass));
    const ClassCatalog catalog = ClassCatalog::Load(db);
    for (const QString& name : catalog.ClassNames())
        if (catalog.IsDerived(name, name))
            faults << QStringLiteral("class %1 derives from itself").arg(name);
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT r.oid, o.class_name, r.attribute, r.value FROM results r JOIN objects o ON"
             " o.oid = r.oid"))) {
        const AttributeDef* def = catalog.Attribute(row[1].toString(), row[2].toString());
        // Without a definition for this class and attribute there is nothing to judge the value
        // by, so the result is passed over.
        if (!def) continue;
        if (auto problem = CheckAttributeValue(*def, row[3].toString()))
            faults << QStringLiteral("object %1: %2").arg(row[0].toInt()).arg(*problem);
    }
}
}  // namespace

QStringList CheckWorkspace(WorkspaceDatabase& db) {
    QStringList faults;
    const QStringList integrity = db.Dialect().IntegrityCheck(db.Handle());
    if (integrity != QStringList{QStringLiteral("ok")})
        for (const QString& line : integrity) faults << QStringLiteral("integrity: ") + line;
    for (const QString& line : db.Dialect().ForeignKeyCheck(db.Handle()))
        faults << QStringLiteral("reference: ") + line;
    // The later checks query the same tables, so on a damaged file or with dangling references
    // their answers would mean little.
    if (!faults.isEmpty()) return faults;
    CheckOids(db, faults);
    CheckRules(db, faults);
    return faults;
}

}  // namespace quillon
