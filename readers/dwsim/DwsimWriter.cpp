/*
 * Writes a simulation in the element layout that DwsimParser.cpp reads, as plain XML or as a zip
 * archive with one XML member. Values first brings the results to the reader's names and units,
 * and DocumentWriter then puts them under DWSIM's element names. WriteGraphics reverses the
 * parser's drawing arithmetic, turning centres in metres into pixel corners and ports into
 * numbered connectors. WriteDwsim chooses the form by the file's extension and saves it.
 */
#include "DwsimWriter.h"

#include "DwsimModels.h"
#include "DwsimParser.h"

#include "common/NumberText.h"
#include "external/Failure.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

struct Scale {
    const char* unit;
    double factor, offset;  // SI = value * factor + offset
};

const Scale kToSi[] = {
    {"", 1, 0},
    {"K", 1, 0},
    {"C", 1, 273.15},
    {"Pa", 1, 0},
    {"kPa", 1000, 0},
    {"bar", 1e5, 0},
    {"MPa", 1e6, 0},
    {"kg/s", 1, 0},
    {"kg/h", 1.0 / 3600, 0},
    {"t/h", 1.0 / 3.6, 0},
    {"mol/s", 1, 0},
    {"kmol/h", 1.0 / 3.6, 0},
    {"kW", 1, 0},
    {"MW", 1000, 0},
    {"W", 0.001, 0},
    {"Pa.s", 1, 0},
    {"cP", 0.001, 0},
    {"kg/m3", 1, 0},
    {"kg/kmol", 1, 0},
    {"kJ/kg", 1, 0},
    {"m2", 1, 0},
    {"%", 1, 0},
    {"m3/kmol", 1, 0},
    {"W/(m2.K)", 1, 0},
};

// Gives nullopt for text that is not a number and also for a unit missing from the table, so a
// value of unknown scale is left out of the document instead of being written as it stands. Units
// must match exactly, including case.
std::optional<double> ToSi(const SimResult& result) {
    const auto value = simreaders::ParseNumber(result.Value);
    if (!value) return std::nullopt;
    for (const Scale& scale : kToSi)
        if (result.Unit == QLatin1String(scale.unit)) return *value * scale.factor + scale.offset;
    return std::nullopt;
}

// The workspace names of the shipped Properties file, so a plant named as
// the workspace knows it is written as DWSIM saves it.
const QHash<QString, QString>& WorkspaceAliases() {
    // ENTHALPY stands for the flow in kW and not for the enthalpy per kg, which WriteStream has to
    // work out from it.
    static const QHash<QString, QString> aliases = {
        {"MW", "MolecularWeight"},      {"TC", "CriticalTemperature"},
        {"PC", "CriticalPressure"},     {"TEMP", "Temperature"},
        {"PRES", "Pressure"},           {"VFRAC", "VapourFraction"},
        {"MASSFLOW", "MassFlow"},       {"MOLEFLOW", "MolarFlow"},
        {"ENTHALPY", "EnthalpyFlow"},   {"COMPFLOW", "ComponentMolarFlow"},
        {"LIQDENS", "LiquidDensity"},   {"LIQVISC", "LiquidViscosity"},
        {"LIQ1DENS", "Liquid1Density"}, {"LIQ1VISC", "Liquid1Viscosity"},
        {"DUTY", "HeatDuty"},           {"POWER", "Power"},
        {"PDROP", "PressureDrop"},      {"NSTAGES", "NumberOfStages"},
        {"RR", "RefluxRatio"},
    };
    return aliases;
}

QString ReaderName(const QString& name) {
    // The name itself is the default, so names already in the reader's form pass unchanged.
    return WorkspaceAliases().value(name, name);
}

// Results by reader name, SI; the first of a name wins.
struct Values {
    QHash<QString, double> scalar;
    std::vector<std::pair<QString, double>> perComponent;  // ComponentMolarFlow

    explicit Values(const std::vector<SimResult>& results) {
        for (const SimResult& result : results) {
            const QString name = ReaderName(result.Name);
            // Converted before the test for duplicates, so a result that cannot be used does not
            // block a later one of the same name. After renaming, MW and MolecularWeight count as
            // one name.
            const auto value = ToSi(result);
            if (!value) continue;
            if (!result.ComponentID.isEmpty()) {
                // Of the values given per component only the molar flow is kept. The rest are
                // dropped, so that none is taken for the value of the whole stream.
                if (name == QLatin1String("ComponentMolarFlow"))
                    perComponent.emplace_back(result.ComponentID, *value);
                continue;
            }
            if (!scalar.contains(name)) scalar.insert(name, *value);
        }
    }
    std::optional<double> Get(const char* name) const {
        const auto it = scalar.constFind(QLatin1String(name));
        return it == scalar.constEnd() ? std::nullopt : std::optional<double>(*it);
    }
};

