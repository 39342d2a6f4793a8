#include "app/CommandLine.h"
#include "app/RunSession.h"
#include "app/frmMain.h"
#include "external/ExternalFactory.h"
#include "settings/SettingsStore.h"
#include "suite/QuillonFactory.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Simulation Importer"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    InstallExternalFactory(quillon::CreateQuillonFactory());

    RunSession session;
    frmMain window(session);
    for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
        window.Reports().Warning(problem, QStringLiteral("Simulation Importer"));
    window.Load(CommandLineText(QApplication::arguments().mid(1)));
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
