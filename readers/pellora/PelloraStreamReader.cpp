/*
 * Turns the JSON text of a results file into a Simulation in one pass. Read drives rapidjson,
 * which calls the Handler for each key, value and bracket; the Handler keeps a stack of the open
 * objects and arrays, fills the object being read and adds it to the Simulation when its brace
 * closes. An event that does not fit the format returns false, which ends the parse, and the
 * caller gets nullopt. With a Selection, results are dropped, renamed and converted as they are
 * packed; without one they are packed as the file gives them.
 */
#include "PelloraStreamReader.h"

#include "NumberText.h"

#include <QByteArrayView>
#include <QSet>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

namespace pellora {

namespace {

// The kind of object or array the parser is inside. A Result is itself an array: name, value, then
// optionally unit and component.
enum class Part {
    Root,
    Run,
    Components,
    Component,
    Streams,
    Stream,
    Blocks,
    Block,
    Errors,
    Ports,
    Port,
    Links,
    Link,
    Results,
    Result
};

// The keys each object may hold; a key's field is its position here.
const std::initializer_list<const char*> kRootKeys = {"format",  "version", "run",  "components",
                                                      "streams", "blocks",  "links"};
const std::initializer_list<const char*> kRunKeys = {"name", "date", "description", "diagramValue"};
const std::initializer_list<const char*> kComponentKeys = {"name", "results"};
const std::initializer_list<const char*> kStreamKeys = {"id", "name", "results"};
const std::initializer_list<const char*> kBlockKeys = {"id",     "subId",   "type", "name",
                                                       "errors", "results", "ports"};
const std::initializer_list<const char*> kPortKeys = {"port", "dir", "stream"};
const std::initializer_list<const char*> kLinkKeys = {"first", "second", "kind"};

// These enums number the keys by their position in the lists above, so a list and its enum must
// change together. StartArray also relies on kComponents to kLinks being consecutive.
enum RootField { kFormat, kVersion, kRun, kComponents, kStreams, kBlocks, kLinks };
enum RunField { kRunName, kRunDate, kRunDescription, kDiagramValue };
enum StreamField { kStreamId, kStreamName, kStreamResults };
enum BlockField { kBlockId, kSubId, kType, kBlockName, kErrors, kBlockResults, kPorts };
enum PortField { kPortName, kDir, kPortStream };

// Null for the arrays, which have no keys; Key refuses the event in that case.
const std::initializer_list<const char*>* KeysOf(Part part) {
    switch (part) {
        case Part::Root:
            return &kRootKeys;
        case Part::Run:
            return &kRunKeys;
        case Part::Component:
            return &kComponentKeys;
        case Part::Stream:
            return &kStreamKeys;
        case Part::Block:
            return &kBlockKeys;
        case Part::Port:
            return &kPortKeys;
        case Part::Link:
            return &kLinkKeys;
        default:
            return nullptr;
    }
}

// One open object or array. The seen bits serve two checks: Key refuses a key whose bit is already
// set, and EndObject tests for the required ones. With "id" and "type" read in a block, seen is
// binary 101.
struct Level {
    Part part;
    int field = -1;     // in an object: the key whose value is being read
    unsigned seen = 0;  // in an object: the keys given, one bit each
    int items = 0;      // in a result: the items read so far
    bool Has(int f) const { return (seen >> f) & 1u; }
};

// A number as Qt's JSON parser reads it: nullopt where Qt refuses it (out
// of range, too small to be told from zero). Qt keeps a whole number as an
// integer, which has no negative zero.
std::optional<double> QtNumber(const char* text, rapidjson::SizeType size) {
    const QByteArrayView view(text, qsizetype(size));
    bool ok = false;
    const qlonglong whole = view.toLongLong(&ok);
    if (ok) return double(whole);
    const double number = view.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    // "-0.0" gets past the integer attempt and parses as negative zero; this returns plain 0.0 for
    // it.
    return number == 0 ? 0.0 : number;
}

bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// What a reading that packs results as the reader answers them applies.
struct Selection {
    const simreaders::PropertySelection& properties;
    const simreaders::UnitTable& units;
    const QString& fileName;
};

// Receives rapidjson's events. The order of keys within an object is free, so checks that need the
// whole object wait for EndObject, and those on a whole result wait for EndArray. Once an event
// has returned false the members may be half filled, and Take or TakeSelected must not be called.
class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
public:
    // The schema and the selection are kept by reference and pointer, so both must outlive the
    // handler.
    explicit Handler(const PelloraSchema& schema, const Selection* select = nullptr)
        : m_Schema(schema),
          m_Packed(std::make_shared<simdata::Simulation::Packed>()),
          m_Select(select) {
        // A port or a result is the deepest level, five down (root, blocks, block, ports, port),
        // so the stack does not grow past this reserve.
        m_Stack.reserve(8);
    }

