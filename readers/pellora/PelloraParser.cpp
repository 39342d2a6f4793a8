/*
 * Builds a simulation from the JSON text of a results file, or throws an InputFailure that names
 * the file, the place and what was expected. A streaming reader gets the first try; when it gives
 * no result, the text is parsed into a JSON tree and checked strictly. The format and version are
 * settled before the other keys, and then the run, components, streams, blocks and links are read
 * in turn. Each parse method receives its value together with a Path, a chain of small links on
 * the stack that becomes text only for a failure. Reading stops at the first failure, so the order
 * of the checks decides which of several faults is reported.
 */
#include "PelloraParser.h"

#include "InputFailure.h"
#include "JsonLocation.h"
#include "JsonStrictCheck.h"
#include "NumberText.h"
#include "PelloraStreamReader.h"
#include "SimulationCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <initializer_list>

namespace pellora {

namespace {

// A JSON path built only when a failure needs its text.
struct Path {
    // Points at a Path owned by the caller, which must outlive this one. In
    // top.Key("streams").Index(3) the links in between are temporaries that live to the end of the
    // full expression, long enough for a call that takes the path as an argument. A Path kept in a
    // variable needs a parent that is a variable too.
    const Path* parent = nullptr;
    // A view, not a copy: the name passed to Key must outlive the Path, as a string literal does.
    QLatin1String key;
    // -1 marks a step by key; from 0 on it is a step into a list.
    qsizetype index = -1;

    Path Key(const char* name) const { return {this, QLatin1String(name), -1}; }
    Path Index(qsizetype i) const { return {this, QLatin1String(), i}; }
    // Goes up to the top first and adds its own step on the way back: Key("streams"), Index(3),
    // Key("name") gives "$.streams[3].name".
    QString Text() const {
        if (!parent) return QStringLiteral("$");
        if (index >= 0) return JsonChild(parent->Text(), index);
        return JsonChild(parent->Text(), QString(key));
    }
};

QString KindOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
            return QStringLiteral("null");
        case QJsonValue::Bool:
            return QStringLiteral("true or false");
        case QJsonValue::Double:
            return QStringLiteral("a number");
        case QJsonValue::String:
            return QStringLiteral("the text %1").arg(simreaders::Quoted(value.toString()));
        case QJsonValue::Array:
            return QStringLiteral("a list");
        case QJsonValue::Object:
            return QStringLiteral("an object");
        // An undefined value, which a lookup of an absent key gives, so the message reads "found
        // nothing".
        default:
            return QStringLiteral("nothing");
    }
}

class Parser {
public:
    Parser(const QString& file, const PelloraSchema& schema) : m_File(file), m_Schema(schema) {}

    // Takes the text so that it is let go once parsed, before the plant is
    // built: a large file is not held twice.
    simdata::Simulation Parse(QByteArray text);

private:
    [[noreturn]] void Fail(const QString& where, const QString& message) const {
        throw simreaders::InputFailure(m_File, where, message);
    }
    [[noreturn]] void Fail(const Path& where, const QString& message) const {
        Fail(where.Text(), message);
    }
    [[noreturn]] void Expected(const Path& where, const QString& what,
                               const QJsonValue& found) const {
        // The two-argument form of arg fills both places in one go, so a "%1" inside a text found
        // in the file is not replaced.
        Fail(where, QStringLiteral("expected %1, found %2").arg(what, KindOf(found)));
    }

    QJsonObject Object(const QJsonValue& value, const Path& where) const {
        if (!value.isObject()) Expected(where, QStringLiteral("an object"), value);
        return value.toObject();
    }
    void CheckKeys(const QJsonObject& object, const Path& where,
                   std::initializer_list<const char*> known) const;
    QJsonArray List(const QJsonObject& object, const char* key, const Path& where) const;
    QString Text(const QJsonObject& object, const char* key, const Path& where,
                 bool required) const;
    QString Text(const QJsonValue& value, const Path& where, bool allowEmpty) const;
    QString Text(QJsonValueConstRef value, const Path& where, bool allowEmpty) const;

