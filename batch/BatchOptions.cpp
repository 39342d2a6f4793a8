/*
 * Reads the command line of the import command and holds the texts printed for it.
 * ParseBatchArguments works through a fixed order of checks and returns at the first that settles
 * the matter: no arguments, help, version, the command word, the options themselves, and last the
 * required ones. The result is a BatchCommand in which one of options, help or problem is filled.
 * Nothing is opened or checked on disk here, so a path that names no file still parses.
 */
#include "BatchOptions.h"
#include "OptionScanner.h"

#include <QHash>

// The option list is typed by hand, so an option added to ParseBatchArguments has to be added here
// too, and the exit codes told must stay in step with BatchExit.
QString BatchUsage() {
    return QStringLiteral(
        "Usage: simimport-batch import --workspace W --results F --sim-case NAME\n"
        "                              --process-case NAME [--diagram] [--echo FILE]\n"
        "                              [--report FILE] [--dry-run] [--diff FILE]\n"
        "\n"
        "Imports a simulation results file into a Quillon workspace without windows:\n"
        "run data and components, every stream and block with its results,\n"
        "connectivity and stream links, the simulation case and its associations.\n"
        "\n"
        "  --workspace W        the workspace file (*.qws) to import into\n"
        "  --results F          the results file; its extension picks the simulator\n"
        "  --sim-case NAME      simulation case; created when the workspace has none\n"
        "                       of that name\n"
        "  --process-case NAME  process case the results are stored for; created when\n"
        "                       the workspace has none of that name\n"
        "  --diagram            also import the simulation diagram (Corvane, Brantel)\n"
        "  --echo FILE          trace every write into FILE (overwritten)\n"
        "  --report FILE        write the run's error document (XML) to FILE\n"
        "  --dry-run            run the import and roll it back: nothing is written;\n"
        "                       print the objects it would create, the values that\n"
        "                       would change (old -> new, with units), the objects\n"
        "                       that would leave the case and the values refused\n"
        "  --diff FILE          write the same as JSON to FILE (implies --dry-run)\n"
        "  --help               show this text\n"
        "  --version            show the program's version\n"
        "\n"
        "Messages go to stderr; a progress bar is drawn there when it is a terminal.\n"
        "The import lands whole or not at all: when the workspace cannot be written\n"
        "(read-only, full, damaged) or the run is killed, nothing of it is kept.\n"
        "Exit codes: 0 imported, 1 imported but the report holds errors,\n"
        "2 the import could not run or was rolled back.\n"
        "\n"
        "simimport-batch automap --help tells how the mapper's tabs are auto-mapped,\n"
        "simimport-batch transfer --help how the mappings are transferred,\n"
        "simimport-batch create --help how equipment is created for unit operations.\n");
}

// SIMIMPORT_VERSION has to be defined as a quoted string, because QStringLiteral accepts nothing
// but a literal. The text carries its own line end, as the usage does.
QString BatchVersion() {
    return QStringLiteral("simimport-batch %1\n").arg(QStringLiteral(SIMIMPORT_VERSION));
}

// The problem must bring its own full stop, since the pointer to --help follows it directly:
// "simimport-batch: No command given. See simimport-batch --help." There is no line end, so the
// caller adds it.
QString BatchProblemLine(const QString& problem) {
    return QStringLiteral("simimport-batch: ") + problem +
           QStringLiteral(" See simimport-batch --help.");
}

BatchCommand ParseBatchArguments(const QStringList& arguments) {
    BatchCommand command;
    if (arguments.isEmpty()) {
        command.problem = QStringLiteral("No command given.");
        return command;
    }
    // Help and version are looked for in the whole list before anything is checked, so they answer
    // even when the command is unknown or other options are wrong. It also means that "--help"
    // can't be passed as an option's value.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        command.help = BatchUsage();
        return command;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        command.help = BatchVersion();
        return command;
    }
    if (arguments.first() != QLatin1String("import")) {
        command.problem = QStringLiteral(
                              "Unknown command \"%1\"; the commands are \"import\", \"automap\", "
                              "\"transfer\" and \"create\".")
                              .arg(arguments.first());
        return command;
    }

    BatchOptions options;
    // The table points into the local options, so a value taken in the loop lands in its field at
    // once. The copy into command has to wait until the loop is done.
    const QHash<QString, QString*> valued{{QStringLiteral("--workspace"), &options.workspace},
                                          {QStringLiteral("--results"), &options.results},
                                          {QStringLiteral("--sim-case"), &options.simCase},
                                          {QStringLiteral("--process-case"), &options.processCase},
                                          {QStringLiteral("--echo"), &options.echo},
                                          {QStringLiteral("--report"), &options.report},
                                          {QStringLiteral("--diff"), &options.diff}};
    OptionScanner scan(arguments, 1);
    while (scan.Next()) {
        if (scan.IsSwitch(QLatin1String("--diagram"))) {
            options.diagram = true;
        } else if (scan.IsSwitch(QLatin1String("--dry-run"))) {
            options.dryRun = true;
        } else if (const auto it = valued.constFind(scan.Name()); it == valued.constEnd()) {
            scan.Unknown();
        } else {
            // The iterator yields the stored QString pointer; the second star reaches the field
            // itself.
            scan.TakeValue(**it);
        }
    }
    // A scanning problem is told before missing options are looked for, so a mistyped option is
    // named itself rather than reported as the absence of the one that was meant.
    if (!scan.Problem().isEmpty()) {
        command.problem = scan.Problem();
        return command;
    }
    // The missing options are gathered so that one run names them together: "import --workspace
    // a.qws" gives "Missing --results, --sim-case, --process-case."
    QStringList missing;
    if (options.workspace.isEmpty()) missing << QStringLiteral("--workspace");
    if (options.results.isEmpty()) missing << QStringLiteral("--results");
    // Case names made of blanks count as missing, but trimming is for the test only: the name is
    // kept as typed.
    if (options.simCase.trimmed().isEmpty()) missing << QStringLiteral("--sim-case");
    if (options.processCase.trimmed().isEmpty()) missing << QStringLiteral("--process-case");
    if (!missing.isEmpty()) {
        command.problem = QStringLiteral("Missing %1.").arg(missing.join(QStringLiteral(", ")));
        return command;
    }
    // Set after the loop, so the place of --diff among the arguments doesn't matter.
    if (!options.diff.isEmpty()) options.dryRun = true;
    // Options are handed over only here, so a command that holds them has passed each check above.
    command.options = options;
    return command;
}
