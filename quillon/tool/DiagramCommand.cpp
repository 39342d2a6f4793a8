/*
 * Draws one stored diagram of a workspace into an SVG or PNG file. The options are validated
 * first; then the workspace is checked and opened, a diagram is chosen by case and sheet, read,
 * built into a graphics scene and written out. Problems found on the way leave as a Failure, so a
 * normal return answers 0. The scene needs a GUI application, so the start of the program has to
 * know beforehand whether this command was asked for.
 */
#include "DiagramCommand.h"

#include "StoredDiagrams.h"
#include "diagram/FlowsheetPicture.h"
#include "diagram/FlowsheetScene.h"
#include "external/Failure.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceFile.h"

#include <QGraphicsScene>
#include <QStringList>
#include <QTextStream>

#include <cstring>

namespace quillon::tool {

const char* const kDiagramSynopsis =
    "diagram <workspace.qws> [--case NAME] [--sheet NAME] --svg FILE | --png FILE [--width PX]";
const char* const kDiagramHelp =
    "Writes a picture of a stored diagram: its block symbols, stream lines with arrow heads\n"
    "and names. --case names a simulation case (or a process case) whose diagram to draw,\n"
    "--sheet the sheet; without them the newest diagram of sheet Main. --width sets the\n"
    "picture's width in pixels (default 1600); the height follows the drawing.";

namespace {

constexpr int kDefaultWidth = 1600;

// A missing option and one given an empty value both read as an empty string here.
QString Option(const std::map<QString, QString>& options, const char* name) {
    const auto found = options.find(QString::fromLatin1(name));
    return found == options.end() ? QString() : found->second;
}

int Width(const std::map<QString, QString>& options) {
    // Presence is tested rather than the text, so an empty --width is reported as an error instead
    // of falling back to the default.
    if (!options.count(QStringLiteral("width"))) return kDefaultWidth;
    const QString text = Option(options, "width");
    bool ok = false;
    const int width = text.toInt(&ok);
    // Both limits are themselves allowed. Text such as "800px" or "800.5" fails the conversion, so
    // ok is false.
    if (!ok || width < flowsheet::kSmallestSide || width > flowsheet::kLargestSide)
        throw Failure(QStringLiteral("--width expects a whole number of pixels from %1 to %2,"
                                     " not \"%3\"")
                          .arg(flowsheet::kSmallestSide)
                          .arg(flowsheet::kLargestSide)
                          .arg(text));
    return width;
}

}  // namespace

QStringList DiagramOptions() {
    return {QStringLiteral("case"), QStringLiteral("sheet"), QStringLiteral("svg"),
            QStringLiteral("png"), QStringLiteral("width")};
}

int RunDiagramCommand(const QString& workspace, const std::map<QString, QString>& options) {
    const QString svg = Option(options, "svg");
    const QString png = Option(options, "png");
    // The two sides are equal when neither file is given and when both are, so this one test
    // rejects both cases.
    if (svg.isEmpty() == png.isEmpty())
        throw Failure(QStringLiteral("give one picture file, with --svg FILE or --png FILE"));
    // Read before the workspace is opened, so a bad width fails without touching the database.
    const int width = Width(options);

    if (auto problem = CheckWorkspaceFile(workspace)) throw Failure(*problem);
    const auto db = WorkspaceDatabase::Open(workspace, false);
    const StoredDiagram chosen =
        ChooseStoredDiagram(*db, Option(options, "case"), Option(options, "sheet"));
    const FlowsheetDiagram diagram = ReadStoredDiagram(*db, chosen);

    QGraphicsScene scene;
    flowsheet::BuildScene(scene, diagram);
    const QString file = svg.isEmpty() ? png : svg;
    if (svg.isEmpty())
        flowsheet::WritePng(scene, png, width);
    else
        flowsheet::WriteSvg(scene, svg, width, diagram.Name);
    // The temporary stream writes its text out when it is destroyed at the end of the statement.
    QTextStream(stdout) << "Wrote " << file << ": diagram " << diagram.OID << " \"" << diagram.Name
                        << "\", sheet " << diagram.Sheet << ", " << diagram.Symbols.size()
                        << " symbols, " << diagram.Connectors.size() << " connectors\n";
    return 0;
}

bool CommandNeedsDrawing(int argc, char** argv) {
    // The whole word is compared, so the "diagrams" command, which only lists, does not match.
    return argc > 1 && std::strcmp(argv[1], "diagram") == 0;
}

}  // namespace quillon::tool
