/*
 * Turns a simulation into lines of text, so that two readings can be compared as strings.
 * DumpPlant walks components, streams, blocks and links in their stored order, so a changed order
 * changes the text. It gets the results through ResultsOf, which hides where they are kept, and
 * passes the texts of the objects through Marked.
 */
#pragma once

#include "SimulationData.h"

#include <QStringList>

#include <vector>

// A parsed plant as one text, null texts told from empty ones, whether its
// results are packed or held by the objects: for comparing two readings.

inline QString Marked(const QString& text) {
    // QString's == treats a null text and an empty one as equal, so the difference has to be
    // written out: QString() gives <null>, an empty text gives two quotes.
    return text.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + text + QLatin1Char('"');
}

inline std::vector<SimResult> ResultsOf(const simdata::Simulation& sim, int part, size_t i) {
    // When packed is set it is the only source; the objects' own result lists are not looked at.
    // Part 0 means components, 1 streams and any other number blocks.
    if (sim.packed) {
        const simdata::Simulation::Packed& p = *sim.packed;
        return (part == 0 ? p.components : part == 1 ? p.streams : p.blocks).Results(i);
    }
    return part == 0   ? sim.components[i].results
           : part == 1 ? sim.streams[i].results
                       : sim.blocks[i].results;
}

inline QString DumpPlant(const simdata::Simulation& sim) {
    QStringList out;
    out << Marked(sim.runName) << Marked(sim.runDate) << Marked(sim.runDescription)
        << QString::number(sim.diagramValue, 'g', 17) << sim.sheets.join(QLatin1Char('|'));
    const auto results = [&](int part, size_t i) {
        for (const SimResult& r : ResultsOf(sim, part, i))
            out << QStringLiteral("  ") + Marked(r.Name) + Marked(r.Value) + Marked(r.Unit) +
                       Marked(r.ComponentID);
    };
    for (size_t i = 0; i < sim.components.size(); ++i) {
        out << QStringLiteral("component ") + Marked(sim.components[i].name);
        results(0, i);
    }
    for (size_t i = 0; i < sim.streams.size(); ++i) {
        const simdata::Stream& s = sim.streams[i];
        out << QStringLiteral("stream ") + Marked(s.id) + Marked(s.name) + Marked(s.sheet);
        results(1, i);
    }
    for (size_t i = 0; i < sim.blocks.size(); ++i) {
        const simdata::Block& b = sim.blocks[i];
        out << QStringLiteral("block ") + Marked(b.id) + Marked(b.subId) + Marked(b.type) +
                   Marked(b.name) + Marked(b.sheet);
        for (const QString& e : b.errors) out << QStringLiteral("  error ") + Marked(e);
        for (const PortConnection& p : b.ports)
            out << QStringLiteral("  port ") + Marked(p.PortName) + Marked(p.StreamName) +
                       (p.IsInlet ? QStringLiteral(" in") : QStringLiteral(" out"));
        results(2, i);
    }
    for (const StreamLink& l : sim.links)
        out << QStringLiteral("link ") + Marked(l.FirstStream) + Marked(l.SecondStream) +
                   Marked(l.Kind);
    // Symbols and lines enter by their number only, so two plants that differ just in a symbol's
    // position give the same text.
    out << QString::number(sim.symbols.size()) << QString::number(sim.lines.size());
    return out.join(QLatin1Char('\n'));
}
