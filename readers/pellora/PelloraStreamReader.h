#pragma once

#include "PelloraSchema.h"
#include "SimulationData.h"

#include <QByteArray>

#include <optional>

// A reading of a Pellora file in one pass of a streaming (SAX) JSON parser
// that builds no tree of the document, so a large plant is not held
// several times over while it is read. It names no faults: anything at all
// amiss (bad JSON, a raw control character, a key given twice, a lone
// surrogate, \u0000, a value of the wrong kind, an unknown key, a number
// Qt's parser would refuse) answers nullopt, and the caller reads the file
// again with the parser that names the fault. The results come packed
// (simdata::Simulation::packed).
namespace pellora {

std::optional<simdata::Simulation> ReadPelloraStream(const QByteArray& text,
                                                     const PelloraSchema& schema);

}  // namespace pellora
