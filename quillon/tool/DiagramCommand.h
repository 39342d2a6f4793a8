#pragma once

#include <QString>

#include <map>

namespace quillon::tool {

// quillon diagram: a picture of one stored diagram, as SVG or PNG.
extern const char* const kDiagramSynopsis;
extern const char* const kDiagramHelp;
QStringList DiagramOptions();

// Options by name without the dashes: case, sheet, svg, png, width.
// Answers the exit code; raises Failure for what cannot be done.
int RunDiagramCommand(const QString& workspace, const std::map<QString, QString>& options);

// The command draws, so the tool starts with a GUI application (on the
// offscreen platform unless another is set) when it is the one asked for.
bool CommandNeedsDrawing(int argc, char** argv);

}  // namespace quillon::tool
