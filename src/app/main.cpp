#include "app/CommandLine.h"
#include "app/frmMain.h"
#include "external/ExternalFactory.h"
#include "mapping/MapperHandOver.h"
#include "settings/SettingsStore.h"
#include "suite/QuillonFactory.h"
#include "ui/ModalUi.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Simulation Importer"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    InstallExternalFactory(quillon::CreateQuillonFactory());

    frmMain window;
    ConnectMapperHandOver(window);
    for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
        Modal().MessageBox(nullptr, problem, QStringLiteral("Simulation Importer"), MsgButtons::Ok,
                           MsgIcon::Warning);
    window.Load(CommandLineText(QApplication::arguments().mid(1)));
    if (const QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
