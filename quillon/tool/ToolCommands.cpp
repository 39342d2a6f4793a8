/*
 * Runs the command line tool: it looks the command up in a table, parses its arguments, runs it
 * and turns the outcome into an exit code. Each table entry carries its usage line, its help and a
 * function, so the lookup, the overview and the error messages all draw on one place. Commands
 * report trouble by throwing, and Dispatch alone turns that into a line on stderr. Results go
 * through one shared buffered stream, which Run flushes at the end.
 */
#include "ToolCommands.h"

#include "DiagramCommand.h"
#include "WorkspaceReport.h"
#include "external/Failure.h"
#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/WorkspaceCheck.h"
#include "quillon/engine/WorkspaceCopy.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceFile.h"

#include <QRegularExpression>
#include <QTextStream>

#include <functional>
#include <map>

namespace quillon::tool {

namespace {

// Kept apart from 1, which check answers when it ran and found faults.
constexpr int kCouldNotRun = 2;

// One stream for the whole process, so pieces written by different functions stay in order. It is
// buffered and needs a flush before the output is sure to appear.
QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

// A description on one line, without the KelvoError wrapping.
QString OneLine(QString text) {
    static const QRegularExpression desc(QStringLiteral("^<KelvoError Desc=\"(.*)\"/>$"));
    const auto match = desc.match(text);
    if (match.hasMatch()) {
        text = match.captured(1);
        // The ampersand entity has to be replaced last. "&amp;lt;" then becomes the literal text
        // "&lt;"; replacing it first would go on to turn that into "<".
        text.replace("&quot;", "\"").replace("&apos;", "'").replace("&lt;", "<");
        text.replace("&gt;", ">").replace("&amp;", "&");
    }
    // Line breaks and runs of blanks become single spaces, which is what keeps the report to one
    // line.
    return text.simplified();
}

// Thrown for wrong arguments. It is a type of its own so that Dispatch can add the command's usage
// line, which a Failure does not get.
struct UsageError {
    QString Message;
};

// Run gets the arguments after the command's name and answers the exit code.
struct Command {
    QString Synopsis;
    QString Help;
    std::function<int(const QStringList&)> Run;
};

// Every command but create only reads: it opens the file for reading, so
// it works in a folder that cannot be written and never upgrades the file,
// and it reads one snapshot, whatever another program commits meanwhile.
std::unique_ptr<WorkspaceDatabase> OpenWorkspace(const QString& path) {
    if (auto problem = CheckWorkspaceFile(path, WorkspaceAccess::ReadOnly)) throw Failure(*problem);
    auto db = WorkspaceDatabase::OpenForReading(path);
    db->HoldSnapshot();
    return db;
}

void Print(const QStringList& lines) {
    for (const QString& line : lines) Out() << line << '\n';
    Out().flush();
}

// Positional arguments and "--name value" options.
struct Arguments {
    QStringList Positional;
    std::map<QString, QString> Options;
};

// Splits "plant.qws --case Base --svg a.svg" into one positional argument and the options case and
// svg, named without dashes. Only names in the given list are accepted. An argument with a single
// dash counts as positional.
Arguments Parse(const QStringList& arguments, const QStringList& options) {
    Arguments parsed;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1String("--"))) {
            const QString name = argument.mid(2);
            if (!options.contains(name))
                throw UsageError{QStringLiteral("unknown option %1").arg(argument)};
            if (i + 1 >= arguments.size())
                throw UsageError{QStringLiteral("option %1 needs a value").arg(argument)};
            // Steps over the value, whatever it looks like: in "--case --sheet" the case is named
            // "--sheet". An option given twice keeps its last value.
            parsed.Options[name] = arguments[++i];
        } else {
            parsed.Positional << argument;
        }
    }
    return parsed;
}

// The count must match exactly, and the lambdas call this before they index Positional.
void Expect(const Arguments& arguments, int count) {
    if (arguments.Positional.size() != count)
        throw UsageError{QStringLiteral("expected %1 argument(s), got %2")
                             .arg(count)
                             .arg(arguments.Positional.size())};
}