    void ParseRun(const QJsonValue& value, const Path& where, simdata::Simulation& sim) const;
    std::vector<SimResult> ParseResults(const QJsonObject& owner, const Path& where) const;
    SimResult ParseResult(QJsonValueConstRef value, const Path& where) const;
    simdata::Component ParseComponent(const QJsonValue& value, const Path& where) const;
    simdata::Stream ParseStream(const QJsonValue& value, const Path& where) const;
    simdata::Block ParseBlock(const QJsonValue& value, const Path& where) const;
    PortConnection ParsePort(const QJsonValue& value, const Path& where) const;
    StreamLink ParseLink(const QJsonValue& value, const Path& where) const;

    // Result names, units and components repeat throughout a file: one
    // string each, shared by every result that names it, keeps the parsed
    // plant small.
    QString Shared(QString text) const {
        // The pooled string is answered in place of the equal one passed in, and its copies share
        // one buffer.
        const auto found = m_Pool.constFind(text);
        if (found != m_Pool.constEnd()) return *found;
        // With the pool full, further new texts are simply not shared: the result is the same and
        // only takes more memory. This bounds the pool for a file whose names are all different.
        if (m_Pool.size() < kPoolLimit) m_Pool.insert(text);
        return text;
    }

    // Both references belong to the caller and must outlive the parser, which is made for a single
    // call.
    const QString& m_File;
    const PelloraSchema& m_Schema;
    static constexpr qsizetype kPoolLimit = 4096;
    // Mutable because the parse methods are const and still fill the pool.
    mutable QSet<QString> m_Pool;
};

// Refuses keys outside the known list, so a misspelt key is reported and not silently ignored.
// Missing keys pass here; the methods that read them decide whether they are required. A new key
// must be added to the list of its object as well as read.
void Parser::CheckKeys(const QJsonObject& object, const Path& where,
                       std::initializer_list<const char*> known) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
        // key() makes a new string each call: once per key.
        const QString name = it.key();
        bool found = false;
        for (const char* key : known)
            if (name == QLatin1String(key)) {
                found = true;
                break;
            }
        if (found) continue;
        QStringList names;
        for (const char* key : known) names << QStringLiteral("\"%1\"").arg(QLatin1String(key));
        // The path names the unknown key itself, while the message lists what would be accepted in
        // its place.
        Fail(JsonChild(where.Text(), name), QStringLiteral("unknown key; expected one of %1")
                                                .arg(names.join(QStringLiteral(", "))));
    }
}

QJsonArray Parser::List(const QJsonObject& object, const char* key, const Path& where) const {
    const auto it = object.constFind(QLatin1String(key));
    // An absent list counts as an empty one. A key that is present with null is refused below,
    // like any other value that is not a list.
    if (it == object.constEnd()) return {};
    const QJsonValue value = it.value();
    if (!value.isArray()) Expected(where.Key(key), QStringLiteral("a list"), value);
    return value.toArray();
}

QString Parser::Text(const QJsonValue& value, const Path& where, bool allowEmpty) const {
    if (!value.isString()) Expected(where, QStringLiteral("a text"), value);
    QString text = value.toString();
    // Blanks alone count as empty, but trimming serves this test only: the text is answered with
    // its outer blanks kept.
    if (!allowEmpty && text.trimmed().isEmpty())
        Fail(where, QStringLiteral("expected a text that is not empty"));
    return text;
}

QString Parser::Text(QJsonValueConstRef value, const Path& where, bool allowEmpty) const {
    // This value is not a text, so the other overload fails with the proper message; the
    // conversion is paid for only then.
    if (!value.isString()) return Text(QJsonValue(value), where, allowEmpty);
    QString text = value.toString();
    if (!allowEmpty && text.trimmed().isEmpty())
        Fail(where, QStringLiteral("expected a text that is not empty"));
    return text;
}

QString Parser::Text(const QJsonObject& object, const char* key, const Path& where,
                     bool required) const {
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd()) {
        // A missing key is reported at its object, as it has no place of its own; a wrong value is
        // reported at the key.
        if (required)
            Fail(where, QStringLiteral("expected the key \"%1\"").arg(QLatin1String(key)));
        return QString();
    }
    // A required text must not be blank, while an optional one may be given empty, which equals
    // leaving it out.
    return Text(it.value(), where.Key(key), !required);
}

