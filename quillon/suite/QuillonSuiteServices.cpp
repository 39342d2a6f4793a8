#include "suite/QuillonSuiteServices.h"

#include "engine/QuillonConnection.h"
#include "engine/WorkspaceFile.h"
#include "external/Failure.h"
#include "settings/SettingsStore.h"
#include "suite/ErrorDialog.h"
#include "suite/RecentWorkspaces.h"
#include "suite/WorkspaceChooser.h"
#include "ui/ModalUi.h"

#include <QCoreApplication>
#include <QDialog>

namespace quillon {

namespace {

QuillonConnection& QuillonOf(WorkspaceConnection& connection) {
    auto* quillon = dynamic_cast<QuillonConnection*>(&connection);
    if (!quillon)
        throw Failure(QStringLiteral("The connection is not a Quillon workspace connection"));
    return *quillon;
}

}  // namespace

QString QuillonSuiteServices::GetSettingsRoot() {
    return SettingsRootPath();
}

bool QuillonSuiteServices::ChooseWorkspace(WorkspaceConnection& connection, QWidget* window) {
    WorkspaceChooser chooser(window);
    if (Modal().Exec(chooser) != QDialog::Accepted || chooser.ChosenPath().isEmpty()) return false;
    QuillonOf(connection).SetWorkspacePath(chooser.ChosenPath());
    if (!CheckWorkspaceFile(chooser.ChosenPath())) RememberWorkspace(chooser.ChosenPath());
    return true;
}

QString WorkspacePathOfCommandLine(const QString& text) {
    QString path = text.trimmed();
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    return path;
}

void QuillonSuiteServices::OpenWorkspaceFromCommandLine(WorkspaceConnection& connection,
                                                        const QString& text) {
    const QString path = WorkspacePathOfCommandLine(text);
    if (path.isEmpty()) throw Failure(QStringLiteral("The command line names no workspace"));
    if (const auto problem = CheckWorkspaceFile(path)) throw Failure(*problem);
    QuillonOf(connection).SetWorkspacePath(path);
    RememberWorkspace(path);
}

void QuillonSuiteServices::ShowErrorDialog(const QString& text, const QString& message,
                                           const QString& title, QWidget* window) {
    ErrorDialog dialog(text, message, title, window);
    Modal().Exec(dialog);
}

void QuillonSuiteServices::ShowAbout(QWidget* window) {
    const QString about =
        QStringLiteral(
            "%1\n\nPart of the Tarnwell engineering suite.\nQuillon workspace engine, "
            "schema version %2.")
            .arg(GetApplicationTitle(QCoreApplication::applicationName()))
            .arg(kSchemaVersion);
    Modal().MessageBox(window, about, QStringLiteral("About Tarnwell"), MsgButtons::Ok,
                       MsgIcon::Information);
}

QString QuillonSuiteServices::GetApplicationTitle(const QString& name) {
    return QStringLiteral("Tarnwell ") + name;
}

}  // namespace quillon
