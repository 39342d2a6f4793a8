#pragma once

#include "CorvaneModels.h"
#include "CorvaneSchema.h"
#include "common/PropertySelection.h"
#include "common/SimulationData.h"
#include "common/UnitTable.h"
#include "external/Failure.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The two Corvane results files: a run file (.crv) with connectivity and
// sheets, and a summary (.sum) with results only.
enum class CorvaneFileKind { Run, Summary };

// The line each item of a parsed file stands on, in the order of the
// simdata vectors (ports per block), for messages about them.
struct CorvaneLocations {
    std::vector<int> sheets, components, streams, blocks, links;
    std::vector<std::vector<int>> ports;
};

// Parses a whole Corvane file into the shared simulation model. Raises
// Failure "<file>, line <n>: <what was expected>" at the first fault.
// Values are kept as the file writes them; units are converted later.
simdata::Simulation ParseCorvane(const QByteArray& bytes, const QString& fileName,
                                 CorvaneFileKind kind, const CorvaneModels& models,
                                 const CorvaneSchema& schema,
                                 CorvaneLocations* locations = nullptr);

// The same, its results packed as they are read (simdata::Simulation::packed),
// for a reader that keeps a large file open.
simdata::Simulation ParseCorvanePacked(const QByteArray& bytes, const QString& fileName,
                                       CorvaneFileKind kind, const CorvaneModels& models,
                                       const CorvaneSchema& schema,
                                       CorvaneLocations* locations = nullptr);

// The same, each object's results packed as the reader answers them:
// selected and renamed as properties say, then converted as units say. A
// value that cannot be converted does not stop the parse: the first such
// fault (components first, then streams, then blocks, as a pass over the
// parsed plant meets them) is handed back, for the reader to raise once the
// plant passes its checks.
//
// A large file is read in pieces on up to four threads (threads, when not
// 0, sets how many); the answer, and a fault's text and place, are those
// of one thread's read.
struct CorvaneReading {
    simdata::Simulation simulation;  // its objects hold no results
    simdata::Simulation::Packed results;
    std::optional<Failure> conversionFault;
};
CorvaneReading ReadCorvaneSelected(const QByteArray& bytes, const QString& fileName,
                                   CorvaneFileKind kind, const CorvaneModels& models,
                                   const CorvaneSchema& schema,
                                   const simreaders::PropertySelection& properties,
                                   const simreaders::UnitTable& units,
                                   CorvaneLocations* locations = nullptr, int threads = 0);

// The kind a file name stands for: ".sum" (any case) is a summary.
CorvaneFileKind CorvaneKindOf(const QString& fileName);
