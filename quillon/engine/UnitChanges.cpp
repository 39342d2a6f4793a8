// The session extension is part of the system's SQLite; its declarations
// are only seen with these two switches.
#define SQLITE_ENABLE_SESSION 1
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include "quillon/engine/UnitChanges.h"

#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace quillon {

// Holds the recording handle that the constructor opens and the destructor deletes, so the header
// needs no session type.
struct UnitChanges::Session {
    sqlite3_session* Handle = nullptr;
};

namespace {

// One column value of a change; nullopt when the change does not carry it.
std::optional<QVariant> ValueOf(sqlite3_value* value) {
    // Nullopt means the change leaves this column out, while a stored NULL comes back as a present
    // but null QVariant. After() relies on the difference: a column set to NULL must not fall back
    // to its old value.
    if (!value) return std::nullopt;
    switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qlonglong>(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(value));
        case SQLITE_NULL:
            return QVariant();
        default:
            // Copies the bytes, because the value belongs to the changeset iterator and lasts only
            // until it moves on.
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                  sqlite3_value_bytes(value)));
    }
}

// One changed row, with a slot in Old and in New for each column of the table, so positions follow
// the table's column order.
struct RowChange {
    int Op = 0;  // SQLITE_INSERT, SQLITE_UPDATE, SQLITE_DELETE
    std::vector<std::optional<QVariant>> Old;
    std::vector<std::optional<QVariant>> New;

    // A column as it was (nullopt for an insert) and as it is (nullopt for a delete).
    std::optional<QVariant> Before(size_t column) const {
        // An update's old side carries the key and the columns it changes. An untouched column
        // gives nullopt here and in After(), so comparing the two finds no change.
        if (Op == SQLITE_INSERT || column >= Old.size()) return std::nullopt;
        return Old[column];
    }
    // Renaming object 7 carries Old[0], Old[2] and New[2]: After(2) is the new name, After(0)
    // falls back to 7, and After(3) is nullopt.
    std::optional<QVariant> After(size_t column) const {
        if (Op == SQLITE_DELETE) return std::nullopt;
        // An update carries only the columns it changes; the others are as before.
        if (column < New.size() && New[column]) return New[column];
        return Before(column);
    }
    // Meant for primary key columns, which SQLite leaves out of an update's new side, hence the
    // old side there. A changed key arrives as a delete and an insert. A column not carried gives
    // an invalid QVariant, which toInt() turns into 0.
    QVariant Key(size_t column) const {
        const auto value = Op == SQLITE_INSERT ? After(column) : Before(column);
        return value ? *value : QVariant();
    }
};

// Groups the session's net changes by table name: a row inserted and deleted again is absent, and
// several updates of one row come out as one. Reading does not clear the session, so a later call
// still counts from the start of the recording.
std::map<QString, std::vector<RowChange>> ReadChangeset(sqlite3_session* session) {
    int size = 0;
    void* buffer = nullptr;
    if (sqlite3session_changeset(session, &size, &buffer) != SQLITE_OK)
        throw Failure(KelvoError(QStringLiteral("The workspace could not list the changes")));
    std::map<QString, std::vector<RowChange>> tables;
    sqlite3_changeset_iter* it = nullptr;
    if (sqlite3changeset_start(&it, size, buffer) != SQLITE_OK) {
        sqlite3_free(buffer);
        throw Failure(KelvoError(QStringLiteral("The workspace could not list the changes")));
    }
    while (sqlite3changeset_next(it) == SQLITE_ROW) {
        const char* table = nullptr;
        int columns = 0;
        int op = 0;
        int indirect = 0;
        sqlite3changeset_op(it, &table, &columns, &op, &indirect);
        RowChange change;
        change.Op = op;
        for (int c = 0; c < columns; ++c) {
            sqlite3_value* value = nullptr;
            // An insert has no old side and a delete no new one, and asking SQLite for it is an
            // error. An empty slot is pushed instead, which keeps both lists aligned with the
            // columns.
            if (op != SQLITE_INSERT && sqlite3changeset_old(it, c, &value) == SQLITE_OK)
                change.Old.push_back(ValueOf(value));
            else
                change.Old.emplace_back();
            value = nullptr;
            if (op != SQLITE_DELETE && sqlite3changeset_new(it, c, &value) == SQLITE_OK)
                change.New.push_back(ValueOf(value));
            else
                change.New.emplace_back();
        }
        // The table name belongs to the iterator, so it is copied before the next step.
        tables[QString::fromUtf8(table)].push_back(std::move(change));
    }
    // The iterator reads the buffer in place, so it is closed before the memory goes back to
    // SQLite.
    sqlite3changeset_finalize(it);
    sqlite3_free(buffer);
    return tables;
}

