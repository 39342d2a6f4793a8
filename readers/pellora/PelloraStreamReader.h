#pragma once

#include "PelloraSchema.h"
#include "PropertySelection.h"
#include "SimulationData.h"
#include "UnitTable.h"

#include "external/Failure.h"

#include <QByteArray>
#include <QString>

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

// The same pass, each result packed as the reader answers it: dropped or
// renamed as the properties say, then converted as the units say. A value
// the conversion refuses is not raised: the first of the components, then
// of the streams, then of the blocks is handed back, named in fileName as
// a pass over the whole plant names it.
struct PelloraSelected {
    simdata::Simulation simulation;  // without results
    simdata::Simulation::Packed results;
    std::optional<Failure> conversionFault;
};
std::optional<PelloraSelected> ReadPelloraSelected(const QByteArray& text,
                                                   const PelloraSchema& schema,
                                                   const simreaders::PropertySelection& properties,
                                                   const simreaders::UnitTable& units,
                                                   const QString& fileName);

}  // namespace pellora
