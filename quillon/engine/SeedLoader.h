#pragma once

#include <QString>

namespace quillon {

// Creates a new workspace file from a seed file (docs/seed.md): classes,
// class mappings, attribute maps, simulation classes, process cases and
// objects with their results, all in one transaction. Raises Failure naming
// the seed file and the JSON path of the first fault (for example
// "$.classes[2].attributes[0].type"); the workspace file is then not left
// behind. An existing workspace file is never overwritten.
void CreateWorkspaceFromSeed(const QString& seedPath, const QString& workspacePath);

}  // namespace quillon
