#pragma once

#include "SimulationData.h"

#include <QString>

#include <functional>

// The checks every reader runs on a parsed simulation before answering
// from it, so that no format can hand the program a stream named twice, a
// port on a stream that does not exist or graphics of a missing object.
namespace simreaders {

enum class SourcePart { Sheet, Component, Stream, Block, Port, Link, Symbol, Line };

// Where an item stands in the file: index is the item's position (from 0)
// in its simdata vector; for a Port, index is the block's and item the
// port's. Answers e.g. "line 40" or "$.streams[3]".
using SourceLocator = std::function<QString(SourcePart part, size_t index, size_t item)>;

// "stream 4", "block 2, port 1", ... for formats that keep no locations.
QString DefaultLocation(SourcePart part, size_t index, size_t item);

// Raises Failure naming the file, the place the locator gives and the fault.
//   - sheets: none, the first not "Main", a name twice;
//   - components: an empty name, a name twice (letter case ignored);
//   - streams: an empty id or name, an id or a name twice (letter case
//     ignored: the workspace keys objects by name; a name's both places are
//     named), an unknown sheet;
//   - blocks: an empty id, the same id and SubID twice, a name twice (letter
//     case ignored; both places are named), an unknown sheet, a
//     port without a name, a port on a stream that does not exist, a stream
//     that leaves or enters more than one port;
//   - links, symbols and lines naming a stream, block or sheet that does
//     not exist, or an object drawn twice on one sheet.
void CheckSimulation(const simdata::Simulation& simulation, const QString& file,
                     const SourceLocator& where = DefaultLocation);

// Graphics drawn apart from a plant that passed CheckSimulation: raises the
// fault CheckSimulation would raise for the plant with these symbols and
// lines, without a copy of the plant to check.
void CheckGraphics(const simdata::Simulation& plant,
                   const std::vector<simdata::SymbolPlacement>& symbols,
                   const std::vector<simdata::LinePlacement>& lines, const QString& file,
                   const SourceLocator& where = DefaultLocation);

}  // namespace simreaders
