#pragma once

#include "model/CDbObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class CSimCase;
class DataService;
class WorkspaceConnection;

// Sets of workspace objects read through GetObjects: ordered by name,
// keyed by display name without regard to case, with a name made unique by
// " <F-" OID ">" where the workspace repeats one. And the end of a pass:
// clearing what it did not touch.

// Objects of kind "Stream" or "Block". With a simulation case (not null)
// only the objects associated with it, or whose parent is, are taken,
// except for association "Stream Port Transfer". strSimCaseName (the main
// window's SimCaseName) narrows the workspace's answer for the two mapping
// associations. A failure of the workspace read reaches the caller.
DbObjectSet GetStreams(WorkspaceConnection& connection, DataService& data,
                       const CSimCase* objSimCase, qint32 nCaseID, const QString& strView,
                       const QString& strAccess, const QString& strAssociation,
                       const QString& strSimCaseName = QString());
DbObjectSet GetBlocks(WorkspaceConnection& connection, DataService& data,
                      const CSimCase* objSimCase, qint32 nCaseID, const QString& strView,
                      const QString& strAccess, const QString& strAssociation,
                      const QString& strSimCaseName = QString());
// The run-data components of kind "RunData", not restricted to a case.
DbObjectSet GetRunData(WorkspaceConnection& connection, DataService& data, qint32 nCaseID,
                       const QString& strView);

DbObjectSet ReadObjects(WorkspaceConnection& connection, DataService& data,
                        const CSimCase* objSimCase, const QString& strView, const QString& strKind,
                        qint32 nCaseID, const QString& strAccess, const QString& strAssociation,
                        const QString& strSimCaseName = QString());

// A new set with the objects of objSet in the name order of names; names
// without an object in the set are passed over.
DbObjectSet SortObjects(const DbObjectSet& objSet, QStringList names);

// Ends one side of a pass. Objects not marked Transferred lose what the
// pass no longer vouches for: a run-data component ("RunData" with a
// simulator reference) gets an empty "RefName(position)" pair appended to
// propertyWrites (when given) and loses its reference; any other editable
// object with stored mappings has them cleared here and in the workspace,
// except its mappings onto keptOids (the other side's locked objects, whose
// mappings the workspace keeps). Objects that may not be edited are left as
// they are. Every Transferred mark is cleared. Failures of single calls are
// passed over.
void ClearUntransferred(WorkspaceConnection& connection, DataService& data, DbObjectSet& objSet,
                        const QString& strView, const QString& strKind,
                        const QString& strAssociation, qint32 nCaseID,
                        QStringList* propertyWrites = nullptr,
                        const QSet<qint32>* keptOids = nullptr);

// ClearObjectMappings for the OIDs; a failure is passed over.
void ClearMappings(WorkspaceConnection& connection, DataService& data, const QString& strView,
                   const QString& strKind, qint32 nCaseID, const std::vector<qint32>& oids,
                   const QString& strAssociation);