// Built on first use and then kept for the whole run, so the entries that Dispatch finds stay
// valid. The map sorts by name, so the overview lists commands alphabetically and not in the order
// written here.
const std::map<QString, Command>& Commands() {
    static const std::map<QString, Command> commands = {
        {"create",
         {"create <seed.json> <workspace.qws>",
          "Creates a new workspace from a seed file (docs/seed.md). An existing file is never\n"
          "overwritten; a seed that does not validate is reported with the JSON path of the\n"
          "fault and leaves no file behind.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 2);
              CreateWorkspaceFromSeed(a.Positional[0], a.Positional[1]);
              Out() << "Created " << ShownWorkspaceName(a.Positional[1]) << '\n';
              return 0;
          }}},
        {"list",
         {"list <workspace.qws> [--kind Stream|Block|RunData|Component|Port] [--class NAME]",
          "Lists the objects (OID, class, name, parent, editable, application), optionally only\n"
          "those of a usage kind or of a class and the classes derived from it.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {"kind", "class"});
              Expect(a, 1);
              auto db = OpenWorkspace(a.Positional[0]);
              // An option left out is passed as an empty string.
              const auto kind = a.Options.find("kind");
              const auto cls = a.Options.find("class");
              Print(ListObjects(*db, kind == a.Options.end() ? QString() : kind->second,
                                cls == a.Options.end() ? QString() : cls->second));
              return 0;
          }}},
        {"show",
         {"show <workspace.qws> <OID or name>",
          "Shows one object: its class, parent and application, its results in every process\n"
          "case, its stored mappings, children, connectivity, links and simulation cases.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 2);
              auto db = OpenWorkspace(a.Positional[0]);
              Print(ShowObject(*db, a.Positional[1]));
              return 0;
          }}},
        {"cases",
         {"cases <workspace.qws>", "Lists the process cases and the simulation cases.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 1);
              auto db = OpenWorkspace(a.Positional[0]);
              Print(ListCases(*db));
              return 0;
          }}},
        {"diagrams",
         {"diagrams <workspace.qws>", "Lists the diagrams with their symbols and connectors.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 1);
              auto db = OpenWorkspace(a.Positional[0]);
              Print(ListDiagrams(*db));
              return 0;
          }}},
        {"diagram",
         {kDiagramSynopsis, kDiagramHelp,
          [](const QStringList& args) {
              // The allowed names come from the diagram command itself, so a new option is added
              // there and not here.
              const Arguments a = Parse(args, DiagramOptions());
              Expect(a, 1);
              // This command checks and opens the workspace on its own and does not go through
              // OpenWorkspace.
              return RunDiagramCommand(a.Positional[0], a.Options);
          }}},
        {"check",
         {"check <workspace.qws>",
          "Runs the database file's integrity check and the workspace's own consistency\n"
          "rules. Exits 0 when clean, 1 when it found faults (one per line).",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 1);
              auto db = OpenWorkspace(a.Positional[0]);
              // Faults found are a result and not an error: they go to standard output like other
              // results, and only the exit code of 1 marks them.
              const QStringList faults = CheckWorkspace(*db);
              if (faults.isEmpty()) {
                  Out() << ShownWorkspaceName(a.Positional[0]) << ": clean\n";
                  return 0;
              }
              Print(faults);
              return 1;
          }}},
        {"copy",
         {"copy <source> <destination>",
          "Copies a workspace, file or server, into a new one: a file onto a PostgreSQL server\n"
          "(postgresql://[user@]host[:port]/database, an existing empty database; the password\n"
          "comes from ~/.pgpass or PGPASSWORD) or a server into a file. The destination is never\n"
          "overwritten; a failed copy leaves nothing behind.",
          [](const QStringList& args) {
              const Arguments a = Parse(args, {});
              Expect(a, 2);
              // The row count is printed only after the copy has returned; a failure throws past
              // the message.
              const qint64 rows = CopyWorkspace(a.Positional[0], a.Positional[1]);
              Out() << "Copied " << rows << " rows from " << ShownWorkspaceName(a.Positional[0])
                    << " to " << ShownWorkspaceName(a.Positional[1]) << '\n';
              return 0;
          }}},
    };
    return commands;
}

QString Overview() {
    QString text = QStringLiteral("usage: quillon <command> [arguments]\n\nCommands:\n");
    for (const auto& [name, command] : Commands()) text += "  " + command.Synopsis + '\n';
    text += QStringLiteral("\nquillon <command> --help describes one command.\n");
    return text;
}

}  // namespace

// Declared ahead because Run, which wraps it, comes first.
int Dispatch(const QStringList& arguments);

// Wrapping Dispatch gives its many return paths a single flush.
int Run(const QStringList& arguments) {
    const int code = Dispatch(arguments);
    Out().flush();
    return code;
}

int Dispatch(const QStringList& arguments) {
    // Without a command the overview is an error, on stderr with code 2. Asked for by name, the
    // same text goes to standard output with code 0.
    if (arguments.isEmpty()) {
        QTextStream(stderr) << Overview();
        return kCouldNotRun;
    }
    const QString name = arguments.front();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        Out() << Overview();
        return 0;
    }
    const auto found = Commands().find(name);
    if (found == Commands().end()) {
        QTextStream(stderr) << "quillon: unknown command " << name << " (see quillon --help)\n";
        return kCouldNotRun;
    }
    const QStringList rest = arguments.mid(1);
    // Looked for before the arguments are parsed, so help appears even when the rest of the line
    // is wrong or incomplete. The word counts anywhere after the command, even where an option's
    // value would stand.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
        Out() << "usage: quillon " << found->second.Synopsis << "\n\n"
              << found->second.Help << '\n';
        return 0;
    }
    // The handlers only differ in what they print; each one falls through to the return below.
    // Failure has its own handler so that its Description() is what gets shown, cut down to one
    // line.
    try {
        return found->second.Run(rest);
    } catch (const UsageError& error) {
        QTextStream(stderr) << "quillon " << name << ": " << error.Message << " (usage: quillon "
                            << found->second.Synopsis << ")\n";
    } catch (const Failure& failure) {
        QTextStream(stderr) << "quillon " << name << ": " << OneLine(failure.Description()) << '\n';
    } catch (const std::exception& failure) {
        QTextStream(stderr) << "quillon " << name << ": " << OneLine(failure.what()) << '\n';
    }
    return kCouldNotRun;
}

}  // namespace quillon::tool
