/*
 * Creates and deletes workspace objects and runs the named object methods, each call inside one
 * SqlTransaction. A call gets the open database from the connection, does its work, writes its
 * audit entries and commits last. An exception on the way leaves before Commit, so a change and
 * its audit entry are committed together or not at all.
 */
#include "quillon/engine/QuillonObjectService.h"

#include "external/Failure.h"
#include "quillon/engine/ObjectMethods.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

namespace quillon {

qint32 QuillonObjectService::CreateWorkspaceObject(WorkspaceConnection& connection,
                                                   const QString& className, const QString& name) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    // Looked up before the transaction starts, so an unknown class raises Failure before anything
    // is written. The entry also supplies the new object's Usage.
    const ClassInfo* info = db.Catalog().Find(className);
    if (!info) throw Failure(KelvoError(QStringLiteral("Class %1 does not exist").arg(className)));
    SqlTransaction transaction(db);
    StoredObject object;
    object.Class = className;
    object.Name = name;
    object.Usage = info->Usage;
    const qint32 oid = InsertObject(db, object);
    db.Audit(quillon.ApplicationName(), QStringLiteral("CreateWorkspaceObject"), oid, 1);
    transaction.Commit();
    return oid;
}

void QuillonObjectService::DeleteWorkspaceObjects(WorkspaceConnection& connection,
                                                  const std::vector<qint32>& oids) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    SqlTransaction transaction(db);
    DeleteStoredObjects(db, oids);
    // The whole list went to DeleteStoredObjects, but only positive oids are logged: 12, 0 and -3
    // leave one entry, for 12. An oid listed twice is logged twice.
    for (qint32 oid : oids)
        if (oid > 0)
            db.Audit(quillon.ApplicationName(), QStringLiteral("DeleteWorkspaceObjects"), oid, 1);
    transaction.Commit();
}

QString QuillonObjectService::RunObjectMethod(WorkspaceConnection& connection,
                                              const QString& method, qint32 oid, QWidget* window,
                                              qint32 caseOid, qint32 flags,
                                              const QStringList& parameters) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    SqlTransaction transaction(db);
    QString account;
    if (method == QLatin1String("SumComponents"))
        account = SumComponents(db, oid, caseOid);
    else if (method == QLatin1String("ConditionCurves"))
        account = ConditionCurves(db, oid, caseOid);
    else if (method == QLatin1String("CopyLiqToLiq1"))
        account = CopyLiqToLiq1(db, oid, caseOid);
    else
        throw Failure(
            KelvoError(QStringLiteral("The workspace has no object method %1").arg(method)));
    // The method name is part of the logged action, as in "RunObjectMethod SumComponents". Unknown
    // names have already thrown, so they never get here.
    db.Audit(quillon.ApplicationName(), QStringLiteral("RunObjectMethod ") + method, oid, 1);
    transaction.Commit();
    return account;
}

}  // namespace quillon
