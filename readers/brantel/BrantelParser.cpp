#include "BrantelParser.h"

#include "BrantelSchemaWalker.h"

#include "common/InputFailure.h"
#include "common/NumberText.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace brantel {

namespace {

using simreaders::SourcePart;
using Rule = BrantelSchema::Element;

// Whether the UTF-8 name is the literal; stops at the first difference,
// inlined where strcmp is a call.
template <size_t N>
bool Is(const char* name, const char (&literal)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (name[i] != literal[i]) return false;
    return true;
}

// The results of a run's objects as its handler keeps them for the file's
// pack (simdata::ResultPack): each text once (told by where its characters
// lie), the values in one block.
struct RunResults {
    static constexpr std::uint32_t kNull = 0xFFFFFFFFu;
    struct Item {
        std::uint32_t name, unit, component;
        std::uint32_t size;  // kNull: a null value
        std::uint32_t at;    // in values
    };
    std::vector<QString> texts{QString()};  // 0: the null text
    std::vector<Item> items;
    std::vector<char16_t> values = std::vector<char16_t>(1);  // never without a place to point
    std::vector<std::uint32_t> ends;                          // of each object's items

    void Add(const std::vector<SimResult>& results) {
        for (const SimResult& r : results) {
            Item item{Text(r.Name), Text(r.Unit), Text(r.ComponentID), kNull, 0};
            if (!r.Value.isNull()) {
                if (size_t(r.Value.size()) >= size_t(kNull) - values.size())
                    throw Failure(QStringLiteral("A result value of the results file is too long"));
                item.size = std::uint32_t(r.Value.size());
                item.at = std::uint32_t(values.size());
                const auto* text = reinterpret_cast<const char16_t*>(r.Value.constData());
                values.insert(values.end(), text, text + item.size);
            }
            items.push_back(item);
        }
        ends.push_back(std::uint32_t(items.size()));
    }

    void AddTo(simdata::ResultPack& pack) const {
        std::vector<std::uint32_t> index(texts.size());
        for (size_t i = 1; i < texts.size(); ++i) index[i] = pack.TextIndex(texts[i]);
        size_t i = 0;
        for (const std::uint32_t end : ends) {
            for (; i < end; ++i) {
                const Item& item = items[i];
                pack.AddResult(index[item.name], index[item.unit], index[item.component],
                               item.size == kNull
                                   ? QStringView()
                                   : QStringView(values.data() + item.at, qsizetype(item.size)));
            }
            pack.EndObject();
        }
    }

private:
    // The texts met last, by where their characters lie: the same place and
    // size are the same text, as texts holds every text met.
    struct Recent {
        const QChar* data = nullptr;
        qsizetype size = 0;
        std::uint32_t index = 0;
    };
    std::vector<Recent> m_Recent = std::vector<Recent>(256);

    std::uint32_t Text(const QString& text) {
        if (text.isNull()) return 0;
        Recent& recent = m_Recent[(quintptr(text.constData()) >> 4) % m_Recent.size()];
        if (recent.data == text.constData() && recent.size == text.size()) return recent.index;
        recent = {text.constData(), text.size(), std::uint32_t(texts.size())};
        texts.push_back(text);
        return recent.index;
    }
};

using KindResults = std::array<RunResults, 3>;  // by simreaders::ObjectKind

// Packs the results handed over, in their order, on a thread of its own,
// so that the walk of the file only takes in the runs' objects.
class Packer {
public:
    explicit Packer(simdata::Simulation::Packed& into)
        : m_Into(into), m_Thread([this] { Work(); }) {}
    ~Packer() { Wait(); }
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    void Add(KindResults results) {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Queue.push_back(std::move(results));
        }
        m_Changed.notify_one();
    }
    // Once all is packed: what packing raised, if anything.
    std::exception_ptr Wait() {
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            m_Done = true;
        }
        m_Changed.notify_one();
        if (m_Thread.joinable()) m_Thread.join();
        return m_Failure;
    }

