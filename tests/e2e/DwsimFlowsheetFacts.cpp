/*
 * Reads a zipped flowsheet straight into plain facts that tests can compare with an import. The
 * XML text is unpacked, parsed into a DOM, and walked in three passes: graphic objects give the
 * name-to-tag lookup, simulation objects are sorted into streams and units, and the units'
 * connectors are then resolved against both. The passes depend on that order, because objects
 * refer to each other by internal name while the returned facts carry tags.
 */
#include "DwsimFlowsheetFacts.h"

#include <QDomDocument>
#include <QHash>

#include <zip.h>

#include <stdexcept>

namespace {

// Returns the bytes of the first member whose name ends in ".xml" and ignores later ones. With no
// such member, or one that cannot be opened, the result is empty, which the caller's XML parse
// then rejects.
QByteArray FirstXmlMember(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!archive) throw std::runtime_error("not a zip archive: " + path.toStdString());
    QByteArray text;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        if (!name.endsWith(QLatin1String(".xml"))) continue;
        zip_file_t* member = zip_fopen_index(archive, zip_uint64_t(i), 0);
        char buffer[65536];
        zip_int64_t got = 0;
        while (member && (got = zip_fread(member, buffer, sizeof buffer)) > 0)
            text.append(buffer, qsizetype(got));
        if (member) zip_fclose(member);
        break;
    }
    zip_discard(archive);
    return text;
}

// A missing child gives a null element, and looking up a child of a null element gives null again,
// so lookups can be chained without checks.
QDomElement Child(const QDomElement& parent, const QString& name) {
    return parent.firstChildElement(name);
}

QString Text(const QDomElement& parent, const QString& name) {
    return Child(parent, name).text().trimmed();
}

// Missing, empty or non-numeric text becomes nullopt, which keeps an absent value distinct from a
// real 0.
std::optional<double> Number(const QDomElement& parent, const QString& name) {
    bool ok = false;
    const double value = Text(parent, name).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

}  // namespace

DwsimFlowsheetFacts ReadDwsimFacts(const QString& path) {
    QDomDocument document;
    if (!document.setContent(FirstXmlMember(path)))
        throw std::runtime_error("no DWSIM document in " + path.toStdString());
    const QDomElement root = document.documentElement();

    QHash<QString, QString> tags;  // object name -> tag
    QHash<QString, QDomElement> graphics;
    for (QDomElement g = Child(Child(root, "GraphicObjects"), "GraphicObject"); !g.isNull();
         g = g.nextSiblingElement("GraphicObject")) {
        tags.insert(Text(g, "Name"), Text(g, "Tag"));
        graphics.insert(Text(g, "Name"), g);
    }

    DwsimFlowsheetFacts facts;
    QHash<QString, bool> isMaterial;
    std::vector<QString> units;
    for (QDomElement o = Child(Child(root, "SimulationObjects"), "SimulationObject"); !o.isNull();
         o = o.nextSiblingElement("SimulationObject")) {
        const QString type = Text(o, "Type");
        const QString name = Text(o, "Name");
        if (type.endsWith(QLatin1String(".EnergyStream"))) {
            ++facts.energyStreams;
            continue;
        }
        if (!type.endsWith(QLatin1String(".MaterialStream"))) {
            units.push_back(name);
            facts.unitOperations.push_back(tags.value(name));
            continue;
        }
        isMaterial.insert(name, true);
        DwsimStreamFacts stream;
        stream.tag = tags.value(name);
        for (QDomElement phase = Child(Child(o, "Phases"), "Phase"); !phase.isNull();
             phase = phase.nextSiblingElement("Phase")) {
            // Phases with another ID are skipped, so the stream's values come from phase 0 alone.
            if (Text(phase, "ID") != QLatin1String("0")) continue;
            // The phase's second Properties element holds the values.
            for (QDomElement p = Child(phase, "Properties"); !p.isNull();
                 p = p.nextSiblingElement("Properties")) {
                if (p.firstChildElement().isNull()) continue;
                stream.temperature = Number(p, "temperature");
                stream.pressure = Number(p, "pressure");
                stream.massFlow = Number(p, "massflow");
                stream.molarFlow = Number(p, "molarflow");
            }
        }
        facts.streams.push_back(stream);
    }

    // Runs after every simulation object has been classified, since a connector may name a stream
    // listed later than its unit.
    for (const QString& unit : units) {
        const QDomElement g = graphics.value(unit);
        for (const auto& [list, attribute, inlet] :
             {std::tuple{"InputConnectors", "AttachedFromObjID", true},
              std::tuple{"OutputConnectors", "AttachedToObjID", false}}) {
            int index = 0;
            for (QDomElement c = Child(Child(g, list), "Connector"); !c.isNull();
                 c = c.nextSiblingElement("Connector")) {
                // Counted before the attachment test, so free connectors keep their number: if the
                // first is unattached and the second holds a stream, that stream is recorded with
                // 2.
                ++index;
                const QString other = c.attribute(attribute);
                if (c.attribute("IsAttached") == QLatin1String("true") && isMaterial.value(other))
                    facts.connections.insert({tags.value(other), tags.value(unit), inlet, index});
            }
        }
    }
    return facts;
}
