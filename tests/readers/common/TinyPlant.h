/*
 * Builds one small simulation in memory, with every value fixed, so that a test can compare
 * against known data without reading a file. The parts refer to each other by plain strings: ports
 * and the link name streams by id, the symbol and the line name their object by id, and sheets go
 * by name. Nothing here checks those references, so a changed id or sheet name has to be changed
 * wherever it is repeated.
 */
#pragma once

#include "SimulationData.h"

// Two blocks joined by one stream, on the top sheet and one below it.
inline simdata::Simulation TinyPlant() {
    simdata::Simulation sim;
    sim.runName = QStringLiteral("TINY");
    sim.runDate = QStringLiteral("2026-11-30 14:05");
    sim.runDescription = QStringLiteral("Tiny plant");
    sim.diagramValue = 2.5;
    sim.sheets = {QStringLiteral("Main"), QStringLiteral("Compression")};
    sim.components = {{QStringLiteral("WATER"), {{"MW", "18.015", "", ""}}},
                      {QStringLiteral("METHANE"), {{"MW", "16.043", "", ""}}}};
    // The streams differ only in id, name and sheet. COMPFLOW names its component in the last
    // field, and TEMP leaves that field empty.
    auto stream = [](const char* id, const char* name, const char* sheet) {
        simdata::Stream s;
        s.id = QString::fromLatin1(id);
        s.name = QString::fromLatin1(name);
        s.sheet = QString::fromLatin1(sheet);
        s.results = {{"TEMP", "40", "C", ""}, {"COMPFLOW", "1.5", "kmol/h", "WATER"}};
        return s;
    };
    sim.streams = {stream("S1", "FEED", "Main"), stream("S2", "GAS1", "Main"),
                   stream("S3", "GAS2", "Compression")};
    simdata::Block drum;
    drum.id = QStringLiteral("V-100");
    drum.type = QStringLiteral("DRUM2");
    drum.name = QStringLiteral("V-100");
    drum.sheet = QStringLiteral("Main");
    drum.results = {{"PDROP", "0.5", "bar", ""}};
    drum.errors = {QStringLiteral("does not converge")};
    // S2 leaves the drum here and enters the compressor below, which is what joins the two blocks
    // across their sheets.
    drum.ports = {{"S1", true, "IN"}, {"S2", false, "VAP"}};
    simdata::Block compressor;
    compressor.id = QStringLiteral("K-100");
    compressor.type = QStringLiteral("CMPSINGLE");
    compressor.name = QStringLiteral("K-100");
    compressor.sheet = QStringLiteral("Compression");
    compressor.ports = {{"S2", true, "IN"}, {"S3", false, "OUT"}};
    sim.blocks = {drum, compressor};
    sim.links = {{"S2", "S3", "Tie"}};
    simdata::SymbolPlacement symbol;
    symbol.objectId = QStringLiteral("V-100");
    symbol.sheet = QStringLiteral("Main");
    symbol.graphic.Name = QStringLiteral("V-100");
    symbol.graphic.Symbol = QStringLiteral("DRUM");
    symbol.graphic.X = 10;
    sim.symbols = {symbol};
    simdata::LinePlacement line;
    line.objectId = QStringLiteral("S1");
    line.sheet = QStringLiteral("Main");
    line.graphic.Name = QStringLiteral("FEED");
    // The points are optionals, so code that walks them must test each entry before reading a
    // coordinate.
    line.graphic.Points = {GraphicPoint{0, 0}, std::nullopt, GraphicPoint{10, 5}};
    sim.lines = {line};
    return sim;
}