// Writes one document. It refers to the caller's simulation and keeps adding to one buffer, so
// each document needs its own writer, as in DwsimDocumentText.
class DocumentWriter {
public:
    explicit DocumentWriter(const simdata::Simulation& sim) : m_Sim(sim), m_Xml(&m_Text) {
        m_Xml.setAutoFormatting(true);
        m_Xml.setAutoFormattingIndent(2);
    }
    QByteArray Write();

private:
    void Leaf(const char* name, const QString& text) {
        m_Xml.writeTextElement(QLatin1String(name), text);
    }
    void Number(const char* name, double value) { Leaf(name, simreaders::NumberText(value)); }
    // An absent value writes no element, and Builder::Number reads a missing element as absent
    // again.
    void Number(const char* name, std::optional<double> value) {
        if (value) Number(name, *value);
    }
    void WriteRun();
    void WriteStream(const simdata::Stream& stream);
    void WritePhase(int id, const char* name, const std::vector<std::pair<const char*, double>>& p,
                    const std::vector<std::pair<QString, double>>* compounds);
    void WriteBlock(const simdata::Block& block);
    void WriteCompounds();
    void WriteGraphics();
    void WriteGraphic(const QString& name, const QString& tag, const QString& objectType, double x,
                      double y, double width, double height, double rotation, int flags,
                      const std::vector<std::pair<QString, QString>>& inputs,
                      const std::vector<std::pair<QString, QString>>& outputs);

    const simdata::Simulation& m_Sim;
    // m_Xml writes into this buffer, so it is declared first: it is then constructed before the
    // writer and destroyed after it.
    QByteArray m_Text;
    QXmlStreamWriter m_Xml;
};

QByteArray DocumentWriter::Write() {
    m_Xml.writeStartDocument();
    m_Xml.writeStartElement(QStringLiteral("DWSIM_Simulation_Data"));
    WriteRun();
    // The parser finds the sections by name and tells streams from blocks by their type, so the
    // order here is free. Each start must keep its matching end, though.
    m_Xml.writeStartElement(QStringLiteral("SimulationObjects"));
    for (const simdata::Stream& stream : m_Sim.streams) WriteStream(stream);
    for (const simdata::Block& block : m_Sim.blocks) WriteBlock(block);
    m_Xml.writeEndElement();
    WriteGraphics();
    WriteCompounds();
    m_Xml.writeEndElement();
    m_Xml.writeEndDocument();
    return m_Text;
}

void DocumentWriter::WriteRun() {
    m_Xml.writeStartElement(QStringLiteral("GeneralInfo"));
    // Tries the form that ReadRun produces, then ISO; text that is neither goes out unchanged. The
    // first form has no seconds, so they are written as 00.
    QDateTime saved = QDateTime::fromString(m_Sim.runDate, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!saved.isValid()) saved = QDateTime::fromString(m_Sim.runDate, Qt::ISODateWithMs);
    Leaf("SavedOn", saved.isValid() ? saved.toString(Qt::ISODate) : m_Sim.runDate);
    m_Xml.writeEndElement();
    m_Xml.writeStartElement(QStringLiteral("Settings"));
    Leaf("SimulationName", m_Sim.runName);
    Leaf("SimulationComments", m_Sim.runDescription);
    m_Xml.writeEndElement();
}

void DocumentWriter::WritePhase(int id, const char* name,
                                const std::vector<std::pair<const char*, double>>& properties,
                                const std::vector<std::pair<QString, double>>* compounds) {
    m_Xml.writeStartElement(QStringLiteral("Phase"));
    Leaf("ID", QString::number(id));
    Leaf("Name", QLatin1String(name));
    m_Xml.writeStartElement(QStringLiteral("Compounds"));
    // Only the whole stream passes compounds; for the other phases the element stays empty.
    if (compounds)
        for (const auto& [compound, flow] : *compounds) {
            m_Xml.writeStartElement(QStringLiteral("Compound"));
            Leaf("Name", compound);
            Number("MolarFlow", flow);
            m_Xml.writeEndElement();
        }
    m_Xml.writeEndElement();
    m_Xml.writeStartElement(QStringLiteral("Properties"));
    for (const auto& [property, value] : properties) Number(property, value);
    m_Xml.writeEndElement();
    m_Xml.writeEndElement();
}

