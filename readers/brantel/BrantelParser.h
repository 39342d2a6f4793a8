#pragma once

#include "BrantelModels.h"
#include "BrantelSchema.h"
#include "BrantelSchemaWalker.h"

#include "common/PropertySelection.h"
#include "common/SimulationCheck.h"
#include "common/SimulationData.h"
#include "common/UnitTable.h"
#include "external/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Parsing a Brantel case file (.bxml) into a simdata::Simulation.
namespace brantel {

// How the reader answers results: each object's are selected and renamed
// as properties say, then converted as units say, as its element ends.
struct ResultSelection {
    const simreaders::PropertySelection& properties;
    const simreaders::UnitTable& units;
};

struct ParsedCase {
    simdata::Simulation simulation;
    // Places in the order of the simulation's vectors; ports per block.
    std::vector<Place> sheets, components, streams, blocks, links, symbols, lines;
    std::vector<std::vector<Place>> ports;
    // The rules the places point into, kept for as long as the places.
    BrantelSchema schema;
    // With a ResultSelection: the results as the reader answers them (the
    // simulation's objects hold none), and the first value the units could
    // not convert (components first, then streams, then blocks, as a pass
    // over the parsed plant meets them).
    std::optional<simdata::Simulation::Packed> selected;
    std::optional<Failure> conversionFault;

    // "line 40, BrantelCase/Streams/Stream[3]" for the checks' messages.
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const;
};

// Raises Failure naming file, the line and the element path, and what was
// expected there, for anything the schema or the models refuse. The
// cross-references (ports, links, graphics) are left to CheckSimulation.
// Tries the fast pass on a copy of data, then expat.
ParsedCase ParseBrantelCase(const QByteArray& data, const QString& file,
                            const BrantelSchema& schema, const BrantelModels& models);

// The two passes alone. The fast one (pugixml) parses data in place,
// leaving it unusable, and answers nothing unless the file is good: then
// the same case as the expat one, which finds and names every fault.
// With packResults the results are packed as each object ends
// (simdata::Simulation::packed) instead of kept in the objects. The fast
// pass's trees hold about runSize bytes of records each, walked by that many
// workers (0: SchemaWalker::DefaultWorkers), after a look at every byte in
// scanChunks pieces side by side (0: as the file's size calls for). With a
// selection the results go to ParsedCase::selected instead.
std::optional<ParsedCase> ParseGoodBrantelCaseInPlace(
    QByteArray& data, const QString& file, const BrantelSchema& schema, const BrantelModels& models,
    bool packResults = false, size_t runSize = SchemaWalker::kRunSize,
    const ResultSelection* selection = nullptr, unsigned workers = 0, unsigned scanChunks = 0);
ParsedCase ParseBrantelCaseWithExpat(const QByteArray& data, const QString& file,
                                     const BrantelSchema& schema, const BrantelModels& models,
                                     bool packResults = false);

}  // namespace brantel
