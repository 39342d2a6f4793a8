#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;
class WorkspaceConnection;

// Creation and deletion of workspace objects and the workspace's object
// methods. Every call takes the connection first and raises Failure with a
// description on error.
class ObjectService {
public:
    virtual ~ObjectService() = default;

    // Answers the new object's OID.
    virtual qint32 CreateWorkspaceObject(WorkspaceConnection& connection, const QString& className,
                                         const QString& name) = 0;
    // Deletes the objects with everything that hangs on them (results,
    // mappings, case memberships, graphics). OIDs below 1 are passed over.
    virtual void DeleteWorkspaceObjects(WorkspaceConnection& connection,
                                        const std::vector<qint32>& oids) = 0;
    // Runs a calculation of the workspace on one object in one process case:
    // "SumComponents", "ConditionCurves" or "CopyLiqToLiq1". Answers a short
    // account of what was written.
    virtual QString RunObjectMethod(WorkspaceConnection& connection, const QString& method,
                                    qint32 oid, QWidget* window, qint32 caseOid, qint32 flags,
                                    const QStringList& parameters) = 0;
};
