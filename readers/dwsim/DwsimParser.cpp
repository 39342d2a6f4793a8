/*
 * Turns the XML text of one flowsheet into a simulation and remembers the line of each item's
 * element. Keep thins the document while it is parsed; Builder then walks the remaining tree in
 * passes: run data and components, drawing entries, simulation objects, blocks with their ports,
 * and last the symbols and lines. Later passes look up by object Name what earlier ones stored, so
 * their order matters. Input that breaks a rule raises a Failure with file, line and element path,
 * while a number that was not computed is left out. Locate later turns an item's index back into
 * its line.
 */
#include "DwsimParser.h"

#include "DwsimXml.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace dwsim {

namespace {

const QString kRoot = QStringLiteral("DWSIM_Simulation_Data");

// Compares exactly, including case. Where the case may vary, as with IsAttached, the caller lowers
// the text first.
bool Is(const QString& text, const char* latin) {
    return text == QLatin1String(latin);
}

// Which parts of the document are held: the rest is only checked to be XML.
bool Keep(const std::vector<QString>& path, const QString& name) {
    // path holds the names of the ancestors, root first, so path[1] is the section and path[3] a
    // child of one object. It must hold at least the root, because path[1] is read at every depth
    // but 1. An element refused here looks absent to Builder, so a new element that Builder is to
    // read must first be admitted here.
    const size_t depth = path.size();  // depth of the new element; the root is 0
    if (depth == 1)
        return Is(name, "GeneralInfo") || Is(name, "Settings") || Is(name, "SimulationObjects") ||
               Is(name, "GraphicObjects") || Is(name, "Compounds");
    const QString& top = path[1];
    if (Is(top, "GeneralInfo")) return depth == 2;
    if (Is(top, "Settings"))
        return depth == 2 && (Is(name, "SimulationName") || Is(name, "SimulationComments"));
    // Depth 2 is the Compound element and depth 3 its values, such as Molar_Weight.
    if (Is(top, "Compounds")) return depth <= 3;  // each compound's own values
    if (Is(top, "GraphicObjects")) {
        // Depth 2 is a GraphicObject, depth 3 its values and connector lists. From depth 4 on,
        // path[3] tells which of these the element lies in.
        if (depth <= 3) return true;
        // a connector list and its connectors
        return (Is(path[3], "InputConnectors") || Is(path[3], "OutputConnectors") ||
                Is(path[3], "EnergyConnector")) &&
               depth == 4;
    }
    if (Is(top, "SimulationObjects")) {
        // All direct children of an object are held, because the result elements to read depend on
        // its type. Of the content nested deeper only Phases is used.
        if (depth <= 3) return true;
        if (!Is(path[3], "Phases")) return false;
        // Phases/Phase/{ID, Name, Properties/*, Compounds/Compound/{Name, MolarFlow}}
        if (depth <= 5) return true;
        if (depth == 6) return Is(path[5], "Properties") || Is(path[5], "Compounds");
        // Of a phase's compound only the two values that ReadStreamResults reads are held.
        if (depth == 7) return Is(name, "Name") || Is(name, "MolarFlow");
        return false;
    }
    return false;
}

// Builds one flowsheet from one tree. Build fills m_Graphics with pointers into that tree and does
// not clear it, so the tree must outlive the call and a Builder serves a single Build: a second
// run over the same tree would report the first named entry as drawn twice.
class Builder {
public:
    Builder(const QString& file, const QString& member, const DwsimModels& models)
        : m_File(file), m_Member(member), m_Models(models) {}

    ParsedFlowsheet Build(const XmlNode& root);

private:
    // Gives the line, then the element path in parentheses if there is one, and puts the archive
    // member in front when the document has one.
    QString Where(const XmlNode& node, const QString& path) const {
        QString where = simreaders::LineWhere(node.line);
        if (!path.isEmpty()) where += QStringLiteral(" (") + path + QLatin1Char(')');
        return m_Member.isEmpty()
                   ? where
                   : QStringLiteral("member %1, ").arg(simreaders::Quoted(m_Member)) + where;
    }
    // Returns the failure instead of throwing it, so that the call sites say throw themselves and
    // visibly end there.
    Failure Fail(const XmlNode& node, const QString& path, const QString& message) const {
        return simreaders::InputFailure(m_File, Where(node, path), message);
    }
    // A saved number; nullopt when absent or not a finite value (DWSIM saves
    // NaN and Infinity for values it did not compute).
    std::optional<double> Number(const XmlNode& owner, const char* child,
                                 const QString& path) const;
    void AddNumber(std::vector<SimResult>& results, const XmlNode& owner, const char* child,
                   const char* result, const char* unit, const QString& path) const;

