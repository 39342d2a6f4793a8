/*
 * Keeps a short list of opened workspaces as the numbered settings values Recent1 to Recent8,
 * newest first. Remembering reads the list, moves or adds the path at the front and writes all the
 * slots back in one call. Settings errors that are standard exceptions are swallowed in both
 * directions, so they do not stop a workspace from opening.
 */
#include "services/RecentWorkspaces.h"

#include "external/SettingsKey.h"
#include "quillon/engine/ServerAddress.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace quillon {

namespace {
constexpr int kKept = 8;

std::unique_ptr<SettingsKey> WorkspacesKey() {
    auto key = OpenSettingsTop(DefaultSettingsStore())
                   ->OpenSubKey(SettingsRootPath() + QStringLiteral("\\Quillon\\Workspaces"));
    key->SetScope(1);
    return key;
}
}  // namespace

QStringList RecentWorkspaces() {
    QStringList paths;
    try {
        auto key = WorkspacesKey();
        for (int i = 1; i <= kKept; ++i) {
            const QString path = key->GetValue(QStringLiteral("Recent%1").arg(i));
            if (!path.isEmpty() && !paths.contains(path)) paths << path;
        }
    } catch (const std::exception&) {
    }
    return paths;
}

void RememberWorkspace(const QString& path) {
    // A server workspace is remembered by its URI, never with a password.
    const QString absolute =
        IsServerWorkspace(path) ? ShownWorkspaceName(path) : QFileInfo(path).absoluteFilePath();
    QStringList paths = RecentWorkspaces();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    try {
        std::vector<SettingsValue> values;
        // Unused slots are written as empty text, which the reader skips. With three paths,
        // Recent4 to Recent8 become empty; with nine, after a new one joins a full list, the
        // oldest is dropped.
        for (int i = 1; i <= kKept; ++i)
            values.push_back(
                {QStringLiteral("Recent%1").arg(i), i <= paths.size() ? paths[i - 1] : QString()});
        WorkspacesKey()->SetValues(values);
    } catch (const std::exception&) {
        // A settings layer that cannot be written only costs the recent list.
    }
}

}  // namespace quillon