    // Both Take methods move the contents out, so a handler can give its simulation once.
    simdata::Simulation Take() {
        m_Sim.packed = std::move(m_Packed);
        return std::move(m_Sim);
    }
    PelloraSelected TakeSelected() {
        PelloraSelected selected{std::move(m_Sim), std::move(*m_Packed), std::nullopt};
        // Picks by kind, not by place in the file: a component's fault wins over a stream's, and a
        // stream's over a block's, even where the blocks were read first.
        for (const auto& fault : m_Faults)
            if (fault && !selected.conversionFault) selected.conversionFault = fault;
        return selected;
    }
    bool Done() const { return m_Done; }

    bool Null() {
        if (m_Stack.empty() || m_Stack.back().part != Part::Result) return false;
        Level& result = m_Stack.back();
        // Null is accepted as the value of a result, its item 1, and nowhere else. The count goes
        // up in either case, but a refusal ends the parse anyway.
        if (result.items++ != 1) return false;
        m_Value = Value::Null;
        return true;
    }
    // The format has no true or false. Numbers reach RawNumber because Read asks for them as
    // strings; these overrides replace the base class defaults, which would accept the event.
    bool Bool(bool) { return false; }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }

    // Gets a number as its characters in the file. It belongs in three places: the root's version,
    // the run's diagramValue and item 1 of a result.
    bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
        if (m_Stack.empty()) return false;
        // Most values are already the text the reader gives their number:
        // kept as they stand, neither read nor written again.
        if (m_Select && m_Stack.back().part == Part::Result && size < std::size(m_Digits) &&
            simreaders::IsNumberText(std::string_view(text, size))) {
            if (m_Stack.back().items++ != 1) return false;
            // m_DigitCount of 0 or more tells PackSelected that m_Digits holds the finished text;
            // m_Number is not set on this path.
            m_Value = Value::Number;
            for (rapidjson::SizeType i = 0; i < size; ++i) m_Digits[i] = char16_t(text[i]);
            m_DigitCount = qsizetype(size);
            return true;
        }
        const std::optional<double> number = QtNumber(text, size);
        if (!number) return false;
        Level& top = m_Stack.back();
        switch (top.part) {
            case Part::Root: {
                if (top.field != kVersion) return false;
                const double v = *number;
                // The range is tested before the cast, so int(v) is reached only for whole values
                // from 1 to 1e9, which an int can hold.
                if (std::floor(v) != v || v < 1 || v > 1e9 || !m_Schema.Accepts(int(v)))
                    return false;
                m_VersionOk = true;
                return true;
            }
            case Part::Run:
                if (top.field != kDiagramValue) return false;
                m_Sim.diagramValue = *number;
                return true;
            case Part::Result:
                if (top.items++ != 1) return false;
                m_Value = Value::Number;
                m_Number = *number;
                // Marks m_Number as the source of the value, so that digits left from an earlier
                // result are not used.
                m_DigitCount = -1;
                return true;
            default:
                return false;
        }
    }

    // The text has its escapes already resolved. The open level and its current key decide which
    // member it fills; a string under a key that takes something else, such as "version", is
    // refused.
    bool String(const char* text, rapidjson::SizeType size, bool) {
        if (m_Stack.empty() || !Clean(text, size)) return false;
        Level& top = m_Stack.back();
        switch (top.part) {
            case Part::Root:
                if (top.field != kFormat) return false;
                m_FormatOk = QByteArrayView(text, qsizetype(size)) ==
                             QByteArrayView(kFormatName, qsizetype(std::strlen(kFormatName)));
                return m_FormatOk;
            // Run texts may be blank, unlike the ids and names that go through Required.
            case Part::Run: {
                QString* into = top.field == kRunName          ? &m_Sim.runName
                                : top.field == kRunDate        ? &m_Sim.runDate
                                : top.field == kRunDescription ? &m_Sim.runDescription
                                                               : nullptr;
                if (!into) return false;
                *into = Text(text, size);
                return true;
            }
            case Part::Component:
                if (top.field != 0) return false;
                return Required(text, size, m_Component.name);
            case Part::Stream:
                if (top.field == kStreamId) return Required(text, size, m_Stream.id);
                if (top.field != kStreamName) return false;
                m_Stream.name = Text(text, size);
                return true;
            case Part::Block:
                switch (top.field) {
                    case kBlockId:
                        return Required(text, size, m_Block.id);
                    case kSubId:
                        return Required(text, size, m_Block.subId);
                    case kType:
                        return Required(text, size, m_Block.type);
                    case kBlockName:
                        m_Block.name = Text(text, size);
                        return true;
                    default:
                        return false;
                }
            case Part::Errors: {
                QString error;
                if (!Required(text, size, error)) return false;
                m_Block.errors << error;
                return true;
            }
            case Part::Port:
                if (top.field == kDir) {
                    const QByteArrayView dir(text, qsizetype(size));
                    if (dir != QByteArrayView("in") && dir != QByteArrayView("out")) return false;
                    m_Port.IsInlet = dir == QByteArrayView("in");
                    return true;
                }
                // Key admits three keys for a port, so past "dir" what is left is "port" or
                // "stream".
                return Required(text, size,
                                top.field == kPortName ? m_Port.PortName : m_Port.StreamName);
            case Part::Link:
                return Required(text, size,
                                top.field == 0   ? m_Link.FirstStream
                                : top.field == 1 ? m_Link.SecondStream
                                                 : m_Link.Kind);
            case Part::Result: {
                const int item = top.items++;
                if (item == 1) {
                    m_Value = Value::Text;
                    m_Result.Value = Text(text, size);
                    return true;
                }
                if (item > 3) return false;
                // Items 0, 2 and 3 (name, unit, component) go to slots 0, 1 and 2; item 1 is the
                // value and was handled above.
                const int slot = item == 0 ? 0 : item - 1;
                // A known entry holds the same bytes at the same place and slot as before, so its
                // text has passed the blank check already. Slots are kept apart, so an empty unit
                // that was accepted cannot pass as a name.
                Recalled& recalled = Recall(slot, text, size);
                if (!recalled.known) {
                    QString decoded = Text(text, size);
                    if (item != 2 && IsBlank(decoded)) return false;  // the unit may be empty
                    // Starts from a fresh entry, because the old one still holds the pack indexes
                    // and the conversion of its former text.
                    recalled = Recalled();
                    recalled.known = true;
                    recalled.bytes = QByteArray(text, qsizetype(size));
                    recalled.text = Shared(std::move(decoded));
                }
                // The pointer stays good until the result ends: m_Recalled keeps its size, and
                // each slot has its own entry in m_NotRecalled.
                m_Item[slot] = &recalled;
                if (!m_Select) {
                    QString& into = item == 0   ? m_Result.Name
                                    : item == 2 ? m_Result.Unit
                                                : m_Result.ComponentID;
                    into = recalled.text;
                }
                return true;
            }
            default:
                return false;
        }
    }

    // Finds the key in the list of the open object and records its position as the current field.
    // An unknown key is refused, not skipped, and so is a repeated one.
    bool Key(const char* text, rapidjson::SizeType size, bool) {
        if (m_Stack.empty()) return false;
        Level& top = m_Stack.back();
        const auto* keys = KeysOf(top.part);
        if (!keys) return false;
        const QByteArrayView key(text, qsizetype(size));
        int field = 0;
        for (const char* known : *keys) {
            if (key == QByteArrayView(known, qsizetype(std::strlen(known)))) {
                if (top.Has(field)) return false;  // given twice
                top.seen |= 1u << field;
                top.field = field;
                return true;
            }
            ++field;
        }
        return false;
    }

    // An object may open as the document itself, as the value of "run", or as an item of the
    // components, streams, blocks, ports or links list. The member it fills is reset first, so
    // nothing carries over from the object before.
    bool StartObject() {
        if (m_Stack.empty()) {
            if (m_Done) return false;
            m_Stack.push_back({Part::Root});
            return true;
        }
        switch (m_Stack.back().part) {
            case Part::Root:
                if (m_Stack.back().field != kRun) return false;
                m_Stack.push_back({Part::Run});
                return true;
            case Part::Components:
                m_Component = simdata::Component();
                StartResults(kComponentPack);
                m_Stack.push_back({Part::Component});
                return true;
            case Part::Streams:
                m_Stream = simdata::Stream();
                StartResults(kStreamPack);
                m_Stack.push_back({Part::Stream});
                return true;
            case Part::Blocks:
                m_Block = simdata::Block();
                StartResults(kBlockPack);
                m_Stack.push_back({Part::Block});
                return true;
            case Part::Ports:
                m_Port = PortConnection();
                m_Stack.push_back({Part::Port});
                return true;
            case Part::Links:
                m_Link = StreamLink();
                m_Stack.push_back({Part::Link});
                return true;
            default:
                return false;
        }
    }

    bool EndObject(rapidjson::SizeType) {
        // Copied, since pop_back destroys the level it came from.
        const Level top = m_Stack.back();
        m_Stack.pop_back();
        switch (top.part) {
            case Part::Root:
                m_Done = true;
                // Format, version and run are required; the four lists may be left out. A wrong
                // format name or a version the schema does not accept has already ended the parse.
                return m_FormatOk && m_VersionOk && top.Has(kRun);
            case Part::Run:
                return true;
            case Part::Component:
                if (!top.Has(0)) return false;
                // Must come before the push, which moves the component and its name away.
                EndResults(QLatin1String("component "), m_Component.name);
                m_Sim.components.push_back(std::move(m_Component));
                return true;
            case Part::Stream:
                if (!top.Has(kStreamId)) return false;
                // A missing or empty name falls back to the id. This waits for the closing brace
                // because "name" may stand before "id".
                if (m_Stream.name.isEmpty()) m_Stream.name = m_Stream.id;
                m_Stream.sheet = QStringLiteral("Main");
                EndResults(QLatin1String("stream "), m_Stream.id);
                m_Sim.streams.push_back(std::move(m_Stream));
                return true;
            case Part::Block:
                // The id and type are required, while subId, name and the lists may be missing.
                // Required has already refused blank texts for those given.
                if (!top.Has(kBlockId) || !top.Has(kType)) return false;
                if (m_Block.name.isEmpty()) m_Block.name = m_Block.id;
                m_Block.sheet = QStringLiteral("Main");
                EndResults(QLatin1String("block "), m_Block.id);
                m_Sim.blocks.push_back(std::move(m_Block));
                return true;
            case Part::Port:
                // 0x7 is bits 0, 1 and 2: a port needs all three of its keys, and so does a link
                // below.
                if (top.seen != 0x7u) return false;
                m_Block.ports.push_back(std::move(m_Port));
                return true;
            case Part::Link:
                if (top.seen != 0x7u) return false;
                m_Sim.links.push_back(std::move(m_Link));
                return true;
            default:
                return false;
        }
    }

    bool StartArray() {
        if (m_Stack.empty()) return false;
        const Level& top = m_Stack.back();
        switch (top.part) {
            case Part::Root: {
                // In the order of the RootField values: for "streams", field 4 less kComponents
                // (3) gives index 1, Part::Streams.
                static const Part lists[] = {Part::Components, Part::Streams, Part::Blocks,
                                             Part::Links};
                if (top.field < kComponents || top.field > kLinks) return false;
                m_Stack.push_back({lists[top.field - kComponents]});
                return true;
            }
            case Part::Component:
                if (top.field != 1) return false;
                m_Stack.push_back({Part::Results});
                return true;
            case Part::Stream:
                if (top.field != kStreamResults) return false;
                m_Stack.push_back({Part::Results});
                return true;
            case Part::Block:
                if (top.field == kBlockResults)
                    m_Stack.push_back({Part::Results});
                else if (top.field == kErrors)
                    m_Stack.push_back({Part::Errors});
                else if (top.field == kPorts)
                    m_Stack.push_back({Part::Ports});
                else
                    return false;
                return true;
            case Part::Results:
                m_Result = SimResult();
                m_Value = Value::None;
                // Items 2 and 3 may be absent; a pointer left from the previous result would lend
                // this one its unit or component.
                m_Item[0] = m_Item[1] = m_Item[2] = nullptr;
                m_Stack.push_back({Part::Result});
                return true;
            default:
                return false;
        }
    }

    // The other lists need no check at their end. A result is checked here, because whether its
    // value fits depends on the unit, which comes after it.
    bool EndArray(rapidjson::SizeType) {
        const Level top = m_Stack.back();
        m_Stack.pop_back();
        if (top.part != Part::Result) return true;
        // At least a name and a value, at most a unit and a component as well.
        if (top.items < 2 || top.items > 4) return false;
        // A measured value carries its unit; a text value has none, and
        // units starting with "!" mark values the workspace fills.
        const QString* unit = m_Item[1] ? &m_Item[1]->text : nullptr;
        const bool measured = unit && !unit->isEmpty() && !unit->startsWith(QLatin1Char('!'));
        switch (m_Value) {
            case Value::Number:
                if (!m_Select) m_Result.Value = simreaders::NumberText(m_Number);
                break;
            case Value::Null:
                break;
            case Value::Text:
                // ["T", "hot", "K"] is refused, while "hot" with an empty unit, no unit or one
                // starting with "!" is accepted.
                if (measured) return false;
                break;
            case Value::None:
                return false;
        }
        if (m_Select)
            PackSelected();
        else
            m_Results.push_back(std::move(m_Result));
        // Counts dropped results too, so a place means the position in the file's list and lines
        // up from one object to the next.
        ++m_Place;
        return true;
    }

