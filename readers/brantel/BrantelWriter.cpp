/*
 * Streams a Simulation out as indented XML in a single forward pass, with no document tree in
 * between. A QXmlStreamWriter only appends, so the order of the calls is the order of the file,
 * and an element's attributes have to be written before its text or children. WriteBrantel and
 * BrantelText both run a CaseWriter, one over a QSaveFile and one over a QBuffer. The results of
 * components, streams and blocks all pass through WriteResults, which throws on a value that is
 * not a number and so leaves the XML unfinished.
 */
#include "BrantelWriter.h"

#include "common/NumberText.h"

#include <QBuffer>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <charconv>

namespace {

// The shortest text that reads back to the same single-precision number.
QString FloatText(float value) {
    // The shortest form of a float takes well under 32 characters, as in -1.1754944e-38, so the
    // buffer cannot run out. For 0.1f the text is 0.1, where nine digits would give 0.100000001.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating null, so the length comes from result.ptr.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Writes one simulation to a device it does not own, which must be open and outlive the writer.
// Each helper closes the elements it opens, so the caller's element is the current one again when
// it returns.
class CaseWriter {
public:
    CaseWriter(QIODevice* device, const QString& path) : m_Xml(device), m_Path(path) {
        m_Xml.setAutoFormatting(true);
        m_Xml.setAutoFormattingIndent(2);
    }

    // Components, Sheets, Streams and Blocks are written even with nothing in them, while Links
    // appears only when there is a link.
    void Write(const simdata::Simulation& sim) {
        m_Xml.writeStartDocument();
        m_Xml.writeStartElement(QStringLiteral("BrantelCase"));
        m_Xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        WriteRun(sim);
        m_Xml.writeStartElement(QStringLiteral("Components"));
        for (const auto& component : sim.components) {
            m_Xml.writeStartElement(QStringLiteral("Component"));
            m_Xml.writeAttribute(QStringLiteral("name"), component.name);
            // A component's results lie inside its own element, so false leaves out the component
            // attribute that stream and block results can carry.
            WriteResults(component.results, false, component.name);
            m_Xml.writeEndElement();
        }
        m_Xml.writeEndElement();
        WriteSheets(sim);
        m_Xml.writeStartElement(QStringLiteral("Streams"));
        for (const auto& stream : sim.streams) {
            m_Xml.writeStartElement(QStringLiteral("Stream"));
            m_Xml.writeAttribute(QStringLiteral("id"), stream.id);
            m_Xml.writeAttribute(QStringLiteral("name"), stream.name);
            m_Xml.writeAttribute(QStringLiteral("sheet"), stream.sheet);
            WriteResults(stream.results, true, stream.id);
            m_Xml.writeEndElement();
        }
        m_Xml.writeEndElement();
        m_Xml.writeStartElement(QStringLiteral("Blocks"));
        for (const auto& block : sim.blocks) WriteBlock(block);
        m_Xml.writeEndElement();
        if (!sim.links.empty()) {
            m_Xml.writeStartElement(QStringLiteral("Links"));
            for (const auto& link : sim.links) {
                m_Xml.writeEmptyElement(QStringLiteral("Link"));
                m_Xml.writeAttribute(QStringLiteral("first"), link.FirstStream);
                m_Xml.writeAttribute(QStringLiteral("second"), link.SecondStream);
                m_Xml.writeAttribute(QStringLiteral("kind"), link.Kind);
            }
            m_Xml.writeEndElement();
        }
        m_Xml.writeEndElement();
        m_Xml.writeEndDocument();
    }

private:
    void WriteRun(const simdata::Simulation& sim) {
        m_Xml.writeStartElement(QStringLiteral("Run"));
        m_Xml.writeAttribute(QStringLiteral("name"), sim.runName);
        m_Xml.writeAttribute(QStringLiteral("date"), sim.runDate);
        m_Xml.writeAttribute(QStringLiteral("diagramValue"),
                             simreaders::NumberText(sim.diagramValue));
        if (!sim.runDescription.isEmpty())
            m_Xml.writeTextElement(QStringLiteral("Description"), sim.runDescription);
        m_Xml.writeEndElement();
    }

    void WriteResults(const std::vector<SimResult>& results, bool withComponent,
                      const QString& owner) {
        for (const SimResult& result : results) {
            m_Xml.writeEmptyElement(QStringLiteral("Result"));
            m_Xml.writeAttribute(QStringLiteral("name"), result.Name);
            // An empty value is no fault: the result is written without a value attribute, and
            // ParseNumber is not asked.
            if (!result.Value.isEmpty()) {
                if (!simreaders::ParseNumber(result.Value))
                    throw Failure(QStringLiteral("%1: result %2 of %3 is %4, not a number; a "
                                                 "Brantel case file holds numbers only")
                                      .arg(m_Path, result.Name, owner, result.Value));
                // The number's own text is kept, less outer white space, instead of being
                // formatted again: 1.50 stays 1.50.
                m_Xml.writeAttribute(QStringLiteral("value"), result.Value.trimmed());
            }
            if (!result.Unit.isEmpty()) m_Xml.writeAttribute(QStringLiteral("unit"), result.Unit);
            if (withComponent && !result.ComponentID.isEmpty())
                m_Xml.writeAttribute(QStringLiteral("component"), result.ComponentID);
        }
    }

    void WriteBlock(const simdata::Block& block) {
        m_Xml.writeStartElement(QStringLiteral("Block"));
        m_Xml.writeAttribute(QStringLiteral("id"), block.id);
        // A subId of 1 is left out; any other, even an empty one, is written, so a missing
        // attribute stands for 1.
        if (block.subId != QLatin1String("1"))
            m_Xml.writeAttribute(QStringLiteral("subId"), block.subId);
        m_Xml.writeAttribute(QStringLiteral("model"), block.type);
        m_Xml.writeAttribute(QStringLiteral("name"), block.name);
        m_Xml.writeAttribute(QStringLiteral("sheet"), block.sheet);
        WriteResults(block.results, true, block.id);
        for (const QString& error : block.errors)
            m_Xml.writeTextElement(QStringLiteral("Error"), error);
        for (const PortConnection& port : block.ports) {
            m_Xml.writeEmptyElement(QStringLiteral("Port"));
            m_Xml.writeAttribute(QStringLiteral("name"), port.PortName);
            m_Xml.writeAttribute(QStringLiteral("stream"), port.StreamName);
            m_Xml.writeAttribute(QStringLiteral("direction"),
                                 port.IsInlet ? QStringLiteral("in") : QStringLiteral("out"));
        }
        m_Xml.writeEndElement();
    }

    // Groups the placements by sheet first, so that symbols and lines are gone through once
    // instead of once per sheet. The hashes hold pointers into sim, which must stay unchanged
    // meanwhile. Sheets follow the order of sim.sheets, each with its symbols before its lines.
    void WriteSheets(const simdata::Simulation& sim) {
        QHash<QString, std::vector<const simdata::SymbolPlacement*>> symbols;
        QHash<QString, std::vector<const simdata::LinePlacement*>> lines;
        for (const auto& symbol : sim.symbols) symbols[symbol.sheet].push_back(&symbol);
        for (const auto& line : sim.lines) lines[line.sheet].push_back(&line);
        m_Xml.writeStartElement(QStringLiteral("Sheets"));
        for (const QString& sheet : sim.sheets) {
            m_Xml.writeStartElement(QStringLiteral("Sheet"));
            m_Xml.writeAttribute(QStringLiteral("name"), sheet);
            // value() answers an empty vector for a sheet with no symbols and adds no entry to the
            // hash. The returned vector lives until the loop ends.
            for (const auto* symbol : symbols.value(sheet)) WriteSymbol(*symbol);
            for (const auto* line : lines.value(sheet)) WriteLine(*line);
            m_Xml.writeEndElement();
        }
        m_Xml.writeEndElement();
    }

    void WriteSymbol(const simdata::SymbolPlacement& symbol) {
        const BlockGraphic& g = symbol.graphic;
        m_Xml.writeEmptyElement(QStringLiteral("Symbol"));
        m_Xml.writeAttribute(QStringLiteral("block"), symbol.objectId);
        m_Xml.writeAttribute(QStringLiteral("symbol"), g.Symbol);
        m_Xml.writeAttribute(QStringLiteral("x"), FloatText(g.X));
        m_Xml.writeAttribute(QStringLiteral("y"), FloatText(g.Y));
        m_Xml.writeAttribute(QStringLiteral("scale"), FloatText(g.Scale));
        m_Xml.writeAttribute(QStringLiteral("rotate"), FloatText(g.Rotate));
        m_Xml.writeAttribute(QStringLiteral("flags"), QString::number(g.Flags));
        m_Xml.writeAttribute(QStringLiteral("labelX"), FloatText(g.LabelX));
        m_Xml.writeAttribute(QStringLiteral("labelY"), FloatText(g.LabelY));
    }

    void WriteLine(const simdata::LinePlacement& line) {
        const StreamGraphic& g = line.graphic;
        m_Xml.writeStartElement(QStringLiteral("Line"));
        m_Xml.writeAttribute(QStringLiteral("stream"), line.objectId);
        m_Xml.writeAttribute(QStringLiteral("labelX"), FloatText(g.LabelX));
        m_Xml.writeAttribute(QStringLiteral("labelY"), FloatText(g.LabelY));
        for (const auto& point : g.Points) {
            m_Xml.writeEmptyElement(QStringLiteral("Point"));
            // A point without coordinates still gets its Point element, so count and order hold:
            // (1, 2), none, (3, 4) comes out as three elements, the middle one without x and y.
            if (point) {
                m_Xml.writeAttribute(QStringLiteral("x"), FloatText(point->X));
                m_Xml.writeAttribute(QStringLiteral("y"), FloatText(point->Y));
            }
        }
        m_Xml.writeEndElement();
    }

    QXmlStreamWriter m_Xml;
    QString m_Path;
};

}  // namespace

void WriteBrantel(const simdata::Simulation& simulation, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    // QSaveFile keeps the new text apart from path until commit, so when Write throws, a file
    // already there keeps its content.
    CaseWriter(&file, path).Write(simulation);
    // CaseWriter does not look at device errors itself; commit answers false for an earlier failed
    // write as well as for a failed replacement.
    if (!file.commit())
        throw Failure(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

QByteArray BrantelText(const simdata::Simulation& simulation, const QString& path) {
    QByteArray text;
    QBuffer buffer(&text);
    // The buffer writes straight into text, which is complete once Write returns.
    buffer.open(QIODevice::WriteOnly);
    CaseWriter(&buffer, path).Write(simulation);
    return text;
}