void DocumentWriter::WriteStream(const simdata::Stream& stream) {
    const Values values(stream.results);
    m_Xml.writeStartElement(QStringLiteral("SimulationObject"));
    Leaf("Type", QStringLiteral("DWSIM.Thermodynamics.Streams.MaterialStream"));
    Leaf("Name", stream.id);
    m_Xml.writeStartElement(QStringLiteral("Phases"));

    std::vector<std::pair<const char*, double>> mixture;
    auto put = [](std::vector<std::pair<const char*, double>>& to, const char* property,
                  std::optional<double> value) {
        if (value) to.emplace_back(property, *value);
    };
    put(mixture, "temperature", values.Get("Temperature"));
    put(mixture, "pressure", values.Get("Pressure"));
    const auto massFlow = values.Get("MassFlow");
    put(mixture, "massflow", massFlow);
    put(mixture, "molarflow", values.Get("MolarFlow"));
    std::optional<double> enthalpy = values.Get("Enthalpy");
    // DWSIM holds the enthalpy per kg, so a flow is divided by the mass flow: 500 kW at 2 kg/s
    // gives 250 kJ/kg. With a mass flow of 0 the value is left out, as the division has no result.
    if (!enthalpy && massFlow && *massFlow != 0)
        if (const auto flow = values.Get("EnthalpyFlow")) enthalpy = *flow / *massFlow;
    put(mixture, "enthalpy", enthalpy);
    put(mixture, "density", values.Get("Density"));
    put(mixture, "molecularWeight", values.Get("MolecularWeight"));
    WritePhase(0, "Mixture", mixture, &values.perComponent);

    const auto vapour = values.Get("VapourFraction");
    std::vector<std::pair<const char*, double>> liquid, gas, liquid1;
    // All liquid is counted as the first liquid: a vapour fraction of 0.3 writes 0.7 for phases 1
    // and 3 and 0.3 for phase 2. The shares matter beyond themselves, since the parser takes
    // density and viscosity only from a phase whose share is above 0.
    if (vapour) {
        put(liquid, "molarfraction", 1 - *vapour);
        put(liquid1, "molarfraction", 1 - *vapour);
        put(gas, "molarfraction", *vapour);
    }
    put(liquid, "density", values.Get("LiquidDensity"));
    put(liquid, "viscosity", values.Get("LiquidViscosity"));
    put(gas, "density", values.Get("VapourDensity"));
    put(gas, "viscosity", values.Get("VapourViscosity"));
    put(liquid1, "density", values.Get("Liquid1Density"));
    put(liquid1, "viscosity", values.Get("Liquid1Viscosity"));
    WritePhase(1, "OverallLiquid", liquid, nullptr);
    WritePhase(2, "Vapor", gas, nullptr);
    WritePhase(3, "Liquid1", liquid1, nullptr);
    m_Xml.writeEndElement();
    m_Xml.writeEndElement();
}

void DocumentWriter::WriteBlock(const simdata::Block& block) {
    const Values values(block.results);
    // block.type holds a model code. The full type name is needed twice, for the Type element and
    // to choose the table of results.
    const QString type = dwsim::DwsimModels::TypeOfCode(block.type);
    m_Xml.writeStartElement(QStringLiteral("SimulationObject"));
    Leaf("Type", type);
    Leaf("Name", block.id);
    // Several errors are joined into one text, which the parser reads back as a single error.
    if (!block.errors.isEmpty()) Leaf("ErrorMessage", block.errors.join(QStringLiteral("; ")));
    for (const dwsim::ResultElement& element : dwsim::DwsimModels::ResultsOf(type))
        Number(element.element, values.Get(element.result));
    m_Xml.writeEndElement();
}

void DocumentWriter::WriteCompounds() {
    m_Xml.writeStartElement(QStringLiteral("Compounds"));
    for (const simdata::Component& component : m_Sim.components) {
        const Values values(component.results);
        m_Xml.writeStartElement(QStringLiteral("Compound"));
        Leaf("Name", component.name);
        Number("Molar_Weight", values.Get("MolecularWeight"));
        Number("Critical_Temperature", values.Get("CriticalTemperature"));
        Number("Critical_Pressure", values.Get("CriticalPressure"));
        Number("Critical_Volume", values.Get("CriticalVolume"));
        Number("Acentric_Factor", values.Get("AcentricFactor"));
        Number("Normal_Boiling_Point", values.Get("NormalBoilingPoint"));
        // These two are texts, so they are taken from the results directly: Values holds numbers
        // only.
        for (const SimResult& result : component.results) {
            if (result.Name == QLatin1String("CASNumber")) Leaf("CAS_Number", result.Value);
            if (result.Name == QLatin1String("Formula")) Leaf("Formula", result.Value);
        }
        m_Xml.writeEndElement();
    }
    m_Xml.writeEndElement();
}

