/*
 * Lists workspace objects for the views a caller can ask for, and clears the mappings between
 * objects. GetObjects chooses one of three readers: the components of the run data, one side of an
 * association's mappings, or the objects an application wrote. All three turn rows into records
 * through FromRow, so their queries must start with the same columns in the same order. Clearing
 * works on both sides of a mapping but leaves those that lead to a locked object.
 */
#include "external/Failure.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QHash>
#include <QSet>

#include <map>

namespace quillon {

namespace {
const QString kObjectMapping = QStringLiteral("ObjectMapping");

// Rows are read by column number: FromRow uses 0 to 5, and the views read 6 and 7 themselves.
// RunDataComponents repeats these eight columns and adds two, so a change in the order here must
// be made there and in the readers too.
const QString kObjectColumns = QStringLiteral(
    "SELECT o.oid, o.class_name, o.name, o.editable, o.parent_oid, c.display_name, o.ref_name,"
    " o.application FROM objects o JOIN classes c ON c.name = o.class_name");

// Fills only what all the views share; mapped OIDs and simulator names are added by the callers. A
// missing parent becomes 0, which MappingView's test for a positive parent relies on.
WorkspaceObjectRecord FromRow(const SqlRow& row) {
    WorkspaceObjectRecord record;
    record.OID = row[0].toInt();
    record.Class = row[1].toString();
    record.Name = row[2].toString();
    record.CanEdit = row[3].toInt() != 0;
    record.Parent = row[4].isNull() ? 0 : row[4].toInt();
    record.ClassDisplayName = row[5].toString();
    return record;
}

// The classes on one side of an association's class mappings for a kind,
// with every class derived from them.
QSet<QString> SideClasses(WorkspaceDatabase& db, const QString& association, const QString& kind,
                          bool sourceSide) {
    const QString sql = sourceSide ? QStringLiteral(
                                         "SELECT DISTINCT source_class FROM class_mappings"
                                         " WHERE association = ? AND kind = ?")
                                   : QStringLiteral(
                                         "SELECT DISTINCT target_class FROM class_mappings"
                                         " WHERE association = ? AND kind = ?");
    // A set, because a class can be named by a mapping and also derive from another one that is
    // named; MappingView then still queries it once.
    QSet<QString> classes;
    for (const auto& row : db.Rows(sql, {association, kind})) {
        const QString name = row[0].toString();
        classes.insert(name);
        for (const QString& derived : db.Catalog().DerivedClasses(name)) classes.insert(derived);
    }
    return classes;
}

// OIDs that belong to the named simulation cases, with their children.
QSet<qint32> CaseMembers(WorkspaceDatabase& db, const QString& caseName) {
    // The set holds the members themselves. MappingView covers their children by looking up an
    // object's parent in it. A name that matches no case gives an empty set.
    QSet<qint32> members;
    for (const auto& row : db.Rows(QStringLiteral("SELECT m.member_oid FROM"
                                                  " simulation_case_members m JOIN"
                                                  " simulation_cases c ON c.oid = m.case_oid"
                                                  " WHERE c.name = ?"),
                                   {caseName}))
        members.insert(row[0].toInt());
    return members;
}

// Access R lists the objects of the source classes with the targets they map to, and W lists those
// of the target classes with their sources. Objects without a mapping are listed too, with no
// mapped OIDs.
WorkspaceList<WorkspaceObjectRecord> MappingView(WorkspaceDatabase& db, const QString& kind,
                                                 const QString& access, const QString& association,
                                                 const std::vector<QString>& filter) {
    // The comparison is exact, so a lower-case r is refused as well.
    if (access != QLatin1String("R") && access != QLatin1String("W"))
        throw Failure(KelvoError(
            QStringLiteral("Access %1 is not R or W for view ObjectMapping").arg(access)));
    const bool reading = access == QLatin1String("R");
    const QSet<QString> classes = SideClasses(db, association, kind, reading);

    // The stored mappings of each object on this side.
    QHash<qint32, std::vector<qint32>> mapped;
    // Loads the association's mappings once, which saves a query per object. With the mappings 1
    // to 10, 1 to 11 and 2 to 10, R gives 1 the list 10, 11 and 2 the list 10, while W gives 10
    // the list 1, 2 and 11 the list 1. The sort order makes each list ascending either way.
    for (const auto& row : db.Rows(QStringLiteral("SELECT source_oid, target_oid FROM"
                                                  " object_mappings WHERE association = ?"
                                                  " ORDER BY source_oid, target_oid"),
                                   {association})) {
        const qint32 source = row[0].toInt();
        const qint32 target = row[1].toInt();
        if (reading)
            mapped[source].push_back(target);
        else
            mapped[target].push_back(source);
    }

    // The simulation case in the filter narrows the simulation objects
    // (those an application wrote); engineering objects are never narrowed.
    const QString caseName = reading && !filter.empty() ? filter.front() : QString();
    // Only the first filter entry counts, and only for R. Without a name the set stays empty and
    // the test below is skipped, so nothing is narrowed.
    const QSet<qint32> members = caseName.isEmpty() ? QSet<qint32>() : CaseMembers(db, caseName);

    // Keyed by OID so that the answer comes out in OID order; the set of classes is walked in no
    // fixed order.
    std::map<qint32, WorkspaceObjectRecord> rows;
    for (const QString& className : classes) {
        for (const auto& row :
             db.Rows(kObjectColumns + QStringLiteral(" WHERE o.class_name = ?"), {className})) {
            WorkspaceObjectRecord record = FromRow(row);
            const bool simulationObject = !row[7].toString().isEmpty();
            // With 20 as the only member, a simulation object 21 whose parent is 20 stays, and a
            // simulation object 22 without a parent is left out. The parent is looked up one level
            // only, so a grandchild of a member does not count.
            if (!caseName.isEmpty() && simulationObject && !members.contains(record.OID) &&
                !(record.Parent > 0 && members.contains(record.Parent)))
                continue;
            for (qint32 other : mapped.value(record.OID)) record.MappedOIDs.Add(other);
            rows.emplace(record.OID, std::move(record));
        }
    }
    WorkspaceList<WorkspaceObjectRecord> answer;
    for (auto& [oid, record] : rows) answer.Add(std::move(record));
    return answer;
}

// Lists the run components in order of position, each with its reference name placed in a list as
// long as that position.
WorkspaceList<WorkspaceObjectRecord> RunDataComponents(WorkspaceDatabase& db) {
    WorkspaceList<WorkspaceObjectRecord> answer;
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT o.oid, o.class_name, o.name, o.editable, o.parent_oid, c.display_name,"
             " o.ref_name, o.application, r.position, r.ref_name FROM run_components r"
             " JOIN objects o ON o.oid = r.oid JOIN classes c ON c.name = o.class_name"
             " ORDER BY r.position"))) {
        WorkspaceObjectRecord record = FromRow(row);
        // Component i's reference name sits at position i of column 4.
        const int position = row[8].toInt();
        // Positions count from 1: a component at position 3 gets three names, two empty ones and
        // then its own.
        std::vector<QString> names(static_cast<size_t>(position));
        names[static_cast<size_t>(position - 1)] = row[9].toString();
        record.SimulatorNames = WorkspaceList<QString>(std::move(names));
        answer.Add(std::move(record));
    }
    return answer;
}

