#pragma once

#include "DwsimArchive.h"
#include "DwsimModels.h"

#include "common/SimulationCheck.h"
#include "common/SimulationData.h"

#include <QString>

#include <vector>

// Turns a DWSIM document into the simulation the readers answer from:
//   - run data: the flowsheet's name and comments, the date it was saved;
//   - components: the flowsheet's compounds with their constant properties;
//   - streams: every material stream, named by its drawing's Tag, with the
//     results of its overall phase and its vapour and liquid phases;
//   - blocks: every other simulation object except energy streams (unit
//     operations and the logical blocks drawn with material connectors),
//     named by Tag, with the model code of its type and its results;
//   - ports: the drawing's connectors between unit operations and material
//     streams (connectors to energy streams are left out);
//   - graphics: one sheet, "Main", with a symbol per block and a line per
//     stream, in metres.
// Values are answered in the SI units DWSIM saves them in.
namespace dwsim {

// Metres per drawing unit: DWSIM draws in pixels of 1/96 inch.
constexpr double kMetresPerPixel = 0.0254 / 96;

struct ParsedFlowsheet {
    simdata::Simulation simulation;
    QString member;  // the zip member the document came from
    // Lines of each item's element, by the item's index in the simulation.
    std::vector<int> componentLines, streamLines, blockLines, symbolLines, lineLines;

    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const;
};

// Raises Failure naming file and the place of the fault.
ParsedFlowsheet ParseDwsimDocument(const DwsimDocument& document, const QString& file,
                                   const DwsimModels& models);

}  // namespace dwsim
