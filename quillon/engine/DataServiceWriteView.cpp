#include "external/Failure.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/UtcTimestamp.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceSchema.h"
#include "quillon/engine/WrittenObjectMemo.h"

#include <QDateTime>

namespace quillon {

namespace {
const QString kDbName = QStringLiteral("DbName");
const QString kRefName = QStringLiteral("RefName");
const QString kString = QStringLiteral("String");

// The workspace class of a new simulation object: the application's class
// when the workspace knows the pair, else the generic class of the usage.
QString ClassForNewObject(WorkspaceDatabase& db, const QString& application, const QString& usage,
                          const QString& applicationClass) {
    const QString mapped = db.Catalog().SimulationClass(application, applicationClass);
    if (!mapped.isEmpty()) return mapped;
    if (usage == QLatin1String("Stream")) return QString::fromLatin1(kGenericStreamClass);
    if (usage == QLatin1String("Block")) return QString::fromLatin1(kGenericBlockClass);
    if (usage == QLatin1String("RunData")) return QString::fromLatin1(kRunDataClass);
    throw Failure(KelvoError(QStringLiteral("Usage %1 is not one the workspace knows (Stream, "
                                            "Block or RunData)")
                                 .arg(usage)));
}

// The component at a position of the run data, created on first mention.
qint32 ComponentAt(WorkspaceDatabase& db, int position, const QString& name) {
    const QVariant oid =
        db.Scalar(QStringLiteral("SELECT oid FROM run_components WHERE position = ?"), {position});
    if (oid.isValid()) return oid.toInt();
    StoredObject component;
    component.Class = QString::fromLatin1(kComponentClass);
    component.Name = name;
    component.Parent = kRunDataOid;
    component.Usage = QStringLiteral("Component");
    const qint32 created = InsertObject(db, component);
    db.Execute(QStringLiteral("INSERT INTO run_components (position, oid, ref_name) VALUES"
                              " (?, ?, ?)"),
               {position, created, QString()});
    return created;
}

// Writes a new object's row and results as the call's last writes: inside a
// unit without a savepoint, since the object's rows are all new and can be
// taken out again should a statement fail. Then remembers them for the next
// call on the object, when the row's texts read back as they were written.
void InsertNewObject(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
                     NewResults& results) {
    // The undo statements are the same for every object but its OID: kept
    // per thread, so each object costs no lists of its own.
    thread_local std::vector<std::pair<QString, SqlRow>> undo = {
        {QStringLiteral("DELETE FROM results WHERE oid = ?"), {QVariant()}},
        {QStringLiteral("DELETE FROM objects WHERE oid = ?"), {QVariant()}}};
    for (auto& [sql, values] : undo) values.front() = QVariant(object.OID);
    db.ExecuteAddingLastWrites(
        [&] {
            InsertObjectRow(db, object);
            results.InsertAll(db, object.OID, caseOid);
        },
        undo);
    if (!db.InUnit()) return;
    for (const QString* text : {&object.Class, &object.Name, &object.Usage, &object.Application,
                                &object.ApplicationClass, &object.RefName})
        if (!ReadsBackExactly(*text)) return;
    auto memo = std::make_unique<WrittenObjectMemo>();
    memo->Object = object;
    // A null text is stored, and read back, empty.
    for (QString* text : {&memo->Object.Name, &memo->Object.RefName})
        if (text->isNull()) *text = QLatin1String("");
    memo->CaseOid = caseOid;
    // The results are checked by whoever takes one.
    memo->Results = results.TakeValues();
    db.RememberWrittenObject(std::move(memo));
}

// Far beyond any simulation's component list; keeps the run data's answer,
// which holds one place per position, a size a reader can build.
constexpr int kMaxComponentPosition = 10000;

// DbName(n) and RefName(n) of the run data name component n.
QString WriteComponentName(WorkspaceDatabase& db, const AttributeName& name,
                           const QString& attribute, const QString& value) {
    if (name.ComponentIndex > kMaxComponentPosition)
        return AttElement(attribute, QStringLiteral("String"),
                          KelvoError(QStringLiteral("Component position %1 is beyond the %2 "
                                                    "components the run data keeps")
                                         .arg(name.ComponentIndex)
                                         .arg(kMaxComponentPosition)));
    const qint32 oid = ComponentAt(db, name.ComponentIndex, value);
    if (name.Base == kDbName)
        db.Execute(QStringLiteral("UPDATE objects SET name = ? WHERE oid = ?"), {value, oid});
    else
        db.Execute(QStringLiteral("UPDATE run_components SET ref_name = ? WHERE position = ?"),
                   {value, name.ComponentIndex});
    return AttElement(attribute, QStringLiteral("String"), XmlEscape(value));
}
}  // namespace

qint32 QuillonDataService::WriteView(WorkspaceConnection& connection, const QString& view,
                                     const QString& usage, const QString& applicationClass,
                                     qint32 oid, qint32 caseOid,
                                     const std::vector<AttributeRow>& attributes, QString& reply) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    reply.clear();
    SqlTransaction transaction(db);
    RequireProcessCase(db, caseOid);

