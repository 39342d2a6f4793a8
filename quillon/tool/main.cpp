#include "DiagramCommand.h"
#include "ToolCommands.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (quillon::tool::CommandNeedsDrawing(argc, argv)) {
        // Pictures need fonts, never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    const int code = quillon::tool::Run(QCoreApplication::arguments().mid(1));
    fflush(stdout);
    return code;
}