private:
    void Work() {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Changed.wait(lock, [this] { return m_Done || !m_Queue.empty(); });
            if (m_Queue.empty()) return;
            KindResults results = std::move(m_Queue.front());
            m_Queue.pop_front();
            lock.unlock();
            if (m_Failure) continue;
            try {
                results[0].AddTo(m_Into.components);
                results[1].AddTo(m_Into.streams);
                results[2].AddTo(m_Into.blocks);
            } catch (...) {
                m_Failure = std::current_exception();
            }
        }
    }

    simdata::Simulation::Packed& m_Into;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<KindResults> m_Queue;
    bool m_Done = false;
    std::exception_ptr m_Failure;  // the first
    std::thread m_Thread;          // last: it starts with the rest in place
};

// What a run's handler made of its run, for the file's handler to take in.
struct RunPart : SchemaWalker::Handler::Gathered {
    ParsedCase part;
    KindResults results;  // when results are packed
    std::optional<Failure> faults[3];
    // The first symbols and lines, on the sheet open where the run stands.
    size_t leadingSymbols = 0, leadingLines = 0;
};

struct PoolSlot {
    bool used = false;
    bool packed = false;  // hash holds the text itself
    std::uint64_t hash = 0;
    QByteArray key;
    QString value;
};

// Builds the simulation from the elements the schema walker accepts: every
// attribute read here is present when required and of its declared type.
// Elements a (newer) schema allows but this builder does not know are
// passed over.
class CaseBuilder : public SchemaWalker::Handler {
public:
    CaseBuilder(const BrantelSchema& schema, const BrantelModels& models, SchemaWalker& walker,
                bool pack, const ResultSelection* selection = nullptr, QString file = QString())
        : m_Models(models),
          m_Walker(walker),
          m_Packed(pack || selection ? std::make_shared<simdata::Simulation::Packed>() : nullptr),
          m_Selection(selection),
          m_File(std::move(file)),
          m_PackResults(pack || selection) {
        auto find = [&schema](const char* path) {
            return schema.Find(QStringLiteral("BrantelCase/") + QLatin1String(path));
        };
        m_Run = find("Run");
        m_Description = find("Run/Description");
        m_Component = find("Components/Component");
        m_ComponentResult = find("Components/Component/Result");
        m_Sheet = find("Sheets/Sheet");
        m_Symbol = find("Sheets/Sheet/Symbol");
        m_Line = find("Sheets/Sheet/Line");
        m_Point = find("Sheets/Sheet/Line/Point");
        m_Stream = find("Streams/Stream");
        m_StreamResult = find("Streams/Stream/Result");
        m_Block = find("Blocks/Block");
        m_BlockResult = find("Blocks/Block/Result");
        m_Error = find("Blocks/Block/Error");
        m_Port = find("Blocks/Block/Port");
        m_Link = find("Links/Link");
    }

    // The handler of a run on another thread, with walker's places.
    CaseBuilder(const CaseBuilder& file, SchemaWalker& walker)
        : m_Models(file.m_Models),
          m_Walker(walker),
          m_Run(file.m_Run),
          m_Description(file.m_Description),
          m_Component(file.m_Component),
          m_ComponentResult(file.m_ComponentResult),
          m_Sheet(file.m_Sheet),
          m_Symbol(file.m_Symbol),
          m_Line(file.m_Line),
          m_Point(file.m_Point),
          m_Stream(file.m_Stream),
          m_StreamResult(file.m_StreamResult),
          m_Block(file.m_Block),
          m_BlockResult(file.m_BlockResult),
          m_Error(file.m_Error),
          m_Port(file.m_Port),
          m_Link(file.m_Link),
          m_Selection(file.m_Selection),
          m_File(file.m_File),
          m_PackResults(file.m_PackResults),
          m_InRun(true) {
        m_Case.simulation.sheets.clear();
    }

