#include "CorvaneReader.h"

#include "FileKind.h"
#include "InputFailure.h"

CorvaneReader::CorvaneReader(SettingsOpener openKey, QString pluginFolder)
    : SimulationReader(std::move(openKey)), m_Graphics(std::move(pluginFolder)) {}

simdata::Simulation CorvaneReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const CorvaneModels models = settings.ConfigFile().isEmpty()
                                     ? CorvaneModels::Builtin()
                                     : CorvaneModels::Load(settings.ConfigFile());
    const CorvaneSchema schema = settings.SchemaFile().isEmpty()
                                     ? CorvaneSchema::Builtin()
                                     : CorvaneSchema::Load(settings.SchemaFile());
    const QByteArray data = simreaders::ReadResultsFile(path);
    m_Kind = CorvaneKindOf(path);
    m_Where = CorvaneLocations();
    CorvaneReading reading = ReadCorvaneSelected(data, path, m_Kind, models, schema,
                                                 settings.Properties(), settings.Units(), &m_Where);
    SetSelectedResults(std::move(reading.results), std::move(reading.conversionFault));
    return std::move(reading.simulation);
}

QString CorvaneReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    auto at = [&](const std::vector<int>& lines) {
        return index < lines.size() ? simreaders::LineWhere(lines[index])
                                    : simreaders::DefaultLocation(part, index, item);
    };
    switch (part) {
        case simreaders::SourcePart::Sheet:
            return at(m_Where.sheets);
        case simreaders::SourcePart::Component:
            return at(m_Where.components);
        case simreaders::SourcePart::Stream:
            return at(m_Where.streams);
        case simreaders::SourcePart::Block:
            return at(m_Where.blocks);
        case simreaders::SourcePart::Link:
            return at(m_Where.links);
        case simreaders::SourcePart::Port:
            if (index < m_Where.ports.size() && item < m_Where.ports[index].size())
                return simreaders::LineWhere(m_Where.ports[index][item]);
            break;
        default:
            break;
    }
    return simreaders::DefaultLocation(part, index, item);
}

qint16 CorvaneReader::OpenGraphics(const QString& path) {
    const simdata::Simulation& sim = Simulation();  // raises while no file is open
    if (m_Kind == CorvaneFileKind::Summary) {
        m_GraphicsMessage = QStringLiteral("%1 is a summary: it has no graphics").arg(path);
        return kGraphicsOfSummary;
    }
    simdata::Simulation drawn;
    drawn.streams = sim.streams;
    drawn.blocks = sim.blocks;
    const QString graphicsPath = CorvaneGraphics::GraphicsPathFor(path);
    CorvaneGraphics::GraphicsLines lines;
    const qint16 status = m_Graphics.Read(graphicsPath, drawn, m_GraphicsMessage, &lines);
    if (status != kGraphicsReady) {
        ReplaceGraphics({}, {});
        return status;
    }
    // A fault of the graphics is one of the .crg file, at its line.
    auto where = [&lines](simreaders::SourcePart part, size_t index, size_t item) {
        const std::vector<int>* at = part == simreaders::SourcePart::Symbol ? &lines.symbols
                                     : part == simreaders::SourcePart::Line ? &lines.lines
                                                                            : nullptr;
        if (at && index < at->size() && (*at)[index] > 0)
            return simreaders::LineWhere((*at)[index]);
        return simreaders::DefaultLocation(part, index, item);
    };
    try {
        ReplaceGraphics(std::move(drawn.symbols), std::move(drawn.lines), graphicsPath, where);
    } catch (const Failure& failure) {
        m_GraphicsMessage = failure.Description();
        ReplaceGraphics({}, {});
        return kGraphicsDoNotMatch;
    }
    return kGraphicsReady;
}

void CorvaneReader::CloseGraphics() {
    if (IsOpen()) ReplaceGraphics({}, {});
}