// Folds a column not carried and a NULL into one nullopt. Collect compares these texts, so the
// integer 5 and the text 5 count as equal.
std::optional<QString> TextOf(const std::optional<QVariant>& value) {
    if (!value || value->isNull()) return std::nullopt;
    return value->toString();
}

}  // namespace

// Recording starts here, so the object must exist before the first write that is to be counted. It
// covers the main database only; the null table name attaches all its tables, of which SQLite
// records those with a declared primary key.
UnitChanges::UnitChanges(sqlite3* db) : m_Session(std::make_unique<Session>()) {
    if (!db || sqlite3session_create(db, "main", &m_Session->Handle) != SQLITE_OK ||
        sqlite3session_attach(m_Session->Handle, nullptr) != SQLITE_OK) {
        // The destructor does not run when a constructor throws, so the handle is deleted here.
        if (m_Session->Handle) sqlite3session_delete(m_Session->Handle);
        m_Session->Handle = nullptr;
        throw Failure(KelvoError(
            QStringLiteral("The workspace cannot keep account of the changes of a unit of work")));
    }
}

// SQLite wants a session deleted before its connection closes, so this object must not outlive the
// connection.
UnitChanges::~UnitChanges() {
    if (m_Session->Handle) sqlite3session_delete(m_Session->Handle);
}