void Parser::ParseRun(const QJsonValue& value, const Path& where, simdata::Simulation& sim) const {
    const QJsonObject run = Object(value, where);
    CheckKeys(run, where, {"name", "date", "description", "diagramValue"});
    sim.runName = Text(run, "name", where, false);
    sim.runDate = Text(run, "date", where, false);
    sim.runDescription = Text(run, "description", where, false);
    const auto diagram = run.constFind(QLatin1String("diagramValue"));
    // Without the key sim.diagramValue keeps its initial value; null is refused like any other
    // value that is not a number.
    if (diagram != run.constEnd()) {
        if (!diagram.value().isDouble())
            Expected(where.Key("diagramValue"), QStringLiteral("a number"), diagram.value());
        sim.diagramValue = diagram.value().toDouble();
    }
}

// Results are most of a file: they are read through QJsonValueConstRef,
// which hands out strings and numbers without copying each value first.
SimResult Parser::ParseResult(QJsonValueConstRef value, const Path& where) const {
    if (!value.isArray())
        Expected(where, QStringLiteral("a result [name, value, unit, component]"), value);
    const QJsonArray item = value.toArray();
    // Name and value are required; unit and component may be left off from the end, as in ["TEMP",
    // 350.5, "K"].
    if (item.size() < 2 || item.size() > 4)
        Fail(where, QStringLiteral("expected a result [name, value, unit, component] of 2 to 4 "
                                   "items, found %1 items")
                        .arg(item.size()));
    // The iterator and the references taken from it point into item, which must stay alive and
    // unchanged until the result is built.
    const auto items = item.constBegin();
    SimResult result;
    result.Name = Shared(Text(items[0], where.Index(0), false));
    // The unit may be empty, which lets a result without a unit still name a component: ["FRAC",
    // 0.5, "", "WATER"].
    if (item.size() > 2) result.Unit = Shared(Text(items[2], where.Index(2), true));
    if (item.size() > 3) result.ComponentID = Shared(Text(items[3], where.Index(3), false));
    const QJsonValueConstRef v = items[1];
    // A measured value carries its unit; a text value (a phase, a name)
    // has none, and units starting with "!" mark values the workspace fills.
    const bool measured = !result.Unit.isEmpty() && !result.Unit.startsWith(QLatin1Char('!'));
    // Numbers are kept as text. Null is accepted with or without a unit and leaves Value as it was
    // made.
    if (v.isDouble()) {
        result.Value = simreaders::NumberText(v.toDouble());
    } else if (v.isNull()) {
        // no value
    } else if (v.isString() && !measured) {
        // Taken as it is: unlike a name, a text value may be empty.
        result.Value = v.toString();
    } else {
        // Reached by a text with a real unit, as in ["TEMP", "hot", "K"], which gives "expected a
        // number in K", and by booleans, lists and objects.
        Expected(where.Index(1),
                 measured ? QStringLiteral("a number in %1").arg(result.Unit)
                          : QStringLiteral("a number, a text or null"),
                 v);
    }
    return result;
}

std::vector<SimResult> Parser::ParseResults(const QJsonObject& owner, const Path& where) const {
    const QJsonArray list = List(owner, "results", where);
    // One named parent for the paths of all results; each loop step adds only its index.
    const Path path = where.Key("results");
    std::vector<SimResult> results;
    results.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        results.push_back(ParseResult(list.constBegin()[i], path.Index(i)));
    return results;
}

simdata::Component Parser::ParseComponent(const QJsonValue& value, const Path& where) const {
    const QJsonObject object = Object(value, where);
    CheckKeys(object, where, {"name", "results"});
    simdata::Component component;
    component.name = Text(object, "name", where, true);
    component.results = ParseResults(object, where);
    return component;
}

simdata::Stream Parser::ParseStream(const QJsonValue& value, const Path& where) const {
    const QJsonObject object = Object(value, where);
    CheckKeys(object, where, {"id", "name", "results"});
    simdata::Stream stream;
    stream.id = Text(object, "id", where, true);
    stream.name = Text(object, "name", where, false);
    // The name falls back to the id when the key is absent or its text empty. A name of blanks
    // alone is kept.
    if (stream.name.isEmpty()) stream.name = stream.id;
    // The format has no key for a sheet, and CheckKeys refuses one, so every stream goes to the
    // same sheet.
    stream.sheet = QStringLiteral("Main");
    stream.results = ParseResults(object, where);
    return stream;
}