    std::unique_ptr<Handler> ForRun(SchemaWalker& walker) const override {
        return std::make_unique<CaseBuilder>(*this, walker);
    }

    std::unique_ptr<Gathered> TakeGathered() override {
        auto run = std::make_unique<RunPart>();
        run->part = std::move(m_Case);
        m_Case = ParsedCase();
        m_Case.simulation.sheets.clear();
        run->results = std::exchange(m_RunResults, KindResults());
        for (size_t k = 0; k < 3; ++k) run->faults[k] = std::exchange(m_Faults[k], std::nullopt);
        run->leadingSymbols = std::exchange(m_LeadingSymbols, 0);
        run->leadingLines = std::exchange(m_LeadingLines, 0);
        m_SheetsGiven = false;
        m_CurrentSheet.clear();
        m_Results = nullptr;
        m_Scratch.clear();
        m_Text.clear();
        return run;
    }

    void TakeRun(Gathered& gathered, const PlaceFix& fix) override {
        auto& run = static_cast<RunPart&>(gathered);
        simdata::Simulation& sim = m_Case.simulation;
        simdata::Simulation& part = run.part.simulation;
        for (size_t i = 0; i < run.leadingSymbols; ++i) part.symbols[i].sheet = m_CurrentSheet;
        for (size_t i = 0; i < run.leadingLines; ++i) part.lines[i].sheet = m_CurrentSheet;
        if (!part.sheets.isEmpty()) {
            if (!m_SheetsGiven) sim.sheets.clear();
            m_SheetsGiven = true;
            sim.sheets += part.sheets;
            m_CurrentSheet = part.sheets.back();
        }
        for (const simdata::Stream& stream : part.streams)
            m_StreamNames.insert(stream.id, stream.name);
        for (const simdata::Block& block : part.blocks)
            if (!m_BlockNames.contains(block.id)) m_BlockNames.insert(block.id, block.name);
        const auto append = [](auto& into, auto& from) {
            into.insert(into.end(), std::make_move_iterator(from.begin()),
                        std::make_move_iterator(from.end()));
        };
        append(sim.components, part.components);
        append(sim.streams, part.streams);
        append(sim.blocks, part.blocks);
        append(sim.links, part.links);
        append(sim.symbols, part.symbols);
        append(sim.lines, part.lines);
        const auto places = [&fix, &append](std::vector<Place>& into, std::vector<Place>& from) {
            for (Place& place : from) fix(place);
            append(into, from);
        };
        places(m_Case.sheets, run.part.sheets);
        places(m_Case.components, run.part.components);
        places(m_Case.streams, run.part.streams);
        places(m_Case.blocks, run.part.blocks);
        places(m_Case.links, run.part.links);
        places(m_Case.symbols, run.part.symbols);
        places(m_Case.lines, run.part.lines);
        for (std::vector<Place>& ports : run.part.ports)
            for (Place& place : ports) fix(place);
        append(m_Case.ports, run.part.ports);
        for (size_t k = 0; k < 3; ++k)
            if (!m_Faults[k] && run.faults[k]) m_Faults[k] = std::move(run.faults[k]);
        if (!m_Packed) return;
        // A file of one run is packed here, as it pays for no thread.
        if (!m_Packer && ++m_RunsTaken > 1) {
            try {
                m_Packer = std::make_unique<Packer>(*m_Packed);
            } catch (const std::system_error&) {
                // No thread to be had: packed here.
            }
        }
        if (!m_Packer) {
            for (size_t k = 0; k < 3; ++k) run.results[k].AddTo(Pack(simreaders::ObjectKind(k)));
            return;
        }
        // The file's own objects since the last run first.
        if (std::any_of(m_RunResults.begin(), m_RunResults.end(),
                        [](const RunResults& r) { return !r.ends.empty(); }))
            m_Packer->Add(std::exchange(m_RunResults, KindResults()));
        m_Packer->Add(std::move(run.results));
    }