// The connector a port takes: INn / OUTn take connector n, others the next
// free one.
int ConnectorIndex(const QString& port, const char* prefix, std::vector<bool>& used) {
    // The result counts from 0, port names from 1. With nothing used yet, IN3 gets index 2; a port
    // FEED after it gets 0, and a second IN3, finding its place taken, gets 1.
    int index = -1;
    if (port.startsWith(QLatin1String(prefix))) {
        bool ok = false;
        const int n = port.mid(int(qstrlen(prefix))).toInt(&ok);
        // The upper limit keeps a large number in a port name from growing the connector list to
        // that size; such a port takes the next free place.
        if (ok && n >= 1 && n <= 10000 && (size_t(n) > used.size() || !used[size_t(n - 1)]))
            index = n - 1;
    }
    if (index < 0) {
        index = 0;
        while (size_t(index) < used.size() && used[size_t(index)]) ++index;
    }
    // Growing may leave free places below index, which later ports can still take.
    if (size_t(index) >= used.size()) used.resize(size_t(index) + 1, false);
    used[size_t(index)] = true;
    return index;
}

void DocumentWriter::WriteGraphic(const QString& name, const QString& tag,
                                  const QString& objectType, double x, double y, double width,
                                  double height, double rotation, int flags,
                                  const std::vector<std::pair<QString, QString>>& inputs,
                                  const std::vector<std::pair<QString, QString>>& outputs) {
    m_Xml.writeStartElement(QStringLiteral("GraphicObject"));
    Leaf("ObjectType", objectType);
    Leaf("Name", name);
    Leaf("Tag", tag);
    Number("X", x);
    Number("Y", y);
    Number("Width", width);
    Number("Height", height);
    Number("Rotation", rotation);
    Leaf("FlippedH", (flags & 1) ? QStringLiteral("true") : QStringLiteral("false"));
    Leaf("FlippedV", (flags & 2) ? QStringLiteral("true") : QStringLiteral("false"));
    auto list = [&](const char* element, const char* attribute,
                    const std::vector<std::pair<QString, QString>>& connectors) {
        m_Xml.writeStartElement(QLatin1String(element));
        // An empty other marks a place without a stream. It is written all the same, as a detached
        // connector, because the parser numbers ports by position: without it the ports IN1 and
        // IN3 would come back as IN1 and IN2.
        for (const auto& [other, kind] : connectors) {
            m_Xml.writeStartElement(QStringLiteral("Connector"));
            m_Xml.writeAttribute(QStringLiteral("IsAttached"), other.isEmpty()
                                                                   ? QStringLiteral("false")
                                                                   : QStringLiteral("true"));
            if (!other.isEmpty()) {
                m_Xml.writeAttribute(QStringLiteral("ConnType"), kind);
                m_Xml.writeAttribute(QLatin1String(attribute), other);
            }
            m_Xml.writeEndElement();
        }
        m_Xml.writeEndElement();
    };
    list("InputConnectors", "AttachedFromObjID", inputs);
    list("OutputConnectors", "AttachedToObjID", outputs);
    m_Xml.writeEndElement();
}

