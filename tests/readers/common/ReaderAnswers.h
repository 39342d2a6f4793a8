/*
 * Drives a SimulationReader through its queries in a fixed order: it opens the results, asks for
 * the run's data and the lists of ids, then hands each id back to fetch that object's results and
 * errors and, for blocks, the ports. Unlike DumpPlant it sees only what the reader's interface
 * answers.
 */
#pragma once

#include "InputFailure.h"
#include "SimulationReader.h"
#include "readers/common/PlantDump.h"

#include <QStringList>

// Every answer of a reader opened on path, or the failure of its opening, as
// one text: for comparing two readers of the same file. Ports are asked of
// the given sheets, or of every sheet the reader names when there are none.
inline QString ReaderAnswers(SimulationReader& reader, const QString& path, const QString& key,
                             const QStringList& portSheets = {}) {
    QStringList out;
    try {
        // A refusal without a failure gets a text of its own, so it does not compare equal to an
        // opening that throws.
        if (!reader.OpenResults(path, key)) return QStringLiteral("not opened");
        // These texts are joined without Marked, so a null run name and an empty one look the same
        // here; only the parts of a result are marked.
        out << reader.RunName() << reader.RunDate() << reader.RunDescription()
            << QString::number(reader.DiagramValue(), 'g', 17)
            << reader.SheetNames().join(QLatin1Char('|'));
        const auto results = [&](const SimObjectResults& object) {
            for (const SimResult& r : object.Results)
                out << QStringLiteral("  ") + Marked(r.Name) + Marked(r.Value) + Marked(r.Unit) +
                           Marked(r.ComponentID);
            for (const QString& error : object.ErrorKeys) out << QStringLiteral("  error ") + error;
        };
        const auto components = reader.ComponentIds();
        const auto streams = reader.StreamIds();
        const auto blocks = reader.BlockIds();
        for (const QString& name : components.Items()) {
            out << QStringLiteral("component ") + name;
            results(reader.GetComponent(name));
        }
        for (const StreamIdEntry& stream : streams.Items()) {
            out << QStringLiteral("stream ") + stream.id + QLatin1Char(' ') + stream.DisplayName;
            results(reader.GetStream(stream.id));
        }
        const QStringList sheets = portSheets.isEmpty() ? reader.SheetNames() : portSheets;
        for (const BlockIdEntry& block : blocks.Items()) {
            out << QStringLiteral("block ") + block.id + QLatin1Char(' ') + block.SubID +
                       QLatin1Char(' ') + block.BlockType;
            results(reader.GetBlock(block.id, block.SubID, block.BlockType));
            // A block may have no connectivity on a sheet; it then adds no line for that sheet.
            for (const QString& sheet : sheets)
                if (const auto ports = reader.GetBlockConnectivity(block.id, block.SubID, sheet))
                    for (const PortConnection& port : ports->Ports)
                        out << QStringLiteral("  port ") + sheet + QLatin1Char(' ') +
                                   port.PortName + QLatin1Char(' ') + port.StreamName;
        }
        if (const auto links = reader.StreamLinks())
            for (const StreamLink& link : *links)
                out << QStringLiteral("link ") + link.FirstStream + QLatin1Char(' ') +
                           link.SecondStream + QLatin1Char(' ') + link.Kind;
    } catch (const Failure& failure) {
        // The lines gathered so far are dropped, so a failure in a later query also leaves only
        // its description.
        return QStringLiteral("failure: ") + failure.Description();
    }
    return out.join(QLatin1Char('\n'));
}
