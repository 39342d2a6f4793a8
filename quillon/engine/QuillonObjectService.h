#pragma once

#include "external/ObjectService.h"

namespace quillon {

// The object service on a Quillon workspace; every call is one transaction.
class QuillonObjectService : public ObjectService {
public:
    qint32 CreateWorkspaceObject(WorkspaceConnection& connection, const QString& className,
                                 const QString& name) override;
    void DeleteWorkspaceObjects(WorkspaceConnection& connection,
                                const std::vector<qint32>& oids) override;
    QString RunObjectMethod(WorkspaceConnection& connection, const QString& method, qint32 oid,
                            QWidget* window, qint32 caseOid, qint32 flags,
                            const QStringList& parameters) override;
};

// The object service as the program gets it: each call that lost to other
// writers on a server is run again a few times (CallRetry.h).
class RetryingObjectService final : public QuillonObjectService {
public:
    qint32 CreateWorkspaceObject(WorkspaceConnection& connection, const QString& className,
                                 const QString& name) override;
    void DeleteWorkspaceObjects(WorkspaceConnection& connection,
                                const std::vector<qint32>& oids) override;
    QString RunObjectMethod(WorkspaceConnection& connection, const QString& method, qint32 oid,
                            QWidget* window, qint32 caseOid, qint32 flags,
                            const QStringList& parameters) override;
};

}  // namespace quillon
