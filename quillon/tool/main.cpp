/*
 * Sets up the Qt application object that the command needs, passes the arguments to Run and
 * returns its answer as the exit code. A lone --version is answered before any of that.
 */
#include "DiagramCommand.h"
#include "ToolCommands.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillon %s\n", SIMIMPORT_VERSION);
        return 0;
    }
    std::unique_ptr<QCoreApplication> app;
    // Decided from the raw argv, because QCoreApplication::arguments() needs the application
    // object that is about to be chosen.
    if (quillon::tool::CommandNeedsDrawing(argc, argv)) {
        // Pictures need fonts, never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SIMIMPORT_VERSION));
    const int code = quillon::tool::Run(QCoreApplication::arguments().mid(1));
    fflush(stdout);
    return code;
}
