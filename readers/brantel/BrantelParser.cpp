#include "BrantelParser.h"

#include "BrantelXml.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <QDomElement>
#include <QHash>

#include <limits>

namespace brantel {

namespace {

using simreaders::SourcePart;

struct Child {
    QDomElement element;
    QString path;
};

// The children of one tag, each with its path.
std::vector<Child> Children(const QDomElement& parent, const QString& parentPath,
                            const QString& tag) {
    std::vector<QDomElement> found;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        found.push_back(e);
    std::vector<Child> children;
    children.reserve(found.size());
    const int count = int(found.size());
    for (int i = 0; i < count; ++i)
        children.push_back({found[size_t(i)], ChildPath(parentPath, tag, i + 1, count)});
    return children;
}

Place PlaceOf(const Child& child) {
    return {child.element.lineNumber(), child.path};
}

// Builds the simulation from a document the schema has accepted, so every
// attribute read here is present when required and of its declared type.
class CaseBuilder {
public:
    CaseBuilder(QString file, const BrantelModels& models)
        : m_File(std::move(file)), m_Models(models) {}

    ParsedCase Build(const QDomElement& root) {
        const QString top = root.tagName();
        for (const Child& run : Children(root, top, QStringLiteral("Run"))) ReadRun(run);
        for (const Child& list : Children(root, top, QStringLiteral("Components")))
            for (const Child& c : Children(list.element, list.path, QStringLiteral("Component")))
                ReadComponent(c);
        for (const Child& list : Children(root, top, QStringLiteral("Streams")))
            for (const Child& s : Children(list.element, list.path, QStringLiteral("Stream")))
                ReadStream(s);
        for (const Child& list : Children(root, top, QStringLiteral("Blocks")))
            for (const Child& b : Children(list.element, list.path, QStringLiteral("Block")))
                ReadBlock(b);
        for (const Child& list : Children(root, top, QStringLiteral("Links")))
            for (const Child& l : Children(list.element, list.path, QStringLiteral("Link")))
                ReadLink(l);
        const auto sheetLists = Children(root, top, QStringLiteral("Sheets"));
        if (!sheetLists.empty()) m_Case.simulation.sheets.clear();
        for (const Child& list : sheetLists)
            for (const Child& s : Children(list.element, list.path, QStringLiteral("Sheet")))
                ReadSheet(s);
        return std::move(m_Case);
    }

private:
    Failure Bad(const Child& at, const QString& message) const {
        return ElementFailure(m_File, at.element, at.path, message);
    }

    static QString Text(const Child& at, const char* name, const QString& fallback = QString()) {
        return at.element.attribute(QLatin1String(name), fallback);
    }

    static double Number(const Child& at, const char* name, double fallback) {
        const QString text = at.element.attribute(QLatin1String(name));
        if (text.isNull()) return fallback;
        return simreaders::ParseNumber(text).value_or(fallback);
    }

    // Graphics are single precision: a coordinate beyond it is refused
    // rather than turned into infinity.
    float Single(const Child& at, const char* name, float fallback) const {
        const double value = Number(at, name, fallback);
        if (std::abs(value) > double(std::numeric_limits<float>::max()))
            throw Bad(at, QStringLiteral("attribute %1 is %2; expected a number within single "
                                         "precision")
                              .arg(QLatin1String(name), simreaders::Quoted(Text(at, name))));
        return static_cast<float>(value);
    }

    std::vector<SimResult> Results(const Child& owner) const {
        std::vector<SimResult> results;
        for (const Child& r : Children(owner.element, owner.path, QStringLiteral("Result")))
            results.push_back({Text(r, "name"), Text(r, "value").trimmed(), Text(r, "unit"),
                               Text(r, "component")});
        return results;
    }

    void ReadRun(const Child& run) {
        simdata::Simulation& sim = m_Case.simulation;
        sim.runName = Text(run, "name");
        sim.runDate = Text(run, "date");
        sim.diagramValue = Number(run, "diagramValue", 0);
        const QDomElement description =
            run.element.firstChildElement(QStringLiteral("Description"));
        if (!description.isNull()) sim.runDescription = description.text().trimmed();
    }

    void ReadComponent(const Child& c) {
        m_Case.simulation.components.push_back({Text(c, "name"), Results(c)});
        m_Case.components.push_back(PlaceOf(c));
    }

    void ReadStream(const Child& s) {
        simdata::Stream stream;
        stream.id = Text(s, "id");
        stream.name = Text(s, "name", stream.id);
        stream.sheet = Text(s, "sheet", QStringLiteral("Main"));
        stream.results = Results(s);
        m_StreamNames.insert(stream.id, stream.name);
        m_Case.simulation.streams.push_back(std::move(stream));
        m_Case.streams.push_back(PlaceOf(s));
    }

