#include "ToolCommands.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon"));
    const int code = quillon::tool::Run(QCoreApplication::arguments().mid(1));
    fflush(stdout);
    return code;
}