// The view is matched against the application that wrote the object, and the kind against its
// usage. A view that matches nothing gives an empty list, not a failure.
WorkspaceList<WorkspaceObjectRecord> SimulatorView(WorkspaceDatabase& db, const QString& view,
                                                   const QString& kind) {
    WorkspaceList<WorkspaceObjectRecord> answer;
    for (const auto& row : db.Rows(kObjectColumns + QStringLiteral(" WHERE o.application = ? AND"
                                                                   " o.usage = ? ORDER BY o.oid"),
                                   {view, kind})) {
        WorkspaceObjectRecord record = FromRow(row);
        const QString refName = row[6].toString();
        // An object without a reference name gets an empty list, not a list holding one empty
        // name.
        if (!refName.isEmpty()) record.SimulatorNames.Add(refName);
        answer.Add(std::move(record));
    }
    return answer;
}
}  // namespace

WorkspaceList<WorkspaceObjectRecord> QuillonDataService::GetObjects(
    WorkspaceConnection& connection, const QString& view, const QString& kind,
    const QString& access, qint32 caseOid, const QString& association,
    const std::vector<QString>& filter) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    // MappingView runs several queries; the snapshot keeps the mappings, the members and the
    // objects it combines from the same moment.
    const ReadSnapshot snapshot(db);
    // The kind is tested first, so RunData is answered whatever the view, even an empty one, which
    // is refused further down.
    if (kind == QLatin1String("RunData")) return RunDataComponents(db);
    if (view == kObjectMapping) return MappingView(db, kind, access, association, filter);
    if (view.isEmpty()) throw Failure(KelvoError(QStringLiteral("GetObjects needs a view")));
    return SimulatorView(db, view, kind);
}

// Removes the association's mappings in which a listed object is the source or the target. All the
// OIDs share one transaction, so a failure part way restores the mappings already deleted.
void QuillonDataService::ClearObjectMappings(WorkspaceConnection& connection, const QString& view,
                                             const QString& kind, qint32 caseOid,
                                             const std::vector<qint32>& oids,
                                             const QString& association) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    SqlTransaction transaction(db);
    // The whole list is checked before the first delete.
    RefuseLocked(db, oids, QStringLiteral("its mappings cannot be cleared"));
    for (qint32 oid : oids) {
        // OIDs below 1 are passed over without a delete or an audit entry.
        if (oid < 1) continue;
        // A mapping onto a locked object is that object's too: it stays.
        db.Execute(QStringLiteral("DELETE FROM object_mappings WHERE association = ? AND"
                                  " source_oid = ? AND EXISTS (SELECT 1 FROM objects o WHERE"
                                  " o.oid = object_mappings.target_oid AND o.editable <> 0)"),
                   {association, oid});
        // The same for the other side, now testing the source. Take 5 to 8, 5 to 9 and 3 to 5,
        // with 9 locked: clearing 5 deletes 5 to 8 above and 3 to 5 here, and keeps 5 to 9. A
        // mapping whose other object has no row stays too, as EXISTS finds nothing.
        db.Execute(QStringLiteral("DELETE FROM object_mappings WHERE association = ? AND"
                                  " target_oid = ? AND EXISTS (SELECT 1 FROM objects o WHERE"
                                  " o.oid = object_mappings.source_oid AND o.editable <> 0)"),
                   {association, oid});
        // Written for each OID handled, even when neither statement found a mapping to delete.
        db.Audit(quillon.ApplicationName(), QStringLiteral("ClearObjectMappings"), oid,
                 m_WriteMode);
    }
    transaction.Commit();
}

}  // namespace quillon