    void TakenAll() override {
        if (!m_Packer) return;
        m_Packer->Add(std::exchange(m_RunResults, KindResults()));
        const std::exception_ptr failure = m_Packer->Wait();
        m_Packer.reset();
        if (failure) std::rethrow_exception(failure);
    }

    void Start(const Rule& rule, const XmlAttributes& a) override {
        const Rule* r = &rule;
        if (r == m_ComponentResult || r == m_StreamResult || r == m_BlockResult)
            AddResult(a);
        else if (r == m_Point)
            AddPoint(a);
        else if (r == m_Port)
            AddPort(a);
        else if (r == m_Stream)
            AddStream(a);
        else if (r == m_Block)
            AddBlock(a);
        else if (r == m_Component)
            AddComponent(a);
        else if (r == m_Symbol)
            AddSymbol(a);
        else if (r == m_Line)
            AddLine(a);
        else if (r == m_Link)
            AddLink(a);
        else if (r == m_Sheet)
            AddSheet(a);
        else if (r == m_Run)
            ReadRun(a);
        else if (r == m_Description)
            StartText(nullptr);
        else if (r == m_Error)
            StartText(&m_Case.simulation.blocks);
    }

    void Text(QStringView text) override { m_Text += text; }

    void End(const Rule& rule) override {
        const Rule* r = &rule;
        using simreaders::ObjectKind;
        if (r == m_Stream) {
            const simdata::Stream& stream = m_Case.simulation.streams.back();
            if (m_Selection) Select(ObjectKind::Stream, QLatin1String("stream "), stream.id);
            Flush(m_Case.simulation.streams.back().results, ObjectKind::Stream);
        } else if (r == m_Block) {
            const simdata::Block& block = m_Case.simulation.blocks.back();
            if (m_Selection) Select(ObjectKind::Block, QLatin1String("block "), block.id);
            Flush(m_Case.simulation.blocks.back().results, ObjectKind::Block);
        } else if (r == m_Component) {
            const simdata::Component& component = m_Case.simulation.components.back();
            if (m_Selection)
                Select(ObjectKind::Component, QLatin1String("component "), component.name);
            Flush(m_Case.simulation.components.back().results, ObjectKind::Component);
        } else if (r == m_Description) {
            m_Case.simulation.runDescription = m_Text.trimmed();
        } else if (&rule == m_Error) {
            const QString text = m_Text.trimmed();
            if (text.isEmpty())
                throw m_Walker.Fail(QStringLiteral("expected the text of the error"));
            m_Case.simulation.blocks.back().errors << text;
        }
    }

    ParsedCase Finish() {
        // Graphics may come before the objects they draw: names last.
        for (auto& symbol : m_Case.simulation.symbols)
            symbol.graphic.Name = m_BlockNames.value(symbol.objectId, symbol.objectId);
        for (auto& line : m_Case.simulation.lines)
            line.graphic.Name = m_StreamNames.value(line.objectId, line.objectId);
        if (m_Selection) {
            // The reader lets go of the room no result took.
            m_Case.selected = std::move(*m_Packed);
            m_Packed.reset();
            for (std::optional<Failure>& fault : m_Faults)
                if (fault && !m_Case.conversionFault) m_Case.conversionFault = std::move(fault);
        } else if (m_Packed) {
            for (simdata::ResultPack* p :
                 {&m_Packed->components, &m_Packed->streams, &m_Packed->blocks})
                p->Shrink();
            m_Case.simulation.packed = std::move(m_Packed);
        }
        return std::move(m_Case);
    }

private:
    // Most texts of a file are ASCII, which Latin-1 reads as UTF-8 does,
    // in a simpler step.
    static QString Decoded(const char* text) {
        const char* end = text;
        std::uint8_t all = 0;
        for (; *end; ++end) all |= std::uint8_t(*end);
        return all < 0x80 ? QString::fromLatin1(text, end - text)
                          : QString::fromUtf8(text, end - text);
    }