// Reads the changeset once, then turns it into entries table by table. Names are looked up
// afterwards through db, which must be the recorded connection, or rows not yet committed would be
// missed.
WorkspaceChanges UnitChanges::Collect(WorkspaceDatabase& db) {
    const auto tables = ReadChangeset(m_Session->Handle);
    // A table without changes is absent from the map; the static empty list keeps the returned
    // reference valid.
    const auto rowsOf = [&tables](const char* name) -> const std::vector<RowChange>& {
        static const std::vector<RowChange> none;
        const auto it = tables.find(QString::fromLatin1(name));
        return it == tables.end() ? none : it->second;
    };

    WorkspaceChanges changes;
    std::map<qint32, size_t> objectAt;  // OID -> position in changes.Objects
    // Finds or adds the entry for an OID. The reference points into changes.Objects and may dangle
    // once another OID is added, so it must be used before the next call. An OID found in neither
    // table, such as a deleted one, keeps only its number.
    const auto objectOf = [&](qint32 oid) -> ChangedObject& {
        const auto it = objectAt.find(oid);
        if (it != objectAt.end()) return changes.Objects[it->second];
        ChangedObject object;
        object.OID = oid;
        if (const auto row = db.Row(QStringLiteral("SELECT name, usage, class_name FROM objects "
                                                   "WHERE oid = ?"),
                                    {oid})) {
            object.Name = (*row)[0].toString();
            object.Kind = (*row)[1].toString();
            object.ClassName = (*row)[2].toString();
        } else if (const auto diagram =
                       db.Row(QStringLiteral("SELECT name FROM diagrams WHERE oid = ?"), {oid})) {
            object.Name = (*diagram)[0].toString();
            object.Kind = QStringLiteral("Diagram");
        }
        objectAt.emplace(oid, changes.Objects.size());
        changes.Objects.push_back(object);
        return changes.Objects.back();
    };
    const auto nameOf = [&db](const QString& table, qint32 oid) {
        return db.Scalar(QStringLiteral("SELECT name FROM %1 WHERE oid = ?").arg(table), {oid})
            .toString();
    };

    // objects (oid, class_name, name, parent_oid, editable, usage, ...)
    // An existing object's own fields that change (not its time stamp).
    const std::pair<size_t, const char*> fields[] = {
        {1, "(class)"}, {2, "(name)"}, {3, "(parent)"}, {4, "(editable)"}, {8, "(ref_name)"}};
    for (const RowChange& row : rowsOf("objects")) {
        ChangedObject& object = objectOf(row.Key(0).toInt());
        // A new object is only marked: its own fields are not listed as changes, though its
        // results still are below.
        if (row.Op == SQLITE_INSERT) {
            object.Created = true;
            continue;
        }
        // A rename from P-1 to P-2 gives just (name), as the other columns are carried on neither
        // side and compare equal. A deleted object lists its non-null fields with an old text and
        // no new one.
        for (const auto& [column, label] : fields) {
            ChangedValue value;
            value.Attribute = QString::fromLatin1(label);
            value.Old = TextOf(row.Before(column));
            value.New = TextOf(row.After(column));
            if (value.Old != value.New) object.Values.push_back(value);
        }
    }
    for (const RowChange& row : rowsOf("diagrams"))
        if (row.Op == SQLITE_INSERT) objectOf(row.Key(0).toInt()).Created = true;

    // results (oid, case_oid, attribute, component_index, value)
    QHash<qint32, QString> caseNames;
    for (const RowChange& row : rowsOf("results")) {
        const qint32 oid = row.Key(0).toInt();
        const qint32 caseOid = row.Key(1).toInt();
        ChangedValue value;
        value.Attribute = row.Key(2).toString();
        value.Component = row.Key(3).toInt();
        value.Old = TextOf(row.Before(4));
        value.New = TextOf(row.After(4));
        // Passes over a row whose text stays the same, such as an inserted NULL.
        if (value.Old == value.New) continue;
        // One name query per case, however many results it has.
        if (!caseNames.contains(caseOid))
            caseNames.insert(caseOid, nameOf(QStringLiteral("process_cases"), caseOid));
        value.CaseName = caseNames.value(caseOid);
        // The entry has to come first, since its class name is needed to find the unit.
        ChangedObject& object = objectOf(oid);
        if (const AttributeDef* def = db.Catalog().Attribute(object.ClassName, value.Attribute))
            value.Unit = def->Unit;
        object.Values.push_back(value);
    }

    for (const RowChange& row : rowsOf("process_cases"))
        if (row.Op == SQLITE_INSERT) changes.ProcessCasesCreated.push_back(row.Key(1).toString());
    for (const RowChange& row : rowsOf("simulation_cases"))
        if (row.Op == SQLITE_INSERT)
            changes.SimulationCasesCreated.push_back(row.Key(1).toString());

    // simulation_case_members (case_oid, position, member_oid): a member moved
    // to another position neither leaves nor joins.
    std::map<qint32, std::pair<QSet<qint32>, QSet<qint32>>> members;  // case -> (was, is)
    // Collects per case who held the changed positions before and who holds them now. If 7 and 8
    // swap places, both sets hold 7 and 8 and nothing is reported; if 9 takes the place of 8, then
    // 8 leaves and 9 joins.
    for (const RowChange& row : rowsOf("simulation_case_members")) {
        auto& [was, is] = members[row.Key(0).toInt()];
        if (const auto before = row.Before(2); before && !before->isNull())
            was.insert(before->toInt());
        if (const auto after = row.After(2); after && !after->isNull()) is.insert(after->toInt());
    }
    for (const auto& [caseOid, sets] : members) {
        const QString caseName = nameOf(QStringLiteral("simulation_cases"), caseOid);
        // A member may be an object or a diagram, so an empty name from objects leads to a second
        // look in diagrams.
        const auto memberName = [&](qint32 oid) {
            const QString name = nameOf(QStringLiteral("objects"), oid);
            return name.isEmpty() ? nameOf(QStringLiteral("diagrams"), oid) : name;
        };
        // QSet has no fixed order; sorting by OID gives the same list each time.
        std::vector<qint32> leaving(sets.first.begin(), sets.first.end());
        std::vector<qint32> joining(sets.second.begin(), sets.second.end());
        std::sort(leaving.begin(), leaving.end());
        std::sort(joining.begin(), joining.end());
        for (qint32 oid : leaving)
            if (!sets.second.contains(oid))
                changes.MembersLeaving.push_back({caseName, oid, memberName(oid)});
        for (qint32 oid : joining)
            if (!sets.first.contains(oid))
                changes.MembersJoining.push_back({caseName, oid, memberName(oid)});
    }

    // Plain row counts: an insert, an update and a delete count one each.
    changes.ConnectivityRows = static_cast<int>(rowsOf("stream_connectivity").size());
    changes.StreamLinkRows = static_cast<int>(rowsOf("stream_links").size());
    changes.GraphicRows =
        static_cast<int>(rowsOf("diagram_symbols").size() + rowsOf("diagram_connectors").size());

    // The positions in objectAt are wrong from here on, so objectOf must not be called after this
    // sort.
    std::sort(changes.Objects.begin(), changes.Objects.end(),
              [](const ChangedObject& a, const ChangedObject& b) { return a.OID < b.OID; });
    for (ChangedObject& object : changes.Objects)
        std::sort(object.Values.begin(), object.Values.end(),
                  [](const ChangedValue& a, const ChangedValue& b) {
                      // Attribute first, then component, then case name, so the cases of one value
                      // stand together.
                      return std::tie(a.Attribute, a.Component, a.CaseName) <
                             std::tie(b.Attribute, b.Component, b.CaseName);
                  });
    // Objects that only had their bookkeeping touched (modified_at) are no change.
    std::erase_if(changes.Objects, [](const ChangedObject& object) {
        return !object.Created && object.Values.empty();
    });
    return changes;
}

}  // namespace quillon