    void ReadRun(const XmlNode& root, simdata::Simulation& sim) const;
    void ReadComponents(const XmlNode& root, ParsedFlowsheet& parsed) const;
    void ReadStreamResults(const XmlNode& object, const QString& path,
                           std::vector<SimResult>& results) const;
    void ReadConnectors(const XmlNode& graphic, const QString& path, simdata::Block* block) const;

    QString m_File, m_Member;
    // Held by reference: the caller's models must outlive the Builder.
    const DwsimModels& m_Models;
    QHash<QString, const XmlNode*> m_Graphics;  // by Name
    // Must be complete before ReadConnectors is called for a block, since a stream missing here
    // would get no port.
    QSet<QString> m_MaterialStreams;            // SimulationObject names
};

std::optional<double> Builder::Number(const XmlNode& owner, const char* child,
                                      const QString& path) const {
    const XmlNode* node = owner.Child(QLatin1String(child));
    if (!node) return std::nullopt;
    const QString text = node->text.trimmed();
    // Absent and uncomputed values are normal and give nullopt. Other text that ParseNumber
    // refuses is a fault in the file: it stops the whole read, with the line of the child rather
    // than of its owner.
    if (text.isEmpty() || Is(text, "NaN") || Is(text, "Infinity") || Is(text, "-Infinity"))
        return std::nullopt;
    const std::optional<double> value = simreaders::ParseNumber(text);
    if (!value)
        throw Fail(*node, path + QLatin1Char('/') + QLatin1String(child),
                   QStringLiteral("expected a number, found %1").arg(simreaders::Quoted(text)));
    return value;
}

void Builder::AddNumber(std::vector<SimResult>& results, const XmlNode& owner, const char* child,
                        const char* result, const char* unit, const QString& path) const {
    // A value that was not computed adds no entry at all, rather than a placeholder.
    if (const auto value = Number(owner, child, path))
        results.push_back({QLatin1String(result), simreaders::NumberText(*value),
                           QLatin1String(unit), QString()});
}

void Builder::ReadRun(const XmlNode& root, simdata::Simulation& sim) const {
    // Settings and GeneralInfo are both optional: without them the fields they would fill stay as
    // they were.
    if (const XmlNode* settings = root.Child(u"Settings")) {
        sim.runName = settings->ChildText(u"SimulationName");
        sim.runDescription = settings->ChildText(u"SimulationComments");
    }
    // The diagram is named after the description: without comments, the
    // flowsheet's name says what it is.
    if (sim.runDescription.isEmpty()) sim.runDescription = sim.runName;
    if (const XmlNode* info = root.Child(u"GeneralInfo")) {
        const QString saved = info->ChildText(u"SavedOn");
        const QDateTime when = QDateTime::fromString(saved, Qt::ISODateWithMs);
        // Seconds are dropped, so 14:07:09 becomes 14:07. Text that is not an ISO date is passed
        // on as saved instead of being refused. DocumentWriter::WriteRun tries this same format
        // first when it writes the date back.
        sim.runDate = when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : saved;
    }
}

void Builder::ReadComponents(const XmlNode& root, ParsedFlowsheet& parsed) const {
    const XmlNode* compounds = root.Child(u"Compounds");
    if (!compounds) return;
    // Counts the Compound elements only, from 1, so the path in a failure picks out the right one
    // even if other elements stand between them.
    int index = 0;
    for (const XmlNode& compound : compounds->children) {
        if (!Is(compound.name, "Compound")) continue;
        const QString path = QStringLiteral("Compounds/Compound[%1]").arg(++index);
        simdata::Component component;
        component.name = compound.ChildText(u"Name");
        // The name is the one value a compound must have; the numbers and texts below may all be
        // missing.
        if (component.name.isEmpty())
            throw Fail(compound, path, QStringLiteral("expected the compound's Name"));
        auto& results = component.results;
        AddNumber(results, compound, "Molar_Weight", "MolecularWeight", "kg/kmol", path);
        AddNumber(results, compound, "Critical_Temperature", "CriticalTemperature", "K", path);
        AddNumber(results, compound, "Critical_Pressure", "CriticalPressure", "Pa", path);
        AddNumber(results, compound, "Critical_Volume", "CriticalVolume", "m3/kmol", path);
        AddNumber(results, compound, "Acentric_Factor", "AcentricFactor", "", path);
        AddNumber(results, compound, "Normal_Boiling_Point", "NormalBoilingPoint", "K", path);
        const QString cas = compound.ChildText(u"CAS_Number");
        // These two are texts, so they go in without a unit and without passing through Number,
        // which would refuse them.
        if (!cas.isEmpty()) results.push_back({QStringLiteral("CASNumber"), cas, {}, {}});
        const QString formula = compound.ChildText(u"Formula");
        if (!formula.isEmpty()) results.push_back({QStringLiteral("Formula"), formula, {}, {}});
        // Pushed together with the component, so that the same index means the same compound in
        // both lists. Locate depends on this, and the other line lists follow the same rule.
        parsed.componentLines.push_back(compound.line);
        parsed.simulation.components.push_back(std::move(component));
    }
}

// The child of that name that holds elements: a phase saves a second,
// empty Properties and Compounds beside the real ones.
const XmlNode* ListChild(const XmlNode& owner, QStringView name) {
    // Takes the first match that has children, so it does not matter whether the filled or the
    // empty element comes first. Null means that there is no filled one.
    for (const XmlNode& child : owner.children)
        if (child.name == name && !child.children.empty()) return &child;
    return nullptr;
}

void Builder::ReadStreamResults(const XmlNode& object, const QString& path,
                                std::vector<SimResult>& results) const {
    const XmlNode* phases = object.Child(u"Phases");
    if (!phases) throw Fail(object, path, QStringLiteral("expected the stream's Phases"));
    // DWSIM's phase numbers: 0 the whole stream, 1 the overall liquid,
    // 2 the vapour, 3 the first liquid.
    const XmlNode* byId[4] = {nullptr, nullptr, nullptr, nullptr};
    const XmlNode* mixtureCompounds = nullptr;
    int index = 0;
    for (const XmlNode& phase : phases->children) {
        if (!Is(phase.name, "Phase")) continue;
        ++index;
        const QString id = phase.ChildText(u"ID");
        bool ok = false;
        const int number = id.toInt(&ok);
        // The ID has to be an integer even for a phase that is not used; numbers outside 0 to 3
        // are then passed over.
        if (!ok)
            throw Fail(
                phase, path + QStringLiteral("/Phases/Phase[%1]").arg(index),
                QStringLiteral("expected the phase's ID, found %1").arg(simreaders::Quoted(id)));
        if (number < 0 || number > 3) continue;
        if (byId[number])
            throw Fail(phase, path + QStringLiteral("/Phases/Phase[%1]").arg(index),
                       QStringLiteral("phase %1 is saved twice").arg(number));
        byId[number] = ListChild(phase, u"Properties");
        // Compound flows are taken from the whole stream only, not from its single phases.
        if (number == 0) mixtureCompounds = ListChild(phase, u"Compounds");
    }
    const XmlNode* mixture = byId[0];
    // A missing phase 0 and one whose Properties has no values both end here. The other phases may
    // be absent.
    if (!mixture)
        throw Fail(*phases, path + QStringLiteral("/Phases"),
                   QStringLiteral("expected the properties of the whole stream (phase 0)"));
    const QString mixturePath = path + QStringLiteral("/Phases/Phase[ID=0]/Properties");
    // Lets the code below ask for values of a phase that is not there: null properties give
    // nullopt, which add then drops.
    auto number = [&](const XmlNode* props, const char* child, const QString& where) {
        return props ? Number(*props, child, where) : std::nullopt;
    };
    auto add = [&](const char* name, std::optional<double> value, const char* unit) {
        if (value)
            results.push_back({QLatin1String(name), simreaders::NumberText(*value),
                               QLatin1String(unit), QString()});
    };

    add("Temperature", number(mixture, "temperature", mixturePath), "K");
    add("Pressure", number(mixture, "pressure", mixturePath), "Pa");
    const QString liquidPath = path + QStringLiteral("/Phases/Phase[ID=1]/Properties");
    const QString vapourPath = path + QStringLiteral("/Phases/Phase[ID=2]/Properties");
    const QString liquid1Path = path + QStringLiteral("/Phases/Phase[ID=3]/Properties");
    // The vapour's own share wins, even when it is 0. Otherwise the liquid's share is used: 1
    // gives a vapour fraction of 0, and 0.75 gives 0.25. With neither share no VapourFraction is
    // reported.
    const auto vapourShare = number(byId[2], "molarfraction", vapourPath);
    const auto liquidShare = number(byId[1], "molarfraction", liquidPath);
    // DWSIM leaves the vapour's share out when there is no vapour.
    if (vapourShare)
        add("VapourFraction", vapourShare, "");
    else if (liquidShare)
        add("VapourFraction", 1 - *liquidShare, "");
    const auto massFlow = number(mixture, "massflow", mixturePath);
    add("MassFlow", massFlow, "kg/s");
    add("MolarFlow", number(mixture, "molarflow", mixturePath), "mol/s");
    const auto enthalpy = number(mixture, "enthalpy", mixturePath);
    // kJ/kg times kg/s is kW, so no factor is needed: 250 kJ/kg at 2 kg/s gives 500 kW. Without a
    // mass flow only the enthalpy per kg is reported.
    if (enthalpy && massFlow) add("EnthalpyFlow", *enthalpy * *massFlow, "kW");
    add("Enthalpy", enthalpy, "kJ/kg");
    add("Density", number(mixture, "density", mixturePath), "kg/m3");
    add("MolecularWeight", number(mixture, "molecularWeight", mixturePath), "kg/kmol");

    if (mixtureCompounds) {
        int n = 0;
        for (const XmlNode& compound : mixtureCompounds->children) {
            if (!Is(compound.name, "Compound")) continue;
            const QString where =
                path + QStringLiteral("/Phases/Phase[ID=0]/Compounds/Compound[%1]").arg(++n);
            const QString name = compound.ChildText(u"Name");
            if (name.isEmpty()) throw Fail(compound, where, QStringLiteral("expected its Name"));
            // Each compound gets an entry under the same result name; the last field says which
            // compound it belongs to.
            if (const auto flow = Number(compound, "MolarFlow", where))
                results.push_back({QStringLiteral("ComponentMolarFlow"),
                                   simreaders::NumberText(*flow), QStringLiteral("mol/s"), name});
        }
    }

    // A phase's own properties only where the stream has that phase.
    const auto liquid1Share = number(byId[3], "molarfraction", liquid1Path);
    // A missing share counts like 0 here, so the phase's density and viscosity are left out as
    // well. The first liquid is tested on its own share, not on that of the overall liquid.
    if (liquidShare && *liquidShare > 0) {
        add("LiquidDensity", number(byId[1], "density", liquidPath), "kg/m3");
        add("LiquidViscosity", number(byId[1], "viscosity", liquidPath), "Pa.s");
    }
    if (vapourShare && *vapourShare > 0) {
        add("VapourDensity", number(byId[2], "density", vapourPath), "kg/m3");
        add("VapourViscosity", number(byId[2], "viscosity", vapourPath), "Pa.s");
    }
    if (liquid1Share && *liquid1Share > 0) {
        add("Liquid1Density", number(byId[3], "density", liquid1Path), "kg/m3");
        add("Liquid1Viscosity", number(byId[3], "viscosity", liquid1Path), "Pa.s");
    }
}

// Checks that each attached connector of a drawing entry leads to a known entry and, if block is
// given, adds its ports. With a null block only the check is made, which is how Build covers the
// entries that are not blocks. m_Graphics must be complete before the call.
void Builder::ReadConnectors(const XmlNode& graphic, const QString& path,
                             simdata::Block* block) const {
    // The attribute depends on the direction: an input connector says which object it is attached
    // from, an output connector which one it is attached to.
    struct Side {
        const char* list;
        const char* attribute;
        bool inlet;
    };
    for (const Side side : {Side{"InputConnectors", "AttachedFromObjID", true},
                            Side{"OutputConnectors", "AttachedToObjID", false},
                            Side{"EnergyConnector", "AttachedToObjID", false}}) {
        const XmlNode* list = graphic.Child(QLatin1String(side.list));
        if (!list) continue;
        int index = 0;
        for (const XmlNode& connector : list->children) {
            if (!Is(connector.name, "Connector")) continue;
            // Counted before the test for attachment, so that a free connector keeps its number:
            // with the second of three inputs free, the ports are IN1 and IN3. ConnectorIndex in
            // the writer relies on this numbering to put ports back in their places.
            ++index;
            if (!Is(connector.Attribute(u"IsAttached").trimmed().toLower(), "true")) continue;
            const QString where =
                path + QStringLiteral("/%1/Connector[%2]").arg(QLatin1String(side.list)).arg(index);
            const QString other = connector.Attribute(QLatin1String(side.attribute));
            // Done before connectors are sorted out below, so those to energy streams must lead to
            // a drawn object too.
            if (!m_Graphics.contains(other))
                throw Fail(connector, where,
                           QStringLiteral("the connector names object %1, which is not in the "
                                          "drawing")
                               .arg(simreaders::Quoted(other)));
            // Only unit operations' connectors to material streams are ports;
            // the energy connector and connectors to energy streams are not.
            if (!block || Is(QLatin1String(side.list), "EnergyConnector") ||
                !m_MaterialStreams.contains(other))
                continue;
            // other is the stream's Name and not its Tag, so it equals the id of the stream. Build
            // joins ports to streams by it when it lays out the lines.
            block->ports.push_back(
                {other, side.inlet,
                 QStringLiteral("%1%2")
                     .arg(side.inlet ? QLatin1String("IN") : QLatin1String("OUT"))
                     .arg(index)});
        }
    }
}

// The place of a drawing entry: the fields are in pixels with x and y at its corner, the centres
// in metres. With x = 100 and width = 40 the centre is at 120 pixels, and 120 * 0.0254 / 96 gives
// 0.03175 m.
struct Placement {
    double x = 0, y = 0, width = 0, height = 0;
    double CentreX() const { return (x + width / 2) * kMetresPerPixel; }
    double CentreY() const { return (y + height / 2) * kMetresPerPixel; }
};

ParsedFlowsheet Builder::Build(const XmlNode& root) {
    ParsedFlowsheet parsed;
    parsed.member = m_Member;
    simdata::Simulation& sim = parsed.simulation;
    // Checked before anything else, so that some other XML file is reported by its root and not by
    // the first section it lacks.
    if (root.name != kRoot)
        throw Fail(root, QString(),
                   QStringLiteral("expected a DWSIM document (root element %1), found %2")
                       .arg(kRoot, simreaders::Quoted(root.name)));
    ReadRun(root, sim);
    ReadComponents(root, parsed);

    const XmlNode* graphics = root.Child(u"GraphicObjects");
    const XmlNode* objects = root.Child(u"SimulationObjects");
    // Unlike Settings and Compounds, these two are required: every block and stream takes its Tag
    // and its place from the drawing.
    if (!graphics || !objects)
        throw Fail(root, QString(),
                   QStringLiteral("expected the flowsheet's SimulationObjects and GraphicObjects"));
    // Object name to element path, kept beside m_Graphics to word the failures.
    QHash<QString, QString> graphicPaths;
    int index = 0;
    for (const XmlNode& graphic : graphics->children) {
        if (!Is(graphic.name, "GraphicObject")) continue;
        const QString path = QStringLiteral("GraphicObjects/GraphicObject[%1]").arg(++index);
        const QString name = graphic.ChildText(u"Name");
        // An unnamed entry is skipped but has already been counted, so the paths of later entries
        // still match the document.
        if (name.isEmpty()) continue;  // decorations need no name
        if (m_Graphics.contains(name))
            throw Fail(graphic, path,
                       QStringLiteral("object %1 is drawn twice, first at %2")
                           .arg(simreaders::Quoted(name), graphicPaths.value(name)));
        m_Graphics.insert(name, &graphic);
        graphicPaths.insert(name, path);
    }

    // First the material streams, so the blocks' connectors can tell them.
    index = 0;
    // A block set aside by the first pass, with the path that its position in the document gave
    // it.
    struct Unit {
        const XmlNode* object;
        QString path;
    };
    std::vector<Unit> units;
    QHash<QString, Placement> placements;
    for (const XmlNode& object : objects->children) {
        if (!Is(object.name, "SimulationObject")) continue;
        const QString path = QStringLiteral("SimulationObjects/SimulationObject[%1]").arg(++index);
        const QString type = object.ChildText(u"Type");
        const QString shortType = DwsimModels::ShortTypeName(type);
        const QString name = object.ChildText(u"Name");
        if (type.isEmpty() || name.isEmpty())
            throw Fail(object, path, QStringLiteral("expected the object's Type and Name"));
        // Tested before the drawing is looked up, so an energy stream without a drawing entry is
        // accepted. It is not put into m_MaterialStreams, and therefore connectors to it make no
        // ports.
        if (Is(shortType, "EnergyStream")) continue;
        if (!m_Graphics.contains(name))
            throw Fail(object, path,
                       QStringLiteral("%1 %2 has no drawing entry (no GraphicObject named so)")
                           .arg(Is(shortType, "MaterialStream") ? QStringLiteral("the stream")
                                                                : QStringLiteral("the object"),
                                simreaders::Quoted(name)));
        const XmlNode& graphic = *m_Graphics.value(name);
        const QString gpath = graphicPaths.value(name);
        // The tag is the name the workspace knows the object by.
        if (graphic.ChildText(u"Tag").isEmpty())
            throw Fail(graphic, gpath,
                       QStringLiteral("expected the Tag of %1").arg(simreaders::Quoted(name)));
        Placement place;
        // Position and size are optional: a missing value counts as 0, and with no size the centre
        // falls on the corner.
        place.x = Number(graphic, "X", gpath).value_or(0);
        place.y = Number(graphic, "Y", gpath).value_or(0);
        place.width = Number(graphic, "Width", gpath).value_or(0);
        place.height = Number(graphic, "Height", gpath).value_or(0);
        // Stored for blocks as well as streams, because the ends of a stream's line are the
        // centres of its blocks.
        placements.insert(name, place);
        if (!Is(shortType, "MaterialStream")) {
            units.push_back({&object, path});
            continue;
        }
        simdata::Stream stream;
        // The id is the Name that connectors refer to, while the name is the Tag shown on the
        // drawing.
        stream.id = name;
        stream.name = graphic.ChildText(u"Tag");
        stream.sheet = QStringLiteral("Main");
        ReadStreamResults(object, path, stream.results);
        parsed.streamLines.push_back(object.line);
        m_MaterialStreams.insert(name);
        sim.streams.push_back(std::move(stream));
    }

    for (const Unit& unit : units) {
        const XmlNode& object = *unit.object;
        simdata::Block block;
        block.id = object.ChildText(u"Name");
        const QString type = object.ChildText(u"Type");
        block.type = m_Models.ModelCode(type);
        // Cannot be null: the first pass refused each block that has no drawing entry.
        const XmlNode& graphic = *m_Graphics.value(block.id);
        block.name = graphic.ChildText(u"Tag");
        block.sheet = QStringLiteral("Main");
        // Which elements are read depends on the type. WriteBlock goes through the same table the
        // other way round, so a change to it affects both directions.
        for (const ResultElement& element : DwsimModels::ResultsOf(type))
            AddNumber(block.results, object, element.element, element.result, element.unit,
                      unit.path);
        const QString error = object.ChildText(u"ErrorMessage");
        if (!error.isEmpty()) block.errors << error;
        ReadConnectors(graphic, graphicPaths.value(block.id), &block);
        parsed.blockLines.push_back(object.line);
        sim.blocks.push_back(std::move(block));
    }
    // The streams' and energy streams' own connectors must name objects too.
    QSet<QString> blockIds;
    for (const simdata::Block& block : sim.blocks) blockIds.insert(block.id);
    for (auto it = m_Graphics.constBegin(); it != m_Graphics.constEnd(); ++it)
        if (!blockIds.contains(it.key()))
            ReadConnectors(*it.value(), graphicPaths.value(it.key()), nullptr);

    // The drawing: a symbol per block at its centre, a line per stream from
    // the block it leaves through its own arrow to the block it enters.
    QHash<QString, QString> leaves, enters;  // stream -> block
    for (const simdata::Block& block : sim.blocks) {
        // A block's inlet is the end of a stream, so it goes into enters. insert replaces an
        // earlier entry: if two blocks have the same stream at their inlets, the line runs to the
        // later one.
        for (const PortConnection& port : block.ports)
            (port.IsInlet ? enters : leaves).insert(port.StreamName, block.id);
        const XmlNode& graphic = *m_Graphics.value(block.id);
        const QString gpath = graphicPaths.value(block.id);
        const Placement place = placements.value(block.id);
        simdata::SymbolPlacement symbol;
        symbol.objectId = block.id;
        symbol.sheet = block.sheet;
        symbol.graphic.Name = block.name;
        symbol.graphic.Symbol = graphic.ChildText(u"ObjectType");
        symbol.graphic.X = float(place.CentreX());
        symbol.graphic.Y = float(place.CentreY());
        const double size = std::max(place.width, place.height);
        // Scale 1 is a square of 40 pixels, and the longer side decides: 60 by 40 pixels gives
        // 1.5. An entry without a size gets 1 instead of 0.
        symbol.graphic.Scale = size > 0 ? float(size / 40) : 1.0f;
        symbol.graphic.Rotate = float(Number(graphic, "Rotation", gpath).value_or(0));
        // The value 1 marks the horizontal flip and 2 the vertical one, so 3 means both;
        // WriteGraphic tests the same bits.
        symbol.graphic.Flags = (Is(graphic.ChildText(u"FlippedH"), "true") ? 1 : 0) |
                               (Is(graphic.ChildText(u"FlippedV"), "true") ? 2 : 0);
        // The label below the symbol's square, as DWSIM draws the tag.
        symbol.graphic.LabelX = symbol.graphic.X;
        // Half the side of the square below its centre, as Y grows downwards: at scale 1.5 the
        // side is 60 pixels and the label lies 20 * 1.5 = 30 pixels lower.
        symbol.graphic.LabelY =
            float(double(symbol.graphic.Y) + 20 * double(symbol.graphic.Scale) * kMetresPerPixel);
        parsed.symbolLines.push_back(graphic.line);
        sim.symbols.push_back(std::move(symbol));
    }
    for (const simdata::Stream& stream : sim.streams) {
        const Placement place = placements.value(stream.id);
        simdata::LinePlacement line;
        line.objectId = stream.id;
        line.sheet = stream.sheet;
        line.graphic.Name = stream.name;
        auto point = [&](const Placement& p) {
            return GraphicPoint{float(p.CentreX()), float(p.CentreY())};
        };
        // The points follow the flow: the block left, the stream's arrow, the block entered. A
        // feed has only the last two, and a stream without blocks just its arrow. WriteGraphics in
        // the writer counts on this order to find the arrow again.
        if (leaves.contains(stream.id))
            line.graphic.Points.push_back(point(placements.value(leaves.value(stream.id))));
        line.graphic.Points.push_back(point(place));
        if (enters.contains(stream.id))
            line.graphic.Points.push_back(point(placements.value(enters.value(stream.id))));
        // The tag at the stream's arrow.
        line.graphic.LabelX = float(place.CentreX());
        line.graphic.LabelY = float(place.CentreY());
        // A line is located at its drawing entry, as a symbol is, whereas streamLines hold the
        // places of the simulation objects.
        parsed.lineLines.push_back(m_Graphics.value(stream.id)->line);
        sim.lines.push_back(std::move(line));
    }
    return parsed;
}

}  // namespace

