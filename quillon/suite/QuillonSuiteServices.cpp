/*
 * Puts the workspace chooser, the error dialog and the About box behind the services interface.
 * Each one runs through Modal(), and the choice made in the chooser is passed on to the connection
 * and the recent list.
 */
#include "suite/QuillonSuiteServices.h"

#include "engine/QuillonConnection.h"
#include "engine/WorkspaceFile.h"
#include "services/RecentWorkspaces.h"
#include "suite/ErrorDialog.h"
#include "suite/WorkspaceChooser.h"
#include "ui/ModalUi.h"

#include <QCoreApplication>
#include <QDialog>

namespace quillon {

bool QuillonSuiteServices::ChooseWorkspace(WorkspaceConnection& connection, QWidget* window) {
    WorkspaceChooser chooser(window);
    if (Modal().Exec(chooser) != QDialog::Accepted || chooser.ChosenPath().isEmpty()) return false;
    QuillonOf(connection).SetWorkspacePath(chooser.ChosenPath());
    // The check answers a problem or nothing. A path with a problem is still set on the connection
    // and still answers true; it just stays out of the recent list.
    if (!CheckWorkspaceFile(chooser.ChosenPath())) RememberWorkspace(chooser.ChosenPath());
    return true;
}

void QuillonSuiteServices::ShowErrorDialog(const QString& text, const QString& message,
                                           const QString& title, QWidget* window) {
    ErrorDialog dialog(text, message, title, window);
    Modal().Exec(dialog);
}

void QuillonSuiteServices::ShowAbout(QWidget* window) {
    // The two-string arg fills %1 and %2 in one pass, which leaves %3 for the schema version.
    const QString about =
        QStringLiteral(
            "%1\nVersion %2\n\nPart of the Tarnwell engineering suite.\nQuillon workspace "
            "engine, schema version %3.")
            .arg(GetApplicationTitle(QCoreApplication::applicationName()),
                 QStringLiteral(SIMIMPORT_VERSION))
            .arg(kSchemaVersion);
    Modal().MessageBox(window, about, QStringLiteral("About Tarnwell"), MsgButtons::Ok,
                       MsgIcon::Information);
}

}  // namespace quillon