    StoredObject object;
    const bool create = oid == -1;
    if (create) {
        object.Name = QString();
        // The name and the reference name go into the new row itself.
        for (const auto& row : attributes) {
            if (row.Name == kDbName) object.Name = row.Value;
            if (row.Name == kRefName) object.RefName = row.Value;
        }
        object.Class = ClassForNewObject(db, view, usage, applicationClass);
        object.Usage = usage;
        object.Application = view;
        object.ApplicationClass = applicationClass;
        // The row is written with the results, once they are checked.
        object.OID = NewObjectOid(db, object);
    } else {
        object = RequireObject(db, oid);
        if (!object.Editable)
            throw Failure(
                KelvoError(QStringLiteral("Object %1 (%2) is locked and cannot be written")
                               .arg(oid)
                               .arg(object.Name)));
    }

    // The reply is written as it goes, behind its opening tag: the name it
    // shows is the last DbName given, else the stored one.
    QString finalName = object.Name;
    for (const auto& row : attributes)
        if (row.Name == kDbName) finalName = row.Value;
    const QString escapedName = XmlEscape(finalName);
    QString body;
    body.reserve(static_cast<qsizetype>(attributes.size()) * 64 + escapedName.size() + 48);
    body += QLatin1String("<WriteView OID=\"");
    body += QString::number(object.OID);
    body += QLatin1String("\" Name=\"");
    body += escapedName;
    body += QLatin1String("\">");
    NewResults pending;
    if (create) pending.Reserve(attributes.size());
    for (const auto& row : attributes) {
        if (row.Name.isEmpty()) continue;
        if (row.Name == kDbName) {
            if (!create)
                db.Execute(QStringLiteral("UPDATE objects SET name = ? WHERE oid = ?"),
                           {row.Value, object.OID});
            object.Name = row.Value;
            AppendAttElementOf(body, row.Name, kString, QString(), row.Value);
            continue;
        }
        if (row.Name == kRefName) {
            if (!create)
                db.Execute(QStringLiteral("UPDATE objects SET ref_name = ? WHERE oid = ?"),
                           {row.Value, object.OID});
            AppendAttElementOf(body, row.Name, kString, QString(), row.Value);
            continue;
        }
        if (object.OID == kRunDataOid) {
            const AttributeName name = ParseAttributeName(row.Name);
            if (name.ComponentIndex > 0 && (name.Base == kDbName || name.Base == kRefName)) {
                body += WriteComponentName(db, name, row.Name, row.Value);
                continue;
            }
        }
        AppendStoredResult(body, db, object, caseOid, row.Name, row.Value,
                           create ? &pending : nullptr);
    }
    if (create) InsertNewObject(db, object, caseOid, pending);
    if (m_WriteMode != 0 && !create)
        db.Execute(QStringLiteral("UPDATE objects SET modified_at = ? WHERE oid = ?"),
                   {NowIsoUtc(), object.OID});
    db.Audit(quillon.ApplicationName(), QStringLiteral("WriteView"), object.OID, m_WriteMode);
    transaction.Commit();
    body += QLatin1String("</WriteView>");
    reply = std::move(body);
    return object.OID;
}

}  // namespace quillon
