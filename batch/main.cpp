/*
 * Runs one batch command per process and answers its exit code. The first argument picks automap,
 * create or transfer, and anything else is parsed as the import command. Each branch goes the same
 * way: help to stdout, a parse problem to stderr, then the factory installed, settings problems
 * told, the job run and the factory removed. Help and parse problems return before the factory is
 * installed.
 */
#include "BatchAutoMap.h"
#include "BatchCreate.h"
#include "BatchImport.h"
#include "BatchOptions.h"
#include "BatchTransfer.h"
#include "external/ExternalFactory.h"
#include "services/QuillonCoreFactory.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The width of the terminal stderr is on; 80 when it does not say.
int TerminalColumns() {
    // The call can succeed and still report zero columns, so both tests are needed before the
    // width is used.
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

int main(int argc, char** argv) {
    // No windows: the import runs on a run session alone.
    // A file size limit is a failure of the write that meets it, which the
    // import handles (rolling back), not a signal that kills the run.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Simulation Importer"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SIMIMPORT_VERSION));

    // Drops the program name, so the first entry is the command word.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("automap")) {
        const BatchAutoMapCommand autoMap = ParseAutoMapArguments(arguments.mid(1));
        // Here the parser itself recognises the help request and hands back the text; create and
        // transfer look for it before parsing.
        if (!autoMap.help.isEmpty()) {
            std::fputs(autoMap.help.toLocal8Bit().constData(), stdout);
            return kBatchOk;
        }
        if (!autoMap.options) {
            std::fprintf(stderr, "simimport-batch: %s See simimport-batch automap --help.\n",
                         autoMap.problem.toLocal8Bit().constData());
            return kBatchCouldNotRun;
        }
        InstallExternalFactory(quillon::CreateQuillonCoreFactory());
        // Settings problems are only reported; the job still runs.
        for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
            std::fprintf(stderr, "simimport-batch: %s\n", problem.toLocal8Bit().constData());
        // The code is kept in a variable so that the factory can be removed after the job and
        // before the return.
        const int code = RunBatchAutoMap(*autoMap.options);
        InstallExternalFactory(nullptr);
        return code;
    }
    // The mapper's jobs, each parsed by its own file.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("create")) {
        const QStringList rest = arguments.mid(1);
        // The switch is looked for anywhere in the arguments and before parsing, so help is shown
        // even when another argument would be refused.
        if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
            std::fputs(CreateUsage().toLocal8Bit().constData(), stdout);
            return kBatchOk;
        }
        const CreateBatchCommand create = ParseCreateArguments(rest);
        // Without options the problem text says why, and nothing has been installed that needs
        // undoing.
        if (!create.options) {
            std::fprintf(stderr, "simimport-batch: %s See simimport-batch create --help.\n",
                         create.problem.toLocal8Bit().constData());
            return kBatchCouldNotRun;
        }
        InstallExternalFactory(quillon::CreateQuillonCoreFactory());
        for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
            std::fprintf(stderr, "simimport-batch: %s\n", problem.toLocal8Bit().constData());
        const int code = RunBatchCreate(*create.options);
        InstallExternalFactory(nullptr);
        return code;
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("transfer")) {
        const QStringList rest = arguments.mid(1);
        // As with create, help wins over parse problems, wherever it stands among the arguments.
        if (rest.contains(QStringLiteral("--help")) || rest.contains(QStringLiteral("-h"))) {
            std::fputs(TransferUsage().toLocal8Bit().constData(), stdout);
            return kBatchOk;
        }
        const TransferBatchCommand transfer = ParseTransferArguments(rest);
        if (!transfer.options) {
            std::fprintf(stderr, "simimport-batch: %s See simimport-batch transfer --help.\n",
                         transfer.problem.toLocal8Bit().constData());
            return kBatchCouldNotRun;
        }
        InstallExternalFactory(quillon::CreateQuillonCoreFactory());
        for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
            std::fprintf(stderr, "simimport-batch: %s\n", problem.toLocal8Bit().constData());
        // Progress depends on stderr rather than stdout, so the summary can be redirected while
        // the terminal still shows progress. No beforeTransfer is passed, so the mappings are
        // transferred as loaded.
        const int code = RunBatchTransfer(*transfer.options, isatty(fileno(stderr)) != 0);
        InstallExternalFactory(nullptr);
        return code;
    }

    // No command word was taken off here: the parser gets the whole list, its first word included.
    const BatchCommand command = ParseBatchArguments(arguments);
    if (!command.help.isEmpty()) {
        std::fputs(command.help.toLocal8Bit().constData(), stdout);
        return kBatchOk;
    }
    if (!command.options) {
        std::fprintf(stderr, "%s\n", BatchProblemLine(command.problem).toLocal8Bit().constData());
        return kBatchCouldNotRun;
    }

    InstallExternalFactory(quillon::CreateQuillonCoreFactory());
    for (const QString& problem : quillon::DefaultSettingsStore()->Problems())
        std::fprintf(stderr, "simimport-batch: %s\n", problem.toLocal8Bit().constData());
    const bool terminal = isatty(fileno(stderr)) != 0;
    // When stderr is redirected there is no width to ask for, so a fixed 80 is passed.
    const int code = RunBatchImport(*command.options, terminal, terminal ? TerminalColumns() : 80);
    InstallExternalFactory(nullptr);
    return code;
}