    static QString Text(const XmlAttributes& a, const char* name,
                        const QString& fallback = QString()) {
        const char* value = a.Value(name);
        return value ? Decoded(value) : fallback;
    }

    static double Number(const XmlAttributes& a, const char* name, double fallback) {
        const char* value = a.Value(name);
        if (!value) return fallback;
        if (IsSurelyFinite(value)) return SurelyFiniteValue(value);
        return simreaders::ParseNumber(std::string_view(value)).value_or(fallback);
    }

    // Graphics are single precision: a coordinate beyond it is refused
    // rather than turned into infinity.
    float Single(const XmlAttributes& a, const char* name, float fallback) const {
        const double value = Number(a, name, fallback);
        if (std::abs(value) > double(std::numeric_limits<float>::max()))
            throw m_Walker.Fail(QStringLiteral("attribute %1 is %2; expected a number within "
                                               "single precision")
                                    .arg(QLatin1String(name), simreaders::Quoted(Text(a, name))));
        return static_cast<float>(value);
    }

    // Result names, units and components repeat throughout a file: one
    // string each, shared by every result that names it. Looked up several
    // times per result, so in a table of our own. A text of up to eight
    // bytes (most are) is its own hash, its bytes packed into one word, and
    // is told by that word alone; a longer one is hashed (FNV-1a) and
    // compared on a matching hash.
    QString Shared(const char* text) {
        std::uint64_t hash = 0;
        size_t size = 0;
        for (; size < 8 && text[size]; ++size)
            hash |= std::uint64_t(std::uint8_t(text[size])) << (8 * size);
        const bool packed = text[size] == 0;
        if (!packed) {
            hash = 14695981039346656037ull;
            for (size = 0; text[size]; ++size)
                hash = (hash ^ std::uint8_t(text[size])) * 1099511628211ull;
        }
        const size_t mask = m_Pool.size() - 1;
        for (size_t i = PoolIndex(hash);; i = (i + 1) & mask) {
            PoolSlot& slot = m_Pool[i];
            if (!slot.used) break;
            if (slot.hash == hash && slot.packed == packed &&
                (packed || (size_t(slot.key.size()) == size &&
                            std::memcmp(slot.key.constData(), text, size) == 0)))
                return slot.value;
        }
        QString decoded = QString::fromUtf8(text, qsizetype(size));
        if (m_PoolCount < kPoolLimit) {
            if (2 * (m_PoolCount + 1) > m_Pool.size()) GrowPool();
            PoolSlot& slot = FreeSlot(hash);
            slot = {true, packed, hash, QByteArray(text, qsizetype(size)), decoded};
            ++m_PoolCount;
        }
        return decoded;
    }

    // Packed texts differ mostly in their low bytes: mixed so that the
    // index depends on all of them.
    size_t PoolIndex(std::uint64_t hash) const {
        return size_t((hash * 0x9e3779b97f4a7c15ull) >> 32) & (m_Pool.size() - 1);
    }

    PoolSlot& FreeSlot(std::uint64_t hash) {
        const size_t mask = m_Pool.size() - 1;
        size_t i = PoolIndex(hash);
        while (m_Pool[i].used) i = (i + 1) & mask;
        return m_Pool[i];
    }

    void GrowPool() {
        std::vector<PoolSlot> old(m_Pool.size() * 2);
        old.swap(m_Pool);
        for (PoolSlot& slot : old)
            if (slot.used) FreeSlot(slot.hash) = std::move(slot);
    }

    // A result's value, trimmed. Most are short ASCII numbers with nothing
    // to trim, made here in one step; when results are packed, in a buffer
    // kept for the result's place in its object (the pack copies the text
    // and the scratch lets go of it, so the next object writes there again
    // without allocating).
    QString ValueText(const char* value, size_t index) {
        const char* end = value;
        bool ascii = true;
        for (; *end; ++end) ascii &= std::uint8_t(*end) < 0x80;
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        if (!ascii || end == value || blank(*value) || blank(end[-1]))
            return QString::fromUtf8(value, end - value).trimmed();
        if (!m_PackResults) return QString::fromLatin1(value, end - value);
        if (index >= m_ValueBuffers.size()) m_ValueBuffers.resize(index + 1);
        QString& buffer = m_ValueBuffers[index];
        buffer.resize(end - value);
        char16_t* to = reinterpret_cast<char16_t*>(buffer.data());
        for (const char* c = value; c != end; ++c) *to++ = char16_t(std::uint8_t(*c));
        return buffer;
    }

