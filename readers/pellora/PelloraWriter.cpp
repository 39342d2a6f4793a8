/*
 * Builds the whole JSON text of a simulation in memory and then writes it to disk in one go.
 * PelloraText appends the members in order to one byte array, handing each list to AppendList with
 * a lambda that writes one object's members; the lambdas for components, streams and blocks pass
 * their results on to AppendResults. Separators are written before an item rather than after it,
 * so the helpers rely on what was appended just before them. Results are taken from the objects'
 * results vectors; sim.packed is not read here.
 */
#include "PelloraWriter.h"

#include "NumberText.h"
#include "PelloraSchema.h"

#include "external/Failure.h"

#include <QLocale>
#include <QSaveFile>

// Written by hand rather than through QJsonDocument so the keys keep the
// documented order and each result stays on one line.
namespace {

// Works on the UTF-8 bytes: every byte that needs an escape is ASCII, so multi-byte characters
// pass through unchanged.
void AppendString(QByteArray& out, const QString& text) {
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16)
                                         .rightJustified(2, '0');
                else
                    out += c;
        }
    }
    out += '"';
}

// FloatingPointShortest gives the fewest digits that still read back as the same double.
void AppendNumber(QByteArray& out, double value) {
    out += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// The key is not escaped, so it must hold no quote, backslash or control character.
void AppendKey(QByteArray& out, const char* key) {
    out += '"';
    out += key;
    out += "\": ";
}

// Each result is an array whose items are told apart by position: name, value, unit, component ID.
void AppendResults(QByteArray& out, const std::vector<SimResult>& results, const char* indent) {
    out += "\"results\": [";
    for (size_t i = 0; i < results.size(); ++i) {
        const SimResult& result = results[i];
        out += i ? ",\n" : "\n";
        out += indent;
        out += "  [";
        AppendString(out, result.Name);
        out += ", ";
        // With a unit that does not begin with '!', any value that parses goes out as a number, so
        // 1.50 may become 1.5. Otherwise the text must equal what NumberText makes of the number,
        // or it stays a string and keeps its exact spelling.
        const bool measured = !result.Unit.isEmpty() && !result.Unit.startsWith(QLatin1Char('!'));
        const auto number = simreaders::ParseNumber(result.Value);
        if (result.Value.isEmpty())
            out += "null";
        else if (number && (measured || simreaders::NumberText(*number) == result.Value))
            AppendNumber(out, *number);
        else
            AppendString(out, result.Value);
        // The component ID comes fourth, so an empty unit is still written before it to hold the
        // third place: ["x", 1, "", "A"].
        if (!result.Unit.isEmpty() || !result.ComponentID.isEmpty()) {
            out += ", ";
            AppendString(out, result.Unit);
        }
        if (!result.ComponentID.isEmpty()) {
            out += ", ";
            AppendString(out, result.ComponentID);
        }
        out += ']';
    }
    if (!results.empty()) {
        out += '\n';
        out += indent;
    }
    out += ']';
}

template <typename T, typename Write>
void AppendList(QByteArray& out, const char* key, const std::vector<T>& items, Write write) {
    // The leading comma means some member must already stand before the list; PelloraText writes
    // run first.
    out += ",\n  ";
    AppendKey(out, key);
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
        out += i ? ",\n    {" : "\n    {";
        write(items[i]);
        out += '}';
    }
    out += items.empty() ? "]" : "\n  ]";
}

}  // namespace

QByteArray PelloraText(const simdata::Simulation& sim) {
    QByteArray out;
    // Only a starting capacity: 10 streams and 5 blocks reserve 64 * 200 + 4096 = 16896 bytes.
    out.reserve(qsizetype(64 * (sim.streams.size() * 16 + sim.blocks.size() * 8) + 4096));
    out += "{\n  ";
    AppendKey(out, "format");
    AppendString(out, QLatin1String(pellora::kFormatName));
    out += ",\n  ";
    AppendKey(out, "version");
    out += QByteArray::number(pellora::kNewestVersion);
    out += ",\n  ";
    AppendKey(out, "run");
    out += "{";
    AppendKey(out, "name");
    AppendString(out, sim.runName);
    out += ", ";
    AppendKey(out, "date");
    AppendString(out, sim.runDate);
    out += ", ";
    AppendKey(out, "description");
    AppendString(out, sim.runDescription);
    if (sim.diagramValue != 0) {
        out += ", ";
        AppendKey(out, "diagramValue");
        AppendNumber(out, sim.diagramValue);
    }
    out += '}';

    AppendList(out, "components", sim.components, [&](const simdata::Component& component) {
        AppendKey(out, "name");
        AppendString(out, component.name);
        out += ", ";
        AppendResults(out, component.results, "    ");
    });
    AppendList(out, "streams", sim.streams, [&](const simdata::Stream& stream) {
        AppendKey(out, "id");
        AppendString(out, stream.id);
        // Left out when it equals the id, as subId is below when it is 1.
        if (stream.name != stream.id) {
            out += ", ";
            AppendKey(out, "name");
            AppendString(out, stream.name);
        }
        out += ", ";
        AppendResults(out, stream.results, "    ");
    });
    AppendList(out, "blocks", sim.blocks, [&](const simdata::Block& block) {
        AppendKey(out, "id");
        AppendString(out, block.id);
        if (block.subId != QLatin1String("1")) {
            out += ", ";
            AppendKey(out, "subId");
            AppendString(out, block.subId);
        }
        out += ", ";
        AppendKey(out, "type");
        AppendString(out, block.type);
        if (block.name != block.id) {
            out += ", ";
            AppendKey(out, "name");
            AppendString(out, block.name);
        }
        if (!block.errors.isEmpty()) {
            out += ",\n     ";
            AppendKey(out, "errors");
            out += '[';
            for (qsizetype i = 0; i < block.errors.size(); ++i) {
                if (i) out += ", ";
                AppendString(out, block.errors[i]);
            }
            out += ']';
        }
        out += ",\n     ";
        AppendKey(out, "ports");
        out += '[';
        for (size_t i = 0; i < block.ports.size(); ++i) {
            const PortConnection& port = block.ports[i];
            out += i ? ",\n       {" : "\n       {";
            AppendKey(out, "port");
            AppendString(out, port.PortName);
            out += ", ";
            AppendKey(out, "dir");
            out += port.IsInlet ? "\"in\"" : "\"out\"";
            out += ", ";
            AppendKey(out, "stream");
            AppendString(out, port.StreamName);
            out += '}';
        }
        out += block.ports.empty() ? "]" : "\n     ]";
        out += ",\n     ";
        AppendResults(out, block.results, "    ");
    });
    // Unlike the three lists above, which appear even when empty, links is left out.
    if (!sim.links.empty()) {
        AppendList(out, "links", sim.links, [&](const StreamLink& link) {
            AppendKey(out, "first");
            AppendString(out, link.FirstStream);
            out += ", ";
            AppendKey(out, "second");
            AppendString(out, link.SecondStream);
            out += ", ";
            AppendKey(out, "kind");
            AppendString(out, link.Kind);
        });
    }
    out += "\n}\n";
    return out;
}

// QSaveFile writes to a temporary file and replaces the target only in commit, so a failed write
// leaves an earlier file untouched. The text is built only once the open has succeeded.
void WritePellora(const simdata::Simulation& simulation, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(PelloraText(simulation)) < 0 ||
        !file.commit())
        throw Failure(QStringLiteral("The Pellora file %1 cannot be written: %2")
                          .arg(path, file.errorString()));
}
