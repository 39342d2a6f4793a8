#include "BatchImport.h"
#include "BatchOptions.h"
#include "external/ExternalFactory.h"
#include "settings/SettingsStore.h"
#include "suite/QuillonFactory.h"

#include <QApplication>

#include <unistd.h>
#include <cstdio>

int main(int argc, char** argv) {
    // No windows are shown: the import runs on a hidden main window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Simulation Importer"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwell"));

    const BatchCommand command = ParseBatchArguments(QApplication::arguments().mid(1));
    if (!command.help.isEmpty()) {
        std::fputs(command.help.toLocal8Bit().constData(), stdout);
        return kBatchOk;
    }
    if (!command.options) {
        std::fprintf(stderr, "simimport-batch: %s\n", command.problem.toLocal8Bit().constData());
        return kBatchCouldNotRun;
    }

    InstallExternalFactory(quillon::CreateQuillonFactory());
    for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
        std::fprintf(stderr, "simimport-batch: %s\n", problem.toLocal8Bit().constData());
    const int code = RunBatchImport(*command.options, isatty(fileno(stderr)) != 0);
    InstallExternalFactory(nullptr);
    return code;
}