    Place Here() const { return m_Walker.Here(); }

    // The object's results as the reader answers them, as its own pass over
    // the plant makes them: selected and renamed, then converted. A value
    // the units cannot convert is kept to be raised once the plant passes
    // its checks, the first of each kind.
    void Select(simreaders::ObjectKind kind, QLatin1String what, const QString& owner) {
        m_Selection->properties.Apply(kind, m_Scratch);
        try {
            m_Selection->units.Apply(m_Scratch, what, owner, m_File);
        } catch (const Failure& failure) {
            std::optional<Failure>& first = m_Faults[size_t(kind)];
            if (!first) first = failure;
        }
    }

    // An object's results gather in one reused vector and, at its end, are
    // packed (as lists of results a plant takes several times its file) or
    // move to the object in a vector of their exact size.
    void Flush(std::vector<SimResult>& results, simreaders::ObjectKind kind) {
        if (m_PackResults) {
            if (m_Packed && !m_Packer)
                Pack(kind).Add(m_Scratch);
            else
                m_RunResults[size_t(kind)].Add(m_Scratch);
            m_Scratch.clear();
            m_Results = nullptr;
            return;
        }
        results.reserve(m_Scratch.size());
        std::move(m_Scratch.begin(), m_Scratch.end(), std::back_inserter(results));
        m_Scratch.clear();
        m_Results = nullptr;
    }

    simdata::ResultPack& Pack(simreaders::ObjectKind kind) {
        switch (kind) {
            case simreaders::ObjectKind::Component:
                return m_Packed->components;
            case simreaders::ObjectKind::Stream:
                return m_Packed->streams;
            case simreaders::ObjectKind::Block:
                break;
        }
        return m_Packed->blocks;
    }

    // A run's handler gives up where the element it adds to is not in the
    // run, or the element is the file's own.
    void InThisRun(bool given) const {
        if (m_InRun && !given) throw RunNeedsTheFile();
    }

    // The text of a description (of the file) or of a block's error.
    void StartText(const std::vector<simdata::Block>* blocks) {
        InThisRun(blocks && !blocks->empty());
        m_Text.clear();
    }

    void ReadRun(const XmlAttributes& a) {
        InThisRun(false);
        simdata::Simulation& sim = m_Case.simulation;
        sim.runName = Text(a, "name");
        sim.runDate = Text(a, "date");
        sim.diagramValue = Number(a, "diagramValue", 0);
    }

    void AddResult(const XmlAttributes& a) {
        if (!m_Results) return InThisRun(false);
        // Most of a file: one pass over the attributes (XML allows no
        // attribute twice).
        SimResult& result = m_Results->emplace_back();
        a.ForEach([&](const char* name, const char* value) {
            // By the first letter, then the rest.
            switch (name[0]) {
                case 'n':
                    if (Is(name + 1, "ame")) result.Name = Shared(value);
                    break;
                case 'v':
                    if (Is(name + 1, "alue"))
                        result.Value = ValueText(value, m_Results->size() - 1);
                    break;
                case 'u':
                    if (Is(name + 1, "nit")) result.Unit = Shared(value);
                    break;
                case 'c':
                    if (Is(name + 1, "omponent")) result.ComponentID = Shared(value);
                    break;
                default:
                    break;
            }
        });
    }

    void AddComponent(const XmlAttributes& a) {
        m_Case.simulation.components.push_back({Text(a, "name"), {}});
        m_Case.components.push_back(Here());
        m_Results = &m_Scratch;
    }