PortConnection Parser::ParsePort(const QJsonValue& value, const Path& where) const {
    const QJsonObject object = Object(value, where);
    CheckKeys(object, where, {"port", "dir", "stream"});
    PortConnection port;
    port.PortName = Text(object, "port", where, true);
    const QString dir = Text(object, "dir", where, true);
    if (dir != QLatin1String("in") && dir != QLatin1String("out"))
        Fail(where.Key("dir"),
             QStringLiteral("expected \"in\" or \"out\", found %1").arg(simreaders::Quoted(dir)));
    // The check above leaves only "in" and "out", so what is not an inlet is an outlet. The
    // comparison is exact: "In" is refused.
    port.IsInlet = dir == QLatin1String("in");
    // The stream is taken by name only; whether a stream of that name exists is not checked here.
    port.StreamName = Text(object, "stream", where, true);
    return port;
}

simdata::Block Parser::ParseBlock(const QJsonValue& value, const Path& where) const {
    const QJsonObject object = Object(value, where);
    CheckKeys(object, where, {"id", "subId", "type", "name", "errors", "results", "ports"});
    simdata::Block block;
    block.id = Text(object, "id", where, true);
    // May be left out, but when given it must not be blank; hence the test for presence together
    // with a required read.
    if (object.contains(QLatin1String("subId"))) block.subId = Text(object, "subId", where, true);
    block.type = Text(object, "type", where, true);
    block.name = Text(object, "name", where, false);
    if (block.name.isEmpty()) block.name = block.id;
    block.sheet = QStringLiteral("Main");
    // Each error must be a text that is not blank; one bad entry refuses the whole file.
    const QJsonArray errors = List(object, "errors", where);
    for (qsizetype i = 0; i < errors.size(); ++i)
        block.errors << Text(errors[i], where.Key("errors").Index(i), false);
    block.results = ParseResults(object, where);
    const QJsonArray ports = List(object, "ports", where);
    const Path portsPath = where.Key("ports");
    for (qsizetype i = 0; i < ports.size(); ++i)
        block.ports.push_back(ParsePort(ports[i], portsPath.Index(i)));
    return block;
}

StreamLink Parser::ParseLink(const QJsonValue& value, const Path& where) const {
    const QJsonObject object = Object(value, where);
    CheckKeys(object, where, {"first", "second", "kind"});
    // The values go in by position, in the order of StreamLink's members. A braced list is
    // evaluated from left to right, so a fault in "first" is reported before one in "second". Any
    // kind that is not blank is accepted.
    return {Text(object, "first", where, true), Text(object, "second", where, true),
            Text(object, "kind", where, true)};
}