QString ParsedFlowsheet::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    auto at = [&](const std::vector<int>& lines) -> QString {
        const QString fallback = simreaders::DefaultLocation(part, index, item);
        // An index without a stored line gets the default text instead of a read past the end.
        if (index >= lines.size()) return fallback;
        const QString where = simreaders::LineWhere(lines[index]);
        return member.isEmpty()
                   ? where
                   : QStringLiteral("member %1, ").arg(simreaders::Quoted(member)) + where;
    };
    switch (part) {
        case simreaders::SourcePart::Component:
            return at(componentLines);
        case simreaders::SourcePart::Stream:
            return at(streamLines);
        // Ports have no line list of their own: a port is looked up by the index of its block and
        // reported at the block's element.
        case simreaders::SourcePart::Block:
        case simreaders::SourcePart::Port:
            return at(blockLines);
        case simreaders::SourcePart::Symbol:
            return at(symbolLines);
        case simreaders::SourcePart::Line:
            return at(lineLines);
        default:
            return simreaders::DefaultLocation(part, index, item);
    }
}

ParsedFlowsheet ParseDwsimDocument(const DwsimDocument& document, const QString& file,
                                   const DwsimModels& models) {
    const QString where =
        document.member.isEmpty()
            ? QString()
            : QStringLiteral("member %1").arg(simreaders::Quoted(document.member));
    // root has to live until Build returns, because Builder keeps pointers into it. The result
    // holds no nodes, so the tree may go afterwards.
    const XmlNode root = ParseXml(document.text, file, where, &Keep);
    return Builder(file, document.member, models).Build(root);
}

}  // namespace dwsim
