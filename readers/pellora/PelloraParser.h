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

//
// A good file is read in one streaming pass that holds no tree of the
// document, its results packed (simdata::Simulation::packed); a file that
// pass finds anything amiss with is read again by ParsePelloraTree, which
// names the fault.
simdata::Simulation ParsePellora(QByteArray text, const QString& fileName,
                                 const PelloraSchema& schema = {});

// The same reading through Qt's JSON document of the whole file: several
// times the file in memory, but it names every fault. Its results are in
// each object's vector.
simdata::Simulation ParsePelloraTree(QByteArray text, const QString& fileName,
                                     const PelloraSchema& schema = {});

// JSON paths of the items the common checks name.
QString PelloraItemPath(int part, size_t index, size_t item);

}  // namespace pellora
