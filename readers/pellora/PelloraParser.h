#pragma once

#include "PelloraSchema.h"
#include "SimulationData.h"

#include <QByteArray>
#include <QString>

// Parses the text of a Pellora results file (.pel, JSON; docs/formats/
// pellora.md). Raises Failure naming the file, the JSON path (and for a
// syntax error the line and column) and what was expected there. Does not
// run the common checks (streams named twice, ports on missing streams):
// the reader does.
namespace pellora {

simdata::Simulation ParsePellora(QByteArray text, const QString& fileName,
                                 const PelloraSchema& schema = {});

// JSON paths of the items the common checks name.
QString PelloraItemPath(int part, size_t index, size_t item);

}  // namespace pellora
