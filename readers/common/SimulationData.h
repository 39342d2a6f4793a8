#pragma once

#include "ResultPack.h"

#include "external/ResultsReader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// A whole results file as the readers hold it after parsing: what every
// simulator's format comes down to. Parsers fill it; SimulationReader
// answers the reader calls from it.
namespace simdata {

struct Component {
    QString name;
    std::vector<SimResult> results;
};

struct Stream {
    QString id;
    QString name;   // DisplayName
    QString sheet;  // the sheet its line is drawn on
    std::vector<SimResult> results;
};

struct Block {
    QString id;
    QString subId = QStringLiteral("1");
    QString type;  // model code, e.g. DRUM2
    QString name;  // DisplayName
    QString sheet;
    std::vector<SimResult> results;
    QStringList errors;
    // StreamName holds the stream's id here; the reader answers it as the
    // stream's DisplayName.
    std::vector<PortConnection> ports;
};

// Graphics of one object on one sheet; objectId is the block's or stream's id.
struct SymbolPlacement {
    QString objectId;
    QString sheet;
    BlockGraphic graphic;
};

struct LinePlacement {
    QString objectId;
    QString sheet;
    StreamGraphic graphic;
};

struct Simulation {
    QString runName;
    QString runDate;
    QString runDescription;
    double diagramValue = 0;
    QStringList sheets{QStringLiteral("Main")};
    std::vector<Component> components;
    std::vector<Stream> streams;
    std::vector<Block> blocks;
    std::vector<StreamLink> links;  // by stream id, answered by DisplayName
    std::vector<SymbolPlacement> symbols;
    std::vector<LinePlacement> lines;
    // A parser may keep the results here instead of in each object: then
    // components[i]'s results are packed->components.Results(i), and so on.
    struct Packed {
        ResultPack components, streams, blocks;
    };
    std::shared_ptr<const Packed> packed;
};

}  // namespace simdata