private:
    enum class Value { None, Number, Null, Text };
    // The values also index m_Faults and Recalled::index and are cast to simreaders::ObjectKind,
    // so the order here must match that enum.
    enum PackKind { kComponentPack, kStreamPack, kBlockPack };
    // Markers kept in Recalled::index among real pack indexes: not looked up yet, and dropped by
    // the selection.
    static constexpr std::uint32_t kUnknown = 0xFFFFFFFFu, kNotExported = 0xFFFFFFFEu;

    simdata::ResultPack& Pack() {
        return m_Kind == kComponentPack ? m_Packed->components
               : m_Kind == kStreamPack  ? m_Packed->streams
                                        : m_Packed->blocks;
    }
    // Called as each component, stream or block opens. Place 0 makes its first result compare with
    // the first result of the object before.
    void StartResults(PackKind kind) {
        m_Kind = kind;
        m_Place = 0;
        m_Results.clear();
        m_Pending.reset();
    }
    // what and owner name the object in a message ("stream ", "S1"): known
    // only once the object ends, as its keys come in any order.
    void EndResults(QLatin1String what, const QString& owner) {
        // Runs once for each component, stream and block, even one without results, in the order
        // they join m_Sim; this keeps the packs in step with the object lists.
        if (!m_Select) {
            Pack().Add(m_Results);
            return;
        }
        Pack().EndObject();
        if (!m_Pending) return;
        std::optional<Failure>& fault = m_Faults[m_Kind];
        if (!fault) {
            const auto kind = static_cast<simreaders::ObjectKind>(m_Kind);
            const QString name =
                m_Select->properties.ExportName(kind, m_Pending->name).value_or(m_Pending->name);
            try {
                // Repeats the conversion that failed in PackSelected, now with a description of
                // the place, such as "stream S1, result T", to get a Failure that names it. Later
                // faults of the same kind are not worked out.
                m_Select->units.ConvertedValue(
                    *m_Pending->conversion, m_Pending->value, m_Pending->unit, m_Select->fileName,
                    [&] { return QStringLiteral("%1, result %2").arg(what + owner, name); });
            } catch (const Failure& failure) {
                fault = failure;
            }
        }
        m_Pending.reset();
    }

    // The result just read, dropped or renamed, then converted, as the
    // reader's pass over a parsed plant gives it.
    void PackSelected() {
        simdata::ResultPack& pack = Pack();
        // Not null: EndArray wants at least two items, and item 0 is accepted only as a string,
        // which sets this pointer.
        Recalled& name = *m_Item[0];
        // Kept by kind, since the selection may drop or rename the same name differently for
        // streams and blocks, and each pack numbers its own texts.
        std::uint32_t& exported = name.index[m_Kind];
        if (exported == kUnknown) {
            const std::optional<QString> as = m_Select->properties.ExportName(
                static_cast<simreaders::ObjectKind>(m_Kind), name.text);
            exported = as ? pack.TextIndex(*as) : kNotExported;
        }
        // Leaves before any conversion, so a dropped result cannot raise a conversion fault.
        if (exported == kNotExported) return;
        // The value is a view, not a copy. The buffers it may point into (digits, text, converted)
        // are declared at this level so that they last until AddResult.
        char16_t digits[simreaders::kNumberTextRoom];
        QString text;
        QStringView value;
        if (m_Value == Value::Number && m_DigitCount >= 0) {
            value = QStringView(m_Digits, m_DigitCount);
        } else if (m_Value == Value::Number) {
            const qsizetype size = simreaders::NumberText(m_Number, digits);
            // A negative size means the buffer was not filled; the overload returning a QString is
            // used instead.
            if (size >= 0) {
                value = QStringView(digits, size);
            } else {
                text = simreaders::NumberText(m_Number);
                value = text;
            }
        } else if (m_Value == Value::Text) {
            value = m_Result.Value;
        }
        std::uint32_t unitIndex = 0;
        QString converted;
        if (Recalled* unit = m_Item[1]) {
            // A null conversion is a valid answer, so a separate flag records that the lookup was
            // done.
            if (!unit->conversionKnown) {
                unit->conversion = m_Select->units.Find(unit->text);
                unit->conversionKnown = true;
            }
            const simreaders::UnitConversion* conversion = unit->conversion;
            std::uint32_t& packed = unit->index[m_Kind];
            // The pack gets the unit the value is converted to; a unit without a conversion goes
            // in as it stands.
            if (packed == kUnknown)
                packed = pack.TextIndex(conversion ? conversion->to : unit->text);
            unitIndex = packed;
            if (conversion) {
                try {
                    converted = m_Select->units.ConvertedValue(*conversion, value, unit->text,
                                                               m_Select->fileName,
                                                               [] { return QString(); });
                    value = converted;
                } catch (const Failure&) {
                    // Named once the object ends and its name is known.
                    if (!m_Pending)
                        m_Pending = Pending{conversion, value.toString(), unit->text, name.text};
                }
            }
        }
        // Stays 0 when the result names no component, as unitIndex does without a unit.
        std::uint32_t component = 0;
        if (Recalled* of = m_Item[2]) {
            std::uint32_t& packed = of->index[m_Kind];
            if (packed == kUnknown) packed = pack.TextIndex(of->text);
            component = packed;
        }
        pack.AddResult(exported, unitIndex, component, value);
    }

    // What the strict reading refuses inside a text: \u0000, and a lone
    // surrogate (which the parser passes on encoded as three bytes from
    // ED A0 to ED BF).
    static bool Clean(const char* text, rapidjson::SizeType size) {
        // Runs on the resolved text, so it is needed even when the file is pure ASCII: an escape
        // can still produce either case.
        if (std::memchr(text, 0, size)) return false;
        for (const char* at = static_cast<const char*>(std::memchr(text, 0xED, size)); at;) {
            const size_t rest = size_t(text + size - at);
            // In UTF-8, 0xED is always a first byte. ED 9E A3 (U+D7A3) passes, while ED A0 80, a
            // surrogate, is refused because its second byte is A0 or more.
            if (rest < 2 || static_cast<unsigned char>(at[1]) >= 0xA0) return false;
            at = static_cast<const char*>(std::memchr(at + 1, 0xED, rest - 1));
        }
        return true;
    }
    static QString Text(const char* text, rapidjson::SizeType size) {
        return QString::fromUtf8(text, qsizetype(size));
    }
    // Fills the target even when it returns false; the caller then ends the parse, so the blank
    // text is not used.
    static bool Required(const char* text, rapidjson::SizeType size, QString& into) {
        into = Text(text, size);
        return !IsBlank(into);
    }
    // The name, unit and component of the result at each place of an
    // object are mostly those of the object before: compared as bytes, they
    // are not decoded, checked and looked up again.
    // When results are selected: by kind of object, the text's index in
    // that kind's pack (for a name, that of its exported name, or
    // kNotExported), and for a unit its conversion.
    struct Recalled {
        bool known = false;
        QByteArray bytes;
        QString text;
        std::uint32_t index[3] = {kUnknown, kUnknown, kUnknown};
        bool conversionKnown = false;
        const simreaders::UnitConversion* conversion = nullptr;
    };
    // Finds the entry for a slot at the current place. If known is false on return, the caller
    // must overwrite the whole entry, as its other members may belong to a different text.
    Recalled& Recall(int slot, const char* text, rapidjson::SizeType size) {
        const size_t place = m_Place;
        if (place >= kRecalledPlaces) {
            // Cleared each time, so the indexes of an earlier result this far down are not taken
            // for this one's.
            m_NotRecalled[slot] = {};  // a place too far down a long list: not kept
            return m_NotRecalled[slot];
        }
        // Three entries to a place: slot 1 (the unit) of place 2 is entry 7. Place 255 is the last
        // one kept.
        Recalled& recalled = m_Recalled[place * 3 + size_t(slot)];
        if (recalled.known && (recalled.bytes.size() != qsizetype(size) ||
                               std::memcmp(recalled.bytes.constData(), text, size) != 0))
            recalled.known = false;
        return recalled;
    }

    // Result names, units and components repeat throughout a file: one
    // string each.
    QString Shared(QString text) {
        const auto found = m_Pool.constFind(text);
        if (found != m_Pool.constEnd()) return *found;
        if (m_Pool.size() < kPoolLimit) m_Pool.insert(text);
        return text;
    }

    const PelloraSchema& m_Schema;
    std::shared_ptr<simdata::Simulation::Packed> m_Packed;
    simdata::Simulation m_Sim;
    // The open objects and arrays, innermost last; empty before the root opens and after it
    // closes.
    std::vector<Level> m_Stack;
    bool m_FormatOk = false, m_VersionOk = false, m_Done = false;

    simdata::Component m_Component;
    simdata::Stream m_Stream;
    simdata::Block m_Block;
    PortConnection m_Port;
    StreamLink m_Link;
    std::vector<SimResult> m_Results;  // of the object being read
    SimResult m_Result;
    Value m_Value = Value::None;
    double m_Number = 0;
    char16_t m_Digits[simreaders::kNumberTextRoom];  // a number's text as it stands, when
    qsizetype m_DigitCount = -1;                     // that is its NumberText

    static constexpr size_t kRecalledPlaces = 256;
    std::vector<Recalled> m_Recalled = std::vector<Recalled>(kRecalledPlaces * 3);
    Recalled m_NotRecalled[3];
    size_t m_Place = 0;        // of the next result in its object
    Recalled* m_Item[3] = {};  // the name, unit and component of the result being read

    const Selection* m_Select;  // null: results packed as the file gives them
    PackKind m_Kind = kComponentPack;
    // The first value of the object being read that its conversion refused.
    struct Pending {
        // The conversion is a pointer from the unit table, but the texts are copies: the value's
        // buffer and the recalled entries are reused before the object ends.
        const simreaders::UnitConversion* conversion;
        QString value, unit, name;
    };
    std::optional<Pending> m_Pending;
    std::optional<Failure> m_Faults[3];  // the first of each kind

    static constexpr qsizetype kPoolLimit = 4096;
    QSet<QString> m_Pool;
};

}  // namespace

