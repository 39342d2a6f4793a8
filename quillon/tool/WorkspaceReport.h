#pragma once

#include <QString>
#include <QStringList>

namespace quillon {

class WorkspaceDatabase;

// Plain-text views of a workspace for the quillon tool, one line per row.

// Objects whose usage or class (or a class derived from it) is the filter;
// every object when it is empty.
QStringList ListObjects(WorkspaceDatabase& db, const QString& kind, const QString& className);
// One object: its row, results per process case, stored mappings, children,
// connectivity, links and simulation cases. Raises Failure when unknown.
QStringList ShowObject(WorkspaceDatabase& db, const QString& oidOrName);
QStringList ListCases(WorkspaceDatabase& db);
QStringList ListDiagrams(WorkspaceDatabase& db);

}  // namespace quillon