void DocumentWriter::WriteGraphics() {
    constexpr double m = dwsim::kMetresPerPixel;
    QHash<QString, const simdata::SymbolPlacement*> symbols;
    // If an object has several symbols the last one counts, whereas of several lines the first one
    // does.
    for (const auto& symbol : m_Sim.symbols) symbols.insert(symbol.objectId, &symbol);
    QHash<QString, const simdata::LinePlacement*> lines;
    for (const auto& line : m_Sim.lines)
        if (!lines.contains(line.objectId)) lines.insert(line.objectId, &line);
    QHash<QString, QString> leaves, enters;  // stream -> block
    m_Xml.writeStartElement(QStringLiteral("GraphicObjects"));
    for (const simdata::Block& block : m_Sim.blocks) {
        std::vector<std::pair<QString, QString>> inputs, outputs;
        std::vector<bool> usedIn, usedOut;
        for (const PortConnection& port : block.ports) {
            auto& list = port.IsInlet ? inputs : outputs;
            const int index = ConnectorIndex(port.PortName, port.IsInlet ? "IN" : "OUT",
                                             port.IsInlet ? usedIn : usedOut);
            // A port may take a higher place than those before it, so the list grows to its index
            // and the places between stay empty pairs.
            if (size_t(index) >= list.size()) list.resize(size_t(index) + 1);
            list[size_t(index)] = {
                port.StreamName, port.IsInlet ? QStringLiteral("ConIn") : QStringLiteral("ConOut")};
            (port.IsInlet ? enters : leaves).insert(port.StreamName, block.id);
        }
        const simdata::SymbolPlacement* symbol = symbols.value(block.id);
        // From the scale back to pixels, and from the centre to the corner: 0.03175 m is 120
        // pixels, and at scale 1 half of 40 comes off, which gives 100. The entry is always
        // square, as a symbol has just one scale. A block without a symbol gets 40 pixels at the
        // origin.
        const double size = symbol ? 40.0 * symbol->graphic.Scale : 40.0;
        const double x = symbol ? symbol->graphic.X / m - size / 2 : 0;
        const double y = symbol ? symbol->graphic.Y / m - size / 2 : 0;
        WriteGraphic(block.id, block.name, symbol ? symbol->graphic.Symbol : block.type, x, y, size,
                     size, symbol ? symbol->graphic.Rotate : 0, symbol ? symbol->graphic.Flags : 0,
                     inputs, outputs);
    }
    for (const simdata::Stream& stream : m_Sim.streams) {
        const simdata::LinePlacement* line = lines.value(stream.id);
        double x = 0, y = 0;
        if (line && !line->graphic.Points.empty()) {
            // The stream's own arrow: after the point of the block it leaves.
            size_t own = leaves.contains(stream.id) ? 1 : 0;
            // A line may have fewer points than the parser would give it; its last point is then
            // used. The list is known not to be empty here, so size() - 1 cannot wrap around.
            own = std::min(own, line->graphic.Points.size() - 1);
            // A point may be unset, and x and y then stay 0. Stream entries are 20 pixels wide and
            // high, so 10 leads from the centre to the corner.
            if (const auto& point = line->graphic.Points[own]) {
                x = point->X / m - 10;
                y = point->Y / m - 10;
            }
        }
        // value gives an empty string for an end without a block, and WriteGraphic turns that into
        // a detached connector.
        WriteGraphic(stream.id, stream.name, QStringLiteral("MaterialStream"), x, y, 20, 20, 0, 0,
                     {{leaves.value(stream.id), QStringLiteral("ConIn")}},
                     {{enters.value(stream.id), QStringLiteral("ConOut")}});
    }
    m_Xml.writeEndElement();
}

struct ArchiveDeleter {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

QByteArray DwsimDocumentText(const simdata::Simulation& simulation) {
    return DocumentWriter(simulation).Write();
}

QByteArray DwsimArchiveBytes(const QByteArray& document) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target) throw Failure(QStringLiteral("Cannot make a zip archive in memory"));
    // The archive takes over one reference to target and gives it up when it is closed. This extra
    // one, released by keep, lets the finished bytes be read after zip_close.
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(target, zip_source_free);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
    if (!archive) throw Failure(QStringLiteral("Cannot make a zip archive in memory"));
    // The last argument, 0, leaves the data with the caller: libzip reads it from document's
    // memory at zip_close, so document must stay alive and unchanged until then.
    zip_source_t* member =
        zip_source_buffer(archive, document.constData(), zip_uint64_t(document.size()), 0);
    if (!member || zip_file_add(archive, "flowsheet.xml", member, ZIP_FL_ENC_UTF_8) < 0) {
        // The archive owns member only once zip_file_add has succeeded, so a refused one has to be
        // freed here.
        if (member) zip_source_free(member);
        zip_discard(archive);
        throw Failure(QStringLiteral("Cannot add the document to the zip archive"));
    }
    // Only this call writes the archive into target, so the bytes cannot be read earlier. After a
    // failed close the archive is still open and must be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw Failure(QStringLiteral("Cannot write the zip archive"));
    }
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        char buffer[1 << 16];
        zip_int64_t got = 0;
        while ((got = zip_source_read(target, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(got));
        zip_source_close(target);
    }
    return bytes;
}

void WriteDwsim(const simdata::Simulation& simulation, const QString& path) {
    const QByteArray document = DwsimDocumentText(simulation);
    // The case of the extension does not matter. A name with any other ending, .dwxml included,
    // gets the XML itself.
    const QByteArray bytes = path.endsWith(QLatin1String(".dwxmz"), Qt::CaseInsensitive)
                                 ? DwsimArchiveBytes(document)
                                 : document;
    QSaveFile file(path);
    // QSaveFile puts the new content in place only at commit, so a failed or short write leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("The DWSIM file %1 cannot be written: %2")
                          .arg(path, file.errorString()));
}