    void AddStream(const XmlAttributes& a) {
        simdata::Stream stream;
        stream.id = Text(a, "id");
        stream.name = Text(a, "name", stream.id);
        stream.sheet = Text(a, "sheet", QStringLiteral("Main"));
        if (!m_InRun) m_StreamNames.insert(stream.id, stream.name);
        m_Case.simulation.streams.push_back(std::move(stream));
        m_Case.streams.push_back(Here());
        m_Results = &m_Scratch;
    }

    void AddBlock(const XmlAttributes& a) {
        simdata::Block block;
        block.id = Text(a, "id");
        block.subId = Text(a, "subId", QStringLiteral("1"));
        const QString model = Text(a, "model");
        const std::optional<QString> type = m_Models.BlockType(model);
        if (!type)
            throw m_Walker.Fail(
                QStringLiteral("block model %1 is not one of the models listed in %2")
                    .arg(simreaders::Quoted(model), m_Models.File()));
        block.type = *type;
        block.name = Text(a, "name", block.id);
        block.sheet = Text(a, "sheet", QStringLiteral("Main"));
        if (!m_InRun && !m_BlockNames.contains(block.id)) m_BlockNames.insert(block.id, block.name);
        m_Case.simulation.blocks.push_back(std::move(block));
        m_Case.blocks.push_back(Here());
        m_Case.ports.emplace_back();
        m_Results = &m_Scratch;
    }

    void AddPort(const XmlAttributes& a) {
        InThisRun(!m_Case.simulation.blocks.empty());
        m_Case.simulation.blocks.back().ports.push_back(
            {Text(a, "stream"), qstrcmp(a.Value("direction"), "in") == 0, Text(a, "name")});
        m_Case.ports.back().push_back(Here());
    }

    void AddLink(const XmlAttributes& a) {
        m_Case.simulation.links.push_back({Text(a, "first"), Text(a, "second"), Text(a, "kind")});
        m_Case.links.push_back(Here());
    }

    void AddSheet(const XmlAttributes& a) {
        // A file with sheets lists every sheet, "Main" included.
        if (!m_SheetsGiven) m_Case.simulation.sheets.clear();
        m_SheetsGiven = true;
        m_CurrentSheet = Text(a, "name");
        m_Case.simulation.sheets << m_CurrentSheet;
        m_Case.sheets.push_back(Here());
    }

    void AddSymbol(const XmlAttributes& a) {
        simdata::SymbolPlacement symbol;
        symbol.objectId = Text(a, "block");
        symbol.sheet = m_CurrentSheet;
        if (m_InRun && !m_SheetsGiven) ++m_LeadingSymbols;
        BlockGraphic& g = symbol.graphic;
        g.Symbol = Text(a, "symbol");
        g.X = Single(a, "x", 0);
        g.Y = Single(a, "y", 0);
        g.Scale = Single(a, "scale", 1);
        g.Rotate = Single(a, "rotate", 0);
        g.Flags = QByteArray(a.Value("flags")).trimmed().toInt();
        g.LabelX = Single(a, "labelX", g.X);
        g.LabelY = Single(a, "labelY", g.Y);
        m_Case.simulation.symbols.push_back(std::move(symbol));
        m_Case.symbols.push_back(Here());
    }

    void AddLine(const XmlAttributes& a) {
        simdata::LinePlacement line;
        line.objectId = Text(a, "stream");
        line.sheet = m_CurrentSheet;
        if (m_InRun && !m_SheetsGiven) ++m_LeadingLines;
        line.graphic.LabelX = Single(a, "labelX", 0);
        line.graphic.LabelY = Single(a, "labelY", 0);
        m_Case.simulation.lines.push_back(std::move(line));
        m_Case.lines.push_back(Here());
    }

