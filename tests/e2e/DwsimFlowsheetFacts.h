#pragma once

#include <QString>

#include <optional>
#include <set>
#include <tuple>
#include <vector>

// What a saved DWSIM flowsheet says, read straight from its XML with Qt's
// DOM (not through the DWSIM reader), so an import can be checked against
// the file itself.
struct DwsimStreamFacts {
    QString tag;
    std::optional<double> temperature, pressure, massFlow, molarFlow;  // K, Pa, kg/s, mol/s
};

// (stream tag, unit operation tag, the stream enters the unit operation,
// connector number from 1)
using DwsimConnection = std::tuple<QString, QString, bool, int>;

struct DwsimFlowsheetFacts {
    std::vector<DwsimStreamFacts> streams;  // material streams
    std::vector<QString> unitOperations;    // tags of every other object but energy streams
    std::set<DwsimConnection> connections;  // unit operation connectors to material streams
    int energyStreams = 0;
};

// Unzips the .dwxmz file and reads its document; raises std::runtime_error
// when it cannot.
DwsimFlowsheetFacts ReadDwsimFacts(const QString& path);
