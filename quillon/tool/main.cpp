#include "ToolCommands.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillon %s\n", SIMIMPORT_VERSION);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SIMIMPORT_VERSION));
    const int code = quillon::tool::Run(QCoreApplication::arguments().mid(1));
    fflush(stdout);
    return code;
}