    void AddPoint(const XmlAttributes& a) {
        const bool hasX = a.Has("x");
        const bool hasY = a.Has("y");
        if (hasX != hasY)
            throw m_Walker.Fail(
                QStringLiteral("expected both x and y on <Point>, or neither for "
                               "a point the line does not give"));
        InThisRun(!m_Case.simulation.lines.empty());
        auto& points = m_Case.simulation.lines.back().graphic.Points;
        if (hasX)
            points.emplace_back(GraphicPoint{Single(a, "x", 0), Single(a, "y", 0)});
        else
            points.emplace_back(std::nullopt);
    }

    const BrantelModels& m_Models;
    SchemaWalker& m_Walker;
    const Rule *m_Run, *m_Description, *m_Component, *m_ComponentResult, *m_Sheet, *m_Symbol,
        *m_Line, *m_Point, *m_Stream, *m_StreamResult, *m_Block, *m_BlockResult, *m_Error, *m_Port,
        *m_Link;
    std::shared_ptr<simdata::Simulation::Packed> m_Packed;  // null: results stay in objects
    const ResultSelection* m_Selection;                     // null: results as the file gives them
    QString m_File;
    bool m_PackResults;  // in the file's pack, or a run's results for it
    bool m_InRun = false;
    KindResults m_RunResults;          // of a run, or of the file's objects while m_Packer packs
    std::unique_ptr<Packer> m_Packer;  // from the second run taken in, when results are packed
    size_t m_RunsTaken = 0;
    size_t m_LeadingSymbols = 0, m_LeadingLines = 0;  // of a run, before its first sheet
    std::optional<Failure> m_Faults[3];               // by simreaders::ObjectKind
    ParsedCase m_Case;
    std::vector<SimResult>* m_Results = nullptr;  // while a component, stream or block is open
    std::vector<SimResult> m_Scratch;
    std::vector<QString> m_ValueBuffers;  // by place in the object, while packing
    QString m_Text, m_CurrentSheet;
    bool m_SheetsGiven = false;
    QHash<QString, QString> m_StreamNames, m_BlockNames;  // id -> name
    static constexpr size_t kPoolLimit = 4096;
    std::vector<PoolSlot> m_Pool = std::vector<PoolSlot>(64);  // a power of two, under half full
    size_t m_PoolCount = 0;
};

QString Describe(const Place& place) {
    return QStringLiteral("%1, %2").arg(simreaders::LineWhere(place.line), place.Path());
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

ParsedCase ParseBrantelCaseWithExpat(const QByteArray& data, const QString& file,
                                     const BrantelSchema& schema, const BrantelModels& models,
                                     bool packResults) {
    SchemaWalker walker(schema, file);
    CaseBuilder builder(schema, models, walker, packResults);
    walker.Walk(data, builder);
    ParsedCase parsed = builder.Finish();
    parsed.schema = schema;
    return parsed;
}

std::optional<ParsedCase> ParseGoodBrantelCaseInPlace(QByteArray& data, const QString& file,
                                                      const BrantelSchema& schema,
                                                      const BrantelModels& models, bool packResults,
                                                      size_t runSize,
                                                      const ResultSelection* selection,
                                                      unsigned workers, unsigned scanChunks) {
    std::optional<ParsedCase> parsed;
    {
        SchemaWalker walker(schema, file);
        walker.SetRunSize(runSize);
        walker.SetWorkers(workers);
        walker.SetScanChunks(scanChunks);
        CaseBuilder builder(schema, models, walker, packResults, selection, file);
        if (!walker.WalkInPlace(data, builder)) return std::nullopt;
        parsed = builder.Finish();
    }
    parsed->schema = schema;
    return parsed;
}

ParsedCase ParseBrantelCase(const QByteArray& data, const QString& file,
                            const BrantelSchema& schema, const BrantelModels& models) {
    QByteArray text = data;  // the fast pass writes into its own copy
    if (auto parsed = ParseGoodBrantelCaseInPlace(text, file, schema, models))
        return std::move(*parsed);
    return ParseBrantelCaseWithExpat(data, file, schema, models);
}

}  // namespace brantel
