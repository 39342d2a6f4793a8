/*
 * Starts the windowed program: it answers the two information switches, installs the factory,
 * builds the session and main window, reports settings problems, loads the workspace named by the
 * arguments and enters the event loop.
 */
#include "app/CommandLine.h"
#include "app/RunSession.h"
#include "app/frmMain.h"
#include "external/ExternalFactory.h"
#include "mapping/frmMapperHandOver.h"
#include "settings/SettingsStore.h"
#include "suite/QuillonFactory.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: simimport [WORKSPACE]\n"
    "\n"
    "Starts the Simulation Importer's main window. The whole argument text names\n"
    "a workspace to open; without it, File > Open Workspace chooses one.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the program's version\n"
    "\n"
    "Without windows, simimport-batch runs the import (simimport-batch --help).\n";

}  // namespace

// The switches count only as the sole argument; "--help x" goes on to become workspace text.
int main(int argc, char** argv) {
    // Answered before any window system is asked for, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("simimport %s\n", SIMIMPORT_VERSION);
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Simulation Importer"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QApplication::setApplicationVersion(QStringLiteral(SIMIMPORT_VERSION));
    InstallExternalFactory(quillon::CreateQuillonFactory());

    // Declared before the window so that it is destroyed after it, locals being destroyed in
    // reverse order.
    RunSession session;
    frmMain window(session);
    ConnectMapperHandOver(window);
    for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
        window.Reports().Warning(problem, QStringLiteral("Simulation Importer"));
    // mid(1) drops the program's own name from the list.
    window.Load(CommandLineText(QApplication::arguments().mid(1)));
    if (const QScreen* screen = window.screen()) {
        // move() positions the frame's top-left corner, so the centring is worked out on a copy of
        // the frame rectangle.
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
