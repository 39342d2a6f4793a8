/*
 * Lists simulation and process cases and stores new or changed ones. The reading methods hold a
 * ReadSnapshot over their queries; the writing ones open a SqlTransaction, check, store, write an
 * audit entry and commit last. A failed check throws a Failure before the commit is reached.
 * SaveSimulationCase also reduces its member list to distinct OIDs and verifies them before it
 * writes them in groups.
 */
#include "external/Failure.h"
#include "quillon/engine/ExistingOids.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace quillon {

WorkspaceList<SimulationCaseRecord> QuillonDataService::GetSimulationCases(
    WorkspaceConnection& connection) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    // Taken before the first query and held to the end, as the members are read by a further query
    // for each case.
    const ReadSnapshot snapshot(db);
    WorkspaceList<SimulationCaseRecord> cases;
    for (const auto& row :
         db.Rows(QStringLiteral("SELECT oid, name FROM simulation_cases ORDER BY oid"))) {
        SimulationCaseRecord record;
        record.OID = row[0].toInt();
        record.Name = row[1].toString();
        // Position is the order in which SaveSimulationCase stored the members, so the list comes
        // back as it was given, less the repeats.
        for (const auto& member : db.Rows(QStringLiteral("SELECT member_oid FROM"
                                                         " simulation_case_members WHERE"
                                                         " case_oid = ? ORDER BY position"),
                                          {record.OID}))
            record.Associations.Add(member[0].toInt());
        cases.Add(std::move(record));
    }
    return cases;
}

WorkspaceList<ProcessCaseRecord> QuillonDataService::GetProcessCases(
    WorkspaceConnection& connection) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    const ReadSnapshot snapshot(db);
    WorkspaceList<ProcessCaseRecord> cases;
    for (const auto& row :
         db.Rows(QStringLiteral("SELECT oid, name FROM process_cases ORDER BY oid")))
        cases.Add({row[0].toInt(), row[1].toString()});
    return cases;
}

qint32 QuillonDataService::CreateProcessCase(WorkspaceConnection& connection, const QString& name) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    // Refuses a name that is empty or only blanks before a transaction is opened. The trimming
    // serves this test alone: the name is looked up and stored as given.
    if (name.trimmed().isEmpty())
        throw Failure(KelvoError(QStringLiteral("A process case needs a name")));
    SqlTransaction transaction(db);
    // An invalid answer means no row has this name. The lookup runs inside the transaction that
    // also does the insert.
    if (db.Scalar(QStringLiteral("SELECT oid FROM process_cases WHERE name = ?"), {name}).isValid())
        throw Failure(
            KelvoError(QStringLiteral("A process case named %1 already exists").arg(name)));
    const qint32 oid = db.NextOid();
    db.Execute(QStringLiteral("INSERT INTO process_cases (oid, name) VALUES (?, ?)"), {oid, name});
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateProcessCase"), oid, m_WriteMode);
    // The new row and its audit entry are committed together.
    transaction.Commit();
    return oid;
}

qint32 QuillonDataService::SaveSimulationCase(WorkspaceConnection& connection, qint32 oid,
                                              const QString& name,
                                              const std::vector<qint32>& members) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    SqlTransaction transaction(db);
    // An oid of -1 asks for a new case; any other value must belong to an existing one. The
    // parameter takes the new OID, so the code below treats both alike and the caller gets it
    // back.
    if (oid == -1) {
        oid = db.NextOid();
        db.Execute(QStringLiteral("INSERT INTO simulation_cases (oid, name) VALUES (?, ?)"),
                   {oid, name});
    } else {
        if (!db.Scalar(QStringLiteral("SELECT oid FROM simulation_cases WHERE oid = ?"), {oid})
                 .isValid())
            throw Failure(KelvoError(QStringLiteral("Simulation case %1 does not exist").arg(oid)));
        db.Execute(QStringLiteral("UPDATE simulation_cases SET name = ? WHERE oid = ?"),
                   {name, oid});
        // The given list replaces the old one entirely, so an empty list leaves the case without
        // members.
        db.Execute(QStringLiteral("DELETE FROM simulation_case_members WHERE case_oid = ?"), {oid});
    }
    // Each member once, in the order given; all are checked before any is
    // stored, a group of them per statement.
    std::vector<qint32> distinct;
    // Members 7, 3, 7 become 7, 3 and get positions 1 and 2.
    distinct.reserve(members.size());
    QSet<qint32> seen;
    for (qint32 member : members)
        if (!seen.contains(member)) {
            seen.insert(member);
            distinct.push_back(member);
        }
    // Members are objects or diagrams. A case has few diagrams, so they are
    // looked for first; the objects, whose OIDs an import hands out close
    // together, are then counted a range at a time without a diagram's OID
    // among them.
    const ExistingOids diagrams(db, QStringLiteral("diagrams"), distinct);
    // Keeps the order of distinct, so the failure below names the first missing member in the
    // caller's order.
    std::vector<qint32> others;
    others.reserve(distinct.size());
    for (qint32 member : distinct)
        if (!diagrams.Contains(member)) others.push_back(member);
    const ExistingOids objects(db, QStringLiteral("objects"), others);
    // For an existing case the rename and the removal of old members have already run by now, but
    // not been committed.
    for (qint32 member : others)
        if (!objects.Contains(member))
            throw Failure(
                KelvoError(QStringLiteral("Object %1 of simulation case %2 does not exist")
                               .arg(member)
                               .arg(name)));
    constexpr size_t kGroup = 100;
    // Built once for the process. The entry at index n is used as the statement for n rows, so the
    // index must stay between 1 and kGroup.
    static const std::vector<QString> inserts = RowGroupTexts(
        QStringLiteral("INSERT INTO simulation_case_members (case_oid, position, member_oid)"
                       " VALUES (?, ?, ?)"),
        QStringLiteral("(?, ?, ?)"), kGroup);
    SqlValues values;
    for (size_t first = 0; first < distinct.size(); first += kGroup) {
        // The last group may be smaller: 250 members go out as 100, 100 and 50 rows. With no
        // members the loop does not run.
        const size_t count = std::min(kGroup, distinct.size() - first);
        values.clear();
        values.reserve(count * 3);
        // The index runs over the whole list and not the group, so positions carry on: the second
        // group starts at 101. The three values follow the column order of the insert.
        for (size_t i = first; i < first + count; ++i)
            values.insert(values.end(),
                          {SqlValue(oid), SqlValue(qint64(i + 1)), SqlValue(distinct[i])});
        db.ExecuteValues(inserts[count], values);
    }
    db.Audit(quillon.ApplicationName(), QStringLiteral("SaveSimulationCase"), oid, m_WriteMode);
    transaction.Commit();
    return oid;
}

}  // namespace quillon
