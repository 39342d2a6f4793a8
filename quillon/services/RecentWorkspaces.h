#pragma once

#include <QStringList>

namespace quillon {

// The workspaces opened last, newest first, kept in the user's settings.
QStringList RecentWorkspaces();
void RememberWorkspace(const QString& path);

}  // namespace quillon