    void ReadBlock(const Child& b) {
        simdata::Block block;
        block.id = Text(b, "id");
        block.subId = Text(b, "subId", QStringLiteral("1"));
        const QString model = Text(b, "model");
        const std::optional<QString> type = m_Models.BlockType(model);
        if (!type)
            throw Bad(b, QStringLiteral("block model %1 is not one of the models listed in %2")
                             .arg(simreaders::Quoted(model), m_Models.File()));
        block.type = *type;
        block.name = Text(b, "name", block.id);
        block.sheet = Text(b, "sheet", QStringLiteral("Main"));
        block.results = Results(b);
        for (const Child& e : Children(b.element, b.path, QStringLiteral("Error"))) {
            const QString text = e.element.text().trimmed();
            if (text.isEmpty()) throw Bad(e, QStringLiteral("expected the text of the error"));
            block.errors << text;
        }
        std::vector<Place> ports;
        for (const Child& p : Children(b.element, b.path, QStringLiteral("Port"))) {
            block.ports.push_back(
                {Text(p, "stream"), Text(p, "direction") == QLatin1String("in"), Text(p, "name")});
            ports.push_back(PlaceOf(p));
        }
        if (!m_BlockNames.contains(block.id)) m_BlockNames.insert(block.id, block.name);
        m_Case.simulation.blocks.push_back(std::move(block));
        m_Case.blocks.push_back(PlaceOf(b));
        m_Case.ports.push_back(std::move(ports));
    }

    void ReadLink(const Child& l) {
        m_Case.simulation.links.push_back({Text(l, "first"), Text(l, "second"), Text(l, "kind")});
        m_Case.links.push_back(PlaceOf(l));
    }

    void ReadSheet(const Child& s) {
        const QString sheet = Text(s, "name");
        m_Case.simulation.sheets << sheet;
        m_Case.sheets.push_back(PlaceOf(s));
        for (const Child& y : Children(s.element, s.path, QStringLiteral("Symbol"))) {
            simdata::SymbolPlacement symbol;
            symbol.objectId = Text(y, "block");
            symbol.sheet = sheet;
            BlockGraphic& g = symbol.graphic;
            g.Name = m_BlockNames.value(symbol.objectId, symbol.objectId);
            g.Symbol = Text(y, "symbol");
            g.X = Single(y, "x", 0);
            g.Y = Single(y, "y", 0);
            g.Scale = Single(y, "scale", 1);
            g.Rotate = Single(y, "rotate", 0);
            g.Flags = Text(y, "flags", QStringLiteral("0")).trimmed().toInt();
            g.LabelX = Single(y, "labelX", g.X);
            g.LabelY = Single(y, "labelY", g.Y);
            m_Case.simulation.symbols.push_back(std::move(symbol));
            m_Case.symbols.push_back(PlaceOf(y));
        }
        for (const Child& l : Children(s.element, s.path, QStringLiteral("Line"))) {
            simdata::LinePlacement line;
            line.objectId = Text(l, "stream");
            line.sheet = sheet;
            StreamGraphic& g = line.graphic;
            g.Name = m_StreamNames.value(line.objectId, line.objectId);
            g.LabelX = Single(l, "labelX", 0);
            g.LabelY = Single(l, "labelY", 0);
            for (const Child& p : Children(l.element, l.path, QStringLiteral("Point"))) {
                const bool hasX = p.element.hasAttribute(QStringLiteral("x"));
                const bool hasY = p.element.hasAttribute(QStringLiteral("y"));
                if (hasX != hasY)
                    throw Bad(p, QStringLiteral("expected both x and y on <Point>, or neither "
                                                "for a point the line does not give"));
                if (hasX)
                    g.Points.emplace_back(GraphicPoint{Single(p, "x", 0), Single(p, "y", 0)});
                else
                    g.Points.emplace_back(std::nullopt);
            }
            m_Case.simulation.lines.push_back(std::move(line));
            m_Case.lines.push_back(PlaceOf(l));
        }
    }

    QString m_File;
    const BrantelModels& m_Models;
    ParsedCase m_Case;
    QHash<QString, QString> m_StreamNames, m_BlockNames;  // id -> name
};

QString Describe(const Place& place) {
    return QStringLiteral("%1, %2").arg(simreaders::LineWhere(place.line), place.path);
}

}  // namespace

QString ParsedCase::Locate(SourcePart part, size_t index, size_t item) const {
    const std::vector<Place>* places = nullptr;
    switch (part) {
        case SourcePart::Sheet:
            places = &sheets;
            break;
        case SourcePart::Component:
            places = &components;
            break;
        case SourcePart::Stream:
            places = &streams;
            break;
        case SourcePart::Block:
            places = &blocks;
            break;
        case SourcePart::Port:
            if (index < ports.size() && item < ports[index].size())
                return Describe(ports[index][item]);
            break;
        case SourcePart::Link:
            places = &links;
            break;
        case SourcePart::Symbol:
            places = &symbols;
            break;
        case SourcePart::Line:
            places = &lines;
            break;
    }
    if (places && index < places->size()) return Describe((*places)[index]);
    return simreaders::DefaultLocation(part, index, item);
}

ParsedCase ParseBrantelCase(const QByteArray& data, const QString& file,
                            const BrantelSchema& schema, const BrantelModels& models) {
    const QDomDocument document = LoadXml(data, file);
    const QDomElement root = document.documentElement();
    schema.Validate(root, file);
    return CaseBuilder(file, models).Build(root);
}

}  // namespace brantel