simdata::Simulation Parser::Parse(QByteArray text) {
    // Tested before parsing, so that a file of nothing but blanks gets a message of its own and
    // not a syntax error.
    if (text.trimmed().isEmpty())
        Fail(QStringLiteral("$"), QStringLiteral("expected a JSON object, the file is empty"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt gives only a byte offset; line, column and path are found by scanning the text again,
        // which costs time only on failure.
        const JsonLocation at = LocateJsonOffset(text, error.offset);
        Fail(
            QStringLiteral("%1 (%2)").arg(simreaders::LineColumnWhere(at.line, at.column), at.path),
            QStringLiteral("expected JSON text: %1").arg(error.errorString()));
    }
    // Runs after Qt has accepted the text, because the strict check relies on well-formed JSON.
    if (const auto fault = FindStrictJsonFault(text)) {
        // Only line and column are taken from here. For {"a":1,"a":2} the fault lies at offset 7,
        // where the located path is just "$", while the fault's own path is "$.a".
        const JsonLocation at = LocateJsonOffset(text, fault->offset);
        Fail(QStringLiteral("%1 (%2)").arg(simreaders::LineColumnWhere(at.line, at.column),
                                           fault->path),
             fault->message);
    }
    // Both users of the text, the strict check and the location of faults, must come before this;
    // from here on faults are placed by Path alone.
    text = QByteArray();
    // The root of the chain: without a parent its text is "$". It has to outlive the paths below,
    // which point at it.
    const Path top;
    if (!doc.isObject())
        Fail(top, QStringLiteral("expected a JSON object, found %1")
                      .arg(doc.isArray() ? QStringLiteral("a list") : QStringLiteral("a value")));
    const QJsonObject root = doc.object();

    // Format and version first: a file of another format or version is
    // reported as such, not by its first unknown key.
    const QJsonValue format = root.value(QLatin1String("format"));
    if (format.toString() != QLatin1String(kFormatName))
        Expected(top.Key("format"), QStringLiteral("\"%1\"").arg(QLatin1String(kFormatName)),
                 format);
    const QJsonValue version = root.value(QLatin1String("version"));
    // The -1 is never reported as a version: a value that is not a number fails the isDouble test
    // first.
    const double number = version.toDouble(-1);
    // 2.0 passes as a whole number, 2.5 does not.
    if (!version.isDouble() || std::floor(number) != number)
        Expected(top.Key("version"), QStringLiteral("a whole number"), version);
    // The range is tested before the conversion, since int() of a double beyond the range of int
    // is undefined. The limit of 1e9 fits a 32-bit int, and a version such as 3e9 ends here
    // without being converted.
    if (number < 1 || number > 1e9 || !m_Schema.Accepts(int(number))) {
        // Versions 1 and 2 would read "expected version 1 or 2".
        QStringList accepted;
        for (int v : m_Schema.versions) accepted << QString::number(v);
        Fail(top.Key("version"),
             QStringLiteral("version %1 is not supported; expected version %2%3")
                 .arg(simreaders::NumberText(number), accepted.join(QStringLiteral(" or ")),
                      m_Schema.file.isEmpty() ? QString()
                                              : QStringLiteral(" (schema %1)").arg(m_Schema.file)));
    }
    CheckKeys(root, top, {"format", "version", "run", "components", "streams", "blocks", "links"});

    simdata::Simulation sim;
    // The run is the one part that must be present; the four lists after it may be absent and then
    // stay empty.
    if (!root.contains(QLatin1String("run"))) Fail(top, QStringLiteral("expected the key \"run\""));
    ParseRun(root.value(QLatin1String("run")), top.Key("run"), sim);

    const QJsonArray components = List(root, "components", top);
    sim.components.reserve(size_t(components.size()));
    for (qsizetype i = 0; i < components.size(); ++i)
        sim.components.push_back(ParseComponent(components[i], top.Key("components").Index(i)));

    const QJsonArray streams = List(root, "streams", top);
    sim.streams.reserve(size_t(streams.size()));
    for (qsizetype i = 0; i < streams.size(); ++i)
        sim.streams.push_back(ParseStream(streams[i], top.Key("streams").Index(i)));

    const QJsonArray blocks = List(root, "blocks", top);
    sim.blocks.reserve(size_t(blocks.size()));
    for (qsizetype i = 0; i < blocks.size(); ++i)
        sim.blocks.push_back(ParseBlock(blocks[i], top.Key("blocks").Index(i)));

    const QJsonArray links = List(root, "links", top);
    for (qsizetype i = 0; i < links.size(); ++i)
        sim.links.push_back(ParseLink(links[i], top.Key("links").Index(i)));
    return sim;
}

}  // namespace

// A result of the streaming reader is final, so a change to what the tree parser accepts or builds
// does not reach a text which that reader has answered. Otherwise the whole text is read again
// from its start.
simdata::Simulation ParsePellora(QByteArray text, const QString& fileName,
                                 const PelloraSchema& schema) {
    if (auto sim = ReadPelloraStream(text, schema)) return std::move(*sim);
    // The text is moved, not copied, so that the parser can let go of it early.
    return ParsePelloraTree(std::move(text), fileName, schema);
}

simdata::Simulation ParsePelloraTree(QByteArray text, const QString& fileName,
                                     const PelloraSchema& schema) {
    return Parser(fileName, schema).Parse(std::move(text));
}

// Names the place of an item by the order in which Parse stores it: position i in a list of the
// simulation is index i in the file. The index is not checked against a file.
QString PelloraItemPath(int part, size_t index, size_t item) {
    using simreaders::SourcePart;
    const QString i = QString::number(qulonglong(index));
    switch (SourcePart(part)) {
        case SourcePart::Component:
            return QStringLiteral("$.components[%1]").arg(i);
        case SourcePart::Stream:
            return QStringLiteral("$.streams[%1]").arg(i);
        case SourcePart::Block:
            return QStringLiteral("$.blocks[%1]").arg(i);
        case SourcePart::Port:
            // Here index is that of the block and item that of its port: 2 and 1 give
            // "$.blocks[2].ports[1]". The other parts ignore item.
            return QStringLiteral("$.blocks[%1].ports[%2]").arg(i).arg(qulonglong(item));
        case SourcePart::Link:
            return QStringLiteral("$.links[%1]").arg(i);
        // A part without a list in this format is placed at the top of the file.
        default:
            return QStringLiteral("$");
    }
}

}  // namespace pellora
