/*
 * Answers the suite requests that can be met without a window and raises Failure for those that
 * need one. Opening from the command line runs in a fixed order: the text becomes a path, the file
 * is checked, the connection is confirmed to be the engine's own and given the path, and the path
 * then joins the recent list. A Failure at one step skips the later ones, so a rejected path is
 * not remembered.
 */
#include "services/QuillonServices.h"

#include "engine/QuillonConnection.h"
#include "engine/WorkspaceFile.h"
#include "external/Failure.h"
#include "services/RecentWorkspaces.h"
#include "settings/SettingsStore.h"

namespace quillon {

namespace {

// Being noreturn is what lets ChooseWorkspace, which must return a bool, end with this call and no
// return statement.
[[noreturn]] void NeedsDialogs(const char* what) {
    throw Failure(QStringLiteral("%1 needs the suite's dialogs, which this program does not have")
                      .arg(QString::fromLatin1(what)));
}

}  // namespace

QuillonConnection& QuillonOf(WorkspaceConnection& connection) {
    auto* quillon = dynamic_cast<QuillonConnection*>(&connection);
    if (!quillon)
        throw Failure(QStringLiteral("The connection is not a Quillon workspace connection"));
    return *quillon;
}

QString QuillonServices::GetSettingsRoot() {
    return SettingsRootPath();
}

bool QuillonServices::ChooseWorkspace(WorkspaceConnection&, QWidget*) {
    NeedsDialogs("Choosing a workspace");
}

QString WorkspacePathOfCommandLine(const QString& text) {
    QString path = text.trimmed();
    // The length test keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes stay, and a text of just two quotes gives an empty path, which
    // OpenWorkspaceFromCommandLine refuses.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

void QuillonServices::OpenWorkspaceFromCommandLine(WorkspaceConnection& connection,
                                                   const QString& text) {
    const QString path = WorkspacePathOfCommandLine(text);
    if (path.isEmpty()) throw Failure(QStringLiteral("The command line names no workspace"));
    if (const auto problem = CheckWorkspaceFile(path)) throw Failure(*problem);
    QuillonOf(connection).SetWorkspacePath(path);
    RememberWorkspace(path);
}

void QuillonServices::ShowErrorDialog(const QString&, const QString&, const QString&, QWidget*) {
    NeedsDialogs("The error dialog");
}

void QuillonServices::ShowAbout(QWidget*) {
    NeedsDialogs("The About box");
}

QString QuillonServices::GetApplicationTitle(const QString& name) {
    return QStringLiteral("Tarnwell ") + name;
}

}  // namespace quillon
