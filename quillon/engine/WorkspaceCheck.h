#pragma once

#include <QStringList>

namespace quillon {

class WorkspaceDatabase;

// Every fault of the workspace: the database file's own integrity check,
// references that point nowhere, and the workspace's rules (one schema
// version, the run-data object 1, unique OIDs below the next free one,
// parents and case members that exist, no class derived from itself,
// stored values that fit their attribute's type). Empty when clean.
QStringList CheckWorkspace(WorkspaceDatabase& db);

}  // namespace quillon
