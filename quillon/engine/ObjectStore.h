#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace quillon {

class WorkspaceDatabase;

// One row of the objects table.
struct StoredObject {
    qint32 OID = -1;
    QString Class;
    QString Name;
    qint32 Parent = 0;  // 0: none
    bool Editable = true;
    QString Usage;
    QString Application;
    QString ApplicationClass;
    QString RefName;
};

// An attribute name as the program writes it: "MW(3)" is attribute MW of
// component 3; a name without a numbered suffix has component index 0.
struct AttributeName {
    QString Base;
    int ComponentIndex = 0;
    QString Text() const;
};
AttributeName ParseAttributeName(const QString& name);
// The same; when the name's base equals sameBase, the answer shares its text.
AttributeName ParseAttributeName(const QString& name, const QString& sameBase);

// The object, or nullopt.
std::optional<StoredObject> FindObject(WorkspaceDatabase& db, qint32 oid);
// Raises a KelvoError Failure when the object does not exist.
StoredObject RequireObject(WorkspaceDatabase& db, qint32 oid);
void RequireProcessCase(WorkspaceDatabase& db, qint32 caseOid);

qint32 InsertObject(WorkspaceDatabase& db, const StoredObject& object);
// The same in two steps: the class is checked and an OID taken, then (with
// object.OID set to it) the row is written.
qint32 NewObjectOid(WorkspaceDatabase& db, const StoredObject& object);
void InsertObjectRow(WorkspaceDatabase& db, const StoredObject& object);

// Values of an object created in the current call, written together by
// InsertAll; a later value of the same attribute replaces an earlier one.
class NewResults {
public:
    void Set(const QString& attribute, int componentIndex, const QString& value);
    void Remove(const QString& attribute, int componentIndex);
    void Reserve(size_t count) { m_Values.reserve(count); }
    // Writes them all for the case with as few statements as it can, in
    // the order of the table's key (the database then finds each row's
    // place next to the one before).
    void InsertAll(WorkspaceDatabase& db, qint32 oid, qint32 caseOid);
    struct Entry {
        QString Attribute;
        int ComponentIndex = 0;
        QString Value;
        bool Removed = false;
    };
    // What stays: one entry per attribute and component, in the key's order.
    const std::vector<Entry>& Values();
    // The same, taken out (nothing stays).
    std::vector<Entry> TakeValues() {
        Values();
        return std::move(m_Values);
    }

private:
    std::vector<Entry> m_Values;  // every Set and Remove in turn, until settled
    bool m_Settled = true;
};

// Checks a value against the object's class and stores it for the case
// (an empty value removes it); with pending, a new object's value is only
// collected. Answers the Att element of the reply: KelvoError when the value
// is refused (nothing stored), KelvoWarning when the class does not define
// the attribute (stored as text).
QString StoreResult(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
                    const QString& attribute, const QString& value, NewResults* pending = nullptr);
// The same without the reply: false when the value is refused (nothing stored).
bool StoreCheckedResult(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
                        const QString& attribute, const QString& value);
// Stores checked, non-empty values of one object for the case, replacing
// those there, with as few statements as it can; the last is the call's
// last write.
void StoreResults(WorkspaceDatabase& db, qint32 oid, qint32 caseOid,
                  const std::vector<std::pair<AttributeName, QString>>& values);
// The same, appending the Att element to reply.
void AppendStoredResult(QString& reply, WorkspaceDatabase& db, const StoredObject& object,
                        qint32 caseOid, const QString& attribute, const QString& value,
                        NewResults* pending = nullptr);

// The stored value, or nullopt.
std::optional<QString> ReadResult(WorkspaceDatabase& db, qint32 oid, qint32 caseOid,
                                  const QString& attribute, int componentIndex);

struct StoredResult {
    QString Attribute;
    int ComponentIndex = 0;
    QString Value;
};
std::vector<StoredResult> ReadResults(WorkspaceDatabase& db, qint32 oid, qint32 caseOid);

// The reply element of one object: <WriteView OID=".." Name="..">body</WriteView>.
QString WriteViewRecord(qint32 oid, const QString& name, const QString& body);
QString AttElement(const QString& name, const QString& type, const QString& body);
void AppendAttElement(QString& out, const QString& name, const QString& type, const QString& body);
// The same with body followed by the escaped value.
void AppendAttElementOf(QString& out, const QString& name, const QString& type, const QString& body,
                        const QString& value);

// Raises a KelvoError Failure naming every locked object among the OIDs:
// "Object 12 (FEED) is locked: " + what.
void RefuseLocked(WorkspaceDatabase& db, const std::vector<qint32>& oids, const QString& what);

// Removes objects or diagrams with everything that hangs on them, each kind
// of row in one statement per group of OIDs. Unknown OIDs and OIDs below 1
// are passed over; the run-data object, locked objects and objects with a
// locked child (it would lose its parent) are refused.
void DeleteStoredObjects(WorkspaceDatabase& db, const std::vector<qint32>& oids);

}  // namespace quillon