namespace {

// ORs the bytes together and tests their top bits once at the end, eight bytes at a time. Of 11
// bytes, 8 go in as one word and 3 singly into the lowest byte, which the mask also covers.
bool IsAscii(const QByteArray& text) {
    const char* at = text.constData();
    const size_t size = size_t(text.size());
    std::uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast pointer, as the text need not be aligned for a
        // 64-bit read.
        std::memcpy(&word, at + i, 8);
        high |= word;
    }
    for (; i < size; ++i) high |= static_cast<unsigned char>(at[i]);
    return (high & 0x8080808080808080ull) == 0;
}

// Runs the parser over the text once. False covers bad syntax and anything the handler refused,
// without telling them apart.
bool Read(const QByteArray& text, Handler& handler) {
    // The parser reads up to a NUL; a NUL byte anywhere is a fault in any case.
    if (text.isEmpty() || std::memchr(text.constData(), 0, size_t(text.size()))) return false;
    rapidjson::Reader reader;
    // Bounded: the text need not end in a NUL (QByteArray::fromRawData).
    rapidjson::MemoryStream stream(text.constData(), size_t(text.size()));
    // ASCII text is valid UTF-8 throughout: its strings are not decoded
    // one character at a time to be checked.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
    // The flags are template arguments, fixed at compile time, hence two calls to Parse instead of
    // one with a variable.
    const bool ok =
        IsAscii(text)
            ? !reader.Parse<kFlags>(stream, handler).IsError()
            : !reader.Parse<kFlags | rapidjson::kParseValidateEncodingFlag>(stream, handler)
                   .IsError();
    return ok && handler.Done();
}

}  // namespace

// Leaves the text unchanged, so on nullopt the caller can read the same bytes again.
std::optional<simdata::Simulation> ReadPelloraStream(const QByteArray& text,
                                                     const PelloraSchema& schema) {
    Handler handler(schema);
    if (!Read(text, handler)) return std::nullopt;
    return handler.Take();
}

std::optional<PelloraSelected> ReadPelloraSelected(const QByteArray& text,
                                                   const PelloraSchema& schema,
                                                   const simreaders::PropertySelection& properties,
                                                   const simreaders::UnitTable& units,
                                                   const QString& fileName) {
    // Holds references to the arguments, and the handler holds a pointer to it; it is declared
    // first so that it outlives the handler.
    const Selection selection{properties, units, fileName};
    Handler handler(schema, &selection);
    if (!Read(text, handler)) return std::nullopt;
    // A value that could not be converted does not give nullopt: the reading is returned with
    // conversionFault set, and the caller has to look at it.
    return handler.TakeSelected();
}

}  // namespace pellora
