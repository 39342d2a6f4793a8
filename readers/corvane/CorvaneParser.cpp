#include "CorvaneParser.h"

#include "CorvaneLines.h"
#include "CorvanePieceResults.h"
#include "InputFailure.h"
#include "NumberText.h"
#include "PropertySelection.h"
#include "UnitTable.h"
#include "external/Failure.h"

#include <QHash>
#include <QSet>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_set>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
constexpr int kMaxObjects = 1000000;

struct PendingPort {
    int line;
    QString block;
    QString stream;
};

struct PendingLink {
    int line;
    StreamLink link;
};

struct PendingComponentRef {
    int line;
    QString component;
};

// A C-locale number: what simreaders::ParseNumber accepts, checked without
// a QLocale round trip (most lines of a file carry one).
bool IsNumber(QStringView text) {
    if (simreaders::IsSurelyFinite(text)) return true;
    char buffer[64];
    const qsizetype n = text.size();
    if (n == 0 || n >= qsizetype(sizeof buffer)) return simreaders::ParseNumber(text).has_value();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) return false;
        buffer[i] = char(c);
    }
    const char* first = buffer;
    const char* last = buffer + n;
    if (*first == '+') ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    return error == std::errc() && end == last && std::isfinite(value);
}

// Result names, units and component ids repeat on almost every line: each
// is kept once, with what its first use found out about it (its index in
// each pack, its exported name, its conversion), so a later use costs one
// look-up.
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
constexpr std::uint32_t kNotExported = 0xFFFFFFFEu;

struct Token {
    explicit Token(QStringView view) : text(view.toString()) {}
    QString text;
    // Per pack (components, streams, blocks): the text's index there, and as
    // a result name, its exported name's index or kNotExported.
    mutable std::uint32_t index[3] = {kUnknown, kUnknown, kUnknown};
    mutable std::uint32_t exported[3] = {kUnknown, kUnknown, kUnknown};
    // As a unit: its conversion, and the index of the unit it converts to.
    mutable bool conversionKnown = false;
    mutable const simreaders::UnitConversion* conversion = nullptr;
    mutable std::uint32_t convertedUnit[3] = {kUnknown, kUnknown, kUnknown};
    // As a component id: given by a [COMPONENT] section already, or (in a
    // piece of the file) named in a result while it was not.
    mutable bool declared = false;
    mutable bool awaited = false;
};

// Open addressing, each slot with its token's hash: a look-up of a name
// that is there costs a hash of a few words and one comparison.
class TokenTable {
public:
    const Token& Get(QStringView text) {
        if (2 * (m_Tokens.size() + 1) > m_Slots.size()) Grow();
        const size_t hash = Hash(text);
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot& slot = m_Slots[i];
            if (!slot.token) {
                slot = {hash, &m_Tokens.emplace_back(text)};
                return *slot.token;
            }
            if (slot.hash == hash && Same(slot.token->text, text)) return *slot.token;
        }
    }

private:
    struct Slot {
        size_t hash = 0;
        const Token* token = nullptr;
    };

    static bool Same(QStringView a, QStringView b) {
        return a.size() == b.size() &&
               std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
    }

    // Four UTF-16 units a step, from the run's seed, so that a file cannot
    // aim at one slot.
    size_t Hash(QStringView text) const {
        const char* at = reinterpret_cast<const char*>(text.data());
        size_t left = size_t(text.size()) * sizeof(QChar);
        std::uint64_t hash = m_Seed ^ left;
        constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
        for (; left >= 8; left -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        }
        if (left > 0) {
            std::uint64_t word = 0;
            std::memcpy(&word, at, left);
            hash = (hash ^ word) * kMultiplier;
        }
        hash ^= hash >> 32;
        return size_t(hash * kMultiplier >> 16);
    }

    void Grow() {
        std::vector<Slot> grown(std::max<size_t>(64, 2 * m_Slots.size()));
        const size_t mask = grown.size() - 1;
        for (const Slot& slot : m_Slots) {
            if (!slot.token) continue;
            size_t i = slot.hash & mask;
            while (grown[i].token) i = (i + 1) & mask;
            grown[i] = slot;
        }
        m_Slots = std::move(grown);
    }

    std::deque<Token> m_Tokens;  // where they stay while the table grows
    std::vector<Slot> m_Slots;
    std::uint64_t m_Seed = QHashSeed::globalSeed() * 0xD6E8FEB86659FD93u + 0x8BB84B93962EACC9u;
};

// One result line as views into it; component and unit are empty when the
// line gives none.
struct ResultText {
    QStringView name, component, value, unit;
};

enum class Section { None, Run, Sheets, Component, Stream, Block, Links, End };

// Where the parsed results go: into each object's vector, packed as the
// file gives them, or packed as the reader answers them (selected and
// converted as the settings say).
enum class Keep { InObjects, Packed, Selected };

// A piece of a file read on its own: the bytes from begin to end, which
// start at a section header unless the piece is the file's first.
struct Piece {
    qsizetype begin, end;
    bool first, last;
};

using FilePacks = simdata::Simulation::Packed;
// Where a worker packs the results of its piece, until they are appended
// to the file's packs.
struct PiecePacks {
    CorvanePieceResults components, streams, blocks;
};

template <class Packs = FilePacks>
class CorvaneParser {
public:
    CorvaneParser(const QByteArray& bytes, const QString& fileName, CorvaneFileKind kind,
                  const CorvaneModels& models, const CorvaneSchema& schema, Keep keep,
                  const simreaders::PropertySelection* properties = nullptr,
                  const simreaders::UnitTable* units = nullptr)
        : m_Lines(bytes, fileName),
          m_File(fileName),
          m_Kind(kind),
          m_Models(models),
          m_Schema(schema),
          m_Packed(keep == Keep::InObjects ? nullptr : std::make_shared<Packs>()),
          m_Select(keep == Keep::Selected),
          m_Properties(properties),
          m_Units(units) {}

    // For a piece of the file, its results selected and converted as the
    // reader answers them.
    CorvaneParser(const QByteArray& bytes, const QString& fileName, CorvaneFileKind kind,
                  const CorvaneModels& models, const CorvaneSchema& schema,
                  const simreaders::PropertySelection& properties,
                  const simreaders::UnitTable& units, const Piece& piece)
        : m_Lines(bytes, fileName, piece.begin, piece.end),
          m_File(fileName),
          m_Kind(kind),
          m_Models(models),
          m_Schema(schema),
          m_Packed(std::make_shared<Packs>()),
          m_Select(true),
          m_Properties(&properties),
          m_Units(&units),
          m_Piece(piece),
          m_SawRun(!piece.first) {}

    simdata::Simulation Run(CorvaneLocations* locations) {
        ReadHeader();
        ReadSections();
        if (m_Section != Section::End)
            Fail(QStringLiteral("expected [END], the file ends early (truncated?)"));
        CheckReferences();
        if (locations) *locations = std::move(m_Where);
        if constexpr (std::is_same_v<Packs, FilePacks>)
            if (!m_Select) m_Sim.packed = std::move(m_Packed);
        return std::move(m_Sim);
    }

    // Reads a piece of the file; the checks that need the whole file wait
    // for Absorb and CheckPieces. A later piece numbers its lines from 1.
    void RunPiece() {
        if (m_Piece->first) ReadHeader();
        ReadSections();
        if (m_Section != Section::End) {
            if (m_Piece->last)
                Fail(QStringLiteral("expected [END], the file ends early (truncated?)"));
            // As the next piece's first header would.
            CloseObject();
        }
        m_PieceLines = m_Lines.LinesRead();
    }

    // Appends the next piece of the file, read by later, which is left
    // spent. False when the pieces do not add up to a file that reads
    // without a fault: the caller reads it again on one thread, which
    // names the fault.
    bool Absorb(CorvaneParser<PiecePacks>& later, size_t piece, size_t pieces) {
        if (m_Section == Section::End) return false;  // lines after [END]
        const int base = m_PieceLines;
        m_Objects += later.m_Objects;
        if (m_Objects > kMaxObjects) return false;
        if (later.m_SawSheets) {
            if (m_SawSheets) return false;
            m_SawSheets = true;
            m_Sim.sheets = std::move(later.m_Sim.sheets);
            m_SheetSet = std::move(later.m_SheetSet);
            m_Where.sheets = Shifted(later.m_Where.sheets, base);
        }
        if (later.m_SawLinks) {
            if (m_SawLinks) return false;
            m_SawLinks = true;
        }
        // Room ahead for what the pieces still to come add, at the rate of
        // those so far: what is read once is not copied again as it grows.
        const auto ahead = [piece, pieces](size_t size, size_t adding, size_t room) {
            const size_t need = size + adding;
            return need <= room ? room : need * pieces / (piece + 1) + 16;
        };
        const auto join = [&](QHash<QString, int>& into, const QHash<QString, int>& from) {
            into.reserve(qsizetype(
                ahead(size_t(into.size()), size_t(from.size()), size_t(into.capacity()))));
            for (auto it = from.cbegin(); it != from.cend(); ++it) {
                if (into.contains(it.key())) return false;
                into.insert(it.key(), it.value() + base);
            }
            return true;
        };
        if (!join(m_ComponentLine, later.m_ComponentLine) ||
            !join(m_StreamLine, later.m_StreamLine) || !join(m_BlockLine, later.m_BlockLine))
            return false;
        const auto append = [&](auto& into, auto& from) {
            into.reserve(ahead(into.size(), from.size(), into.capacity()));
            into.insert(into.end(), std::make_move_iterator(from.begin()),
                        std::make_move_iterator(from.end()));
        };
        append(m_Sim.components, later.m_Sim.components);
        append(m_Sim.streams, later.m_Sim.streams);
        append(m_Sim.blocks, later.m_Sim.blocks);
        for (auto* lines :
             {&later.m_Where.components, &later.m_Where.streams, &later.m_Where.blocks}) {
            for (int& line : *lines) line += base;
        }
        append(m_Where.components, later.m_Where.components);
        append(m_Where.streams, later.m_Where.streams);
        append(m_Where.blocks, later.m_Where.blocks);
        for (auto& ports : later.m_Where.ports)
            for (int& line : ports) line += base;
        append(m_Where.ports, later.m_Where.ports);
        append(m_SheetRefs, later.m_SheetRefs);
        append(m_Ports, later.m_Ports);
        for (auto& link : later.m_Links) link.line += base;
        append(m_Links, later.m_Links);
        append(m_ComponentRefs, later.m_ComponentRefs);
        for (int kind = 0; kind < 3; ++kind)
            if (!m_Faults[kind]) m_Faults[kind] = std::move(later.m_Faults[kind]);
        if (piece == 1) {
            const size_t rest = pieces - 1;
            for (int kind = 0; kind < 3; ++kind) {
                const CorvanePieceResults& from = later.PackOf(kind);
                PackOf(kind).Reserve(from.ObjectCount() * rest, from.ResultCount() * rest);
            }
        }
        later.m_Packed->components.AppendTo(m_Packed->components);
        later.m_Packed->streams.AppendTo(m_Packed->streams);
        later.m_Packed->blocks.AppendTo(m_Packed->blocks);
        m_Section = later.m_Section;
        m_PieceLines = base + later.m_PieceLines;
        return true;
    }

    // Once every piece is absorbed: the references between them, as
    // CheckReferences makes them, false where it would fail; then what
    // Run hands back.
    bool CheckPieces(CorvaneLocations* locations, simdata::Simulation& sim) {
        if (m_Section != Section::End) return false;
        for (const auto& [line, sheet] : m_SheetRefs)
            if (!m_SheetSet.contains(sheet)) return false;
        for (const auto& port : m_Ports)
            if (!m_StreamLine.contains(port.stream)) return false;
        for (const auto& ref : m_ComponentRefs)
            if (!m_ComponentLine.contains(ref.component)) return false;
        for (const auto& pending : m_Links)
            if (!m_StreamLine.contains(pending.link.FirstStream) ||
                !m_StreamLine.contains(pending.link.SecondStream))
                return false;
        for (const auto& pending : m_Links) {
            m_Sim.links.push_back(pending.link);
            m_Where.links.push_back(pending.line);
        }
        if (locations) *locations = std::move(m_Where);
        sim = std::move(m_Sim);
        return true;
    }

    // After Run in Keep::Selected: the results, and the first value that
    // could not be converted, by kind in the order components, streams,
    // blocks.
    Packs TakeSelected() { return std::move(*m_Packed); }
    std::optional<Failure> FirstConversionFault() const {
        for (const auto& fault : m_Faults)
            if (fault) return fault;
        return std::nullopt;
    }

private:
    // The lines after the header, section by section, up to [END] and
    // what follows it, or to the end of the lines.
    void ReadSections() {
        while (auto line = m_Lines.Next()) {
            m_Line = line->number;
            if (line->text.startsWith(QLatin1Char('['))) {
                OpenSection(line->text);
                if (m_Section == Section::End) {
                    ExpectNothingMore();
                    break;
                }
                continue;
            }
            ReadLine(line->text);
        }
    }

    template <class>
    friend class CorvaneParser;

    static std::vector<int> Shifted(std::vector<int> lines, int base) {
        for (int& line : lines) line += base;
        return lines;
    }

    [[noreturn]] void Fail(const QString& what) const { m_Lines.Fail(m_Line, what); }
    [[noreturn]] void FailAt(int line, const QString& what) const { m_Lines.Fail(line, what); }

    bool IsRun() const { return m_Kind == CorvaneFileKind::Run; }
    QString KindWord() const { return IsRun() ? QStringLiteral("RUN") : QStringLiteral("SUMMARY"); }

    void ReadHeader() {
        auto line = m_Lines.Next();
        if (!line) {
            m_Line = 1;
            Fail(QStringLiteral("expected the header \"CORVANE %1 <version>\", the file is empty")
                     .arg(KindWord()));
        }
        m_Line = line->number;
        const QStringList words = line->text.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != 3 || words[0] != QLatin1String("CORVANE") || words[1] != KindWord()) {
            QString hint;
            if (words.size() == 3 && words[0] == QLatin1String("CORVANE"))
                hint = IsRun() ? QStringLiteral(" (a summary belongs in a .sum file)")
                               : QStringLiteral(" (a run file belongs in a .crv file)");
            Fail(QStringLiteral("expected the header \"CORVANE %1 <version>\"%2")
                     .arg(KindWord(), hint));
        }
        const QStringList& accepted = IsRun() ? m_Schema.runVersions : m_Schema.summaryVersions;
        if (!accepted.contains(words[2]))
            Fail(QStringLiteral("format version %1 is not supported (accepted: %2)")
                     .arg(Clip(words[2]), accepted.join(QStringLiteral(", "))));
    }

    static QString Clip(QStringView text) {
        const QString quoted = simreaders::Quoted(text);
        return quoted.mid(1, quoted.size() - 2);
    }

    void OpenSection(QStringView text) {
        if (m_Section == Section::None && !m_SawRun && text != QLatin1String("[RUN]"))
            Fail(QStringLiteral("expected the [RUN] section first"));
        if (!text.endsWith(QLatin1Char(']')))
            Fail(QStringLiteral("expected a section header \"[NAME]\" closed by \"]\""));
        CloseObject();
        m_ResultIndex = 0;
        const QStringView inner = text.mid(1, text.size() - 2).trimmed();
        const qsizetype space = inner.indexOf(QLatin1Char(' '));
        const QString word = (space < 0 ? inner : inner.left(space)).toString();
        const QString id = space < 0 ? QString() : inner.mid(space + 1).trimmed().toString();

        auto needId = [&](const char* what) {
            if (id.isEmpty())
                Fail(QStringLiteral("expected [%1 <id>]: the %2 has no id")
                         .arg(word, QLatin1String(what)));
            if (id.contains(QLatin1Char(' ')) || id.contains(QLatin1Char('\t')))
                Fail(QStringLiteral("%1 id \"%2\" holds a space")
                         .arg(QLatin1String(what), Clip(id)));
            if (++m_Objects > kMaxObjects) Fail(QStringLiteral("more than a million objects"));
        };
        auto noId = [&] {
            if (!id.isEmpty()) Fail(QStringLiteral("expected [%1] without an id").arg(word));
        };
        if (word == QLatin1String("RUN")) {
            noId();
            if (m_SawRun) Fail(QStringLiteral("[RUN] is given twice"));
            m_SawRun = true;
            m_Section = Section::Run;
        } else if (word == QLatin1String("SHEETS") && IsRun()) {
            noId();
            if (m_SawSheets) Fail(QStringLiteral("[SHEETS] is given twice"));
            m_SawSheets = true;
            m_SheetsLine = m_Line;
            m_Sim.sheets.clear();
            m_SheetSet.clear();
            m_Where.sheets.clear();
            m_Section = Section::Sheets;
        } else if (word == QLatin1String("LINKS") && IsRun()) {
            noId();
            if (m_SawLinks) Fail(QStringLiteral("[LINKS] is given twice"));
            m_SawLinks = true;
            m_Section = Section::Links;
        } else if (word == QLatin1String("COMPONENT")) {
            needId("component");
            if (m_ComponentLine.contains(id))
                Fail(QStringLiteral("component %1 is given twice (first on line %2)")
                         .arg(id)
                         .arg(m_ComponentLine.value(id)));
            m_ComponentLine.insert(id, m_Line);
            m_Tokens.Get(id).declared = true;
            m_Sim.components.push_back(simdata::Component{id, {}});
            m_Where.components.push_back(m_Line);
            m_Section = Section::Component;
        } else if (word == QLatin1String("STREAM")) {
            needId("stream");
            if (m_StreamLine.contains(id))
                Fail(QStringLiteral("stream %1 is given twice (first on line %2)")
                         .arg(id)
                         .arg(m_StreamLine.value(id)));
            m_StreamLine.insert(id, m_Line);
            m_Sim.streams.push_back(simdata::Stream{id, id, QStringLiteral("Main"), {}});
            m_Where.streams.push_back(m_Line);
            m_Section = Section::Stream;
        } else if (word == QLatin1String("BLOCK")) {
            needId("block");
            if (m_BlockLine.contains(id))
                Fail(QStringLiteral("block %1 is given twice (first on line %2)")
                         .arg(id)
                         .arg(m_BlockLine.value(id)));
            m_BlockLine.insert(id, m_Line);
            simdata::Block block;
            block.id = id;
            block.name = id;
            block.sheet = QStringLiteral("Main");
            m_Sim.blocks.push_back(std::move(block));
            m_Where.blocks.push_back(m_Line);
            m_Where.ports.emplace_back();
            m_BlockHasModel = false;
            m_BlockPorts.clear();
            m_Section = Section::Block;
        } else if (word == QLatin1String("END")) {
            noId();
            m_Section = Section::End;
            return;
        } else if (!IsRun() &&
                   (word == QLatin1String("SHEETS") || word == QLatin1String("LINKS"))) {
            Fail(QStringLiteral("[%1] belongs in the run file (.crv), not in a summary").arg(word));
        } else {
            Fail(QStringLiteral(
                     "unknown section [%1], expected RUN, %2COMPONENT, STREAM, BLOCK%3 or END")
                     .arg(Clip(word), IsRun() ? QStringLiteral("SHEETS, ") : QString(),
                          IsRun() ? QStringLiteral(", LINKS") : QString()));
        }
    }

    // A block needs its model before the next section starts.
    void CloseObject() {
        if (m_Section == Section::Sheets && m_Sim.sheets.isEmpty())
            FailAt(m_SheetsLine,
                   QStringLiteral("[SHEETS] lists no sheet, expected \"Main\" first"));
        if (m_Section == Section::Block && !m_BlockHasModel)
            FailAt(m_BlockLine.value(m_Sim.blocks.back().id),
                   QStringLiteral("block %1 has no \"model\" line").arg(m_Sim.blocks.back().id));

        // An object's results are packed once its section ends: as lists of
        // results a plant takes several times its file.
        if (!m_Packed) return;
        if (m_Select) {
            if (const int kind = PackKind(); kind >= 0) PackOf(kind).EndObject();
            return;
        }
        if constexpr (std::is_same_v<Packs, FilePacks>) switch (m_Section) {
                case Section::Component:
                    return Pack(m_Sim.components.back().results, m_Packed->components);
                case Section::Stream:
                    return Pack(m_Sim.streams.back().results, m_Packed->streams);
                case Section::Block:
                    return Pack(m_Sim.blocks.back().results, m_Packed->blocks);
                default:
                    return;
            }
    }

    // The pack of the open section's objects (0 components, 1 streams, 2
    // blocks, as simreaders::ObjectKind counts them), -1 outside them.
    int PackKind() const {
        switch (m_Section) {
            case Section::Component:
                return 0;
            case Section::Stream:
                return 1;
            case Section::Block:
                return 2;
            default:
                return -1;
        }
    }
    auto& PackOf(int kind) {
        return kind == 0 ? m_Packed->components : kind == 1 ? m_Packed->streams : m_Packed->blocks;
    }

    static void Pack(std::vector<SimResult>& results, simdata::ResultPack& into) {
        into.Add(results);
        std::vector<SimResult>().swap(results);
    }

    void ReadLine(QStringView text) {
        if (m_Section == Section::None) Fail(QStringLiteral("expected the [RUN] section first"));
        switch (m_Section) {
            case Section::Run:
                return ReadRun(text);
            case Section::Sheets:
                return ReadSheet(text);
            case Section::Links:
                return ReadLink(text);
            case Section::Component:
                return ReadResult(text, m_Sim.components.back().results, false);
            case Section::Stream:
                return ReadStream(text);
            case Section::Block:
                return ReadBlock(text);
            default:
                Fail(QStringLiteral("unexpected line"));
        }
    }

    // "word rest of line"; the rest is trimmed only for a directive, not for
    // the result lines that make up most of a file.
    struct DirectiveLine {
        QStringView word, after;
        QStringView Rest() const { return after.isNull() ? after : after.trimmed(); }
    };
    static DirectiveLine Directive(QStringView text) {
        const QChar* const at = text.data();
        const qsizetype n = text.size();
        qsizetype space = 0;
        while (space < n && at[space] != QLatin1Char(' ')) ++space;
        if (space == n) return {text, QStringView()};
        return {text.left(space), text.mid(space + 1)};
    }

    void ReadRun(QStringView text) {
        const DirectiveLine line = Directive(text);
        const QStringView word = line.word, rest = line.Rest();
        if (word == QLatin1String("name")) {
            m_Sim.runName = rest.toString();
        } else if (word == QLatin1String("date")) {
            m_Sim.runDate = rest.toString();
        } else if (word == QLatin1String("description")) {
            m_Sim.runDescription = rest.toString();
        } else if (word == QLatin1String("diagram")) {
            m_Sim.diagramValue = Number(rest, QStringLiteral("the diagram value"));
        } else {
            Fail(QStringLiteral(
                     "unknown line \"%1\" in [RUN], expected name, date, description or diagram")
                     .arg(Clip(word)));
        }
    }

    void ReadSheet(QStringView view) {
        const QString text = view.toString();
        if (m_Sim.sheets.isEmpty() && text != QLatin1String("Main"))
            Fail(QStringLiteral("expected the top sheet \"Main\" first in [SHEETS]"));
        if (m_SheetSet.contains(text))
            Fail(QStringLiteral("sheet %1 is given twice").arg(Clip(text)));
        m_SheetSet.insert(text);
        m_Sim.sheets << text;
        m_Where.sheets.push_back(m_Line);
    }

    void ReadLink(QStringView text) {
        const QStringList words = text.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 3) Fail(QStringLiteral("expected a link \"<stream> <stream> <kind>\""));
        StreamLink link{words[0], words[1], words.mid(2).join(QLatin1Char(' '))};
        m_Links.push_back({m_Line, link});
    }

    void ReadSheetDirective(QString& sheet, QStringView rest) {
        if (!IsRun())
            Fail(QStringLiteral("\"sheet\" lines belong in the run file (.crv), not in a summary"));
        if (rest.isEmpty()) Fail(QStringLiteral("expected \"sheet <name>\""));
        sheet = rest.toString();
        // A piece lists each sheet once: whether it is in [SHEETS] is all
        // that is asked of it, and only once the whole file is read.
        if (m_Piece && m_SheetsNamed.contains(sheet)) return;
        if (m_Piece) m_SheetsNamed.insert(sheet);
        m_SheetRefs.push_back({m_Line, sheet});
    }

    void ReadStream(QStringView text) {
        auto& stream = m_Sim.streams.back();
        const DirectiveLine line = Directive(text);
        const QStringView word = line.word;
        if (word != QLatin1String("name") && word != QLatin1String("sheet"))
            return ReadResult(text, stream.results, true);
        const QStringView rest = line.Rest();
        if (word == QLatin1String("name")) {
            if (rest.isEmpty()) Fail(QStringLiteral("expected \"name <display name>\""));
            stream.name = rest.toString();
        } else {
            ReadSheetDirective(stream.sheet, rest);
        }
    }

    void ReadBlock(QStringView text) {
        auto& block = m_Sim.blocks.back();
        const DirectiveLine line = Directive(text);
        const QStringView word = line.word;
        const bool directive = word == QLatin1String("model") || word == QLatin1String("name") ||
                               word == QLatin1String("subid") || word == QLatin1String("sheet") ||
                               word == QLatin1String("error") || word == QLatin1String("port");
        if (!directive) return ReadResult(text, block.results, true);
        const QStringView rest = line.Rest();
        if (word == QLatin1String("model")) {
            if (m_BlockHasModel)
                Fail(QStringLiteral("block %1 has a second \"model\" line").arg(block.id));
            block.type = rest.toString();
            if (!m_Models.Knows(block.type))
                Fail(QStringLiteral("block %1: unknown model code \"%2\", expected one of %3")
                         .arg(block.id, Clip(rest), m_Models.Codes().join(QStringLiteral(", "))));
            m_BlockHasModel = true;
        } else if (word == QLatin1String("name")) {
            if (rest.isEmpty()) Fail(QStringLiteral("expected \"name <display name>\""));
            block.name = rest.toString();
        } else if (word == QLatin1String("subid")) {
            if (rest.isEmpty() || rest.contains(QLatin1Char(' ')))
                Fail(QStringLiteral("expected \"subid <word>\""));
            block.subId = rest.toString();
        } else if (word == QLatin1String("sheet")) {
            ReadSheetDirective(block.sheet, rest);
        } else if (word == QLatin1String("error")) {
            if (rest.isEmpty()) Fail(QStringLiteral("expected \"error <text>\""));
            block.errors << rest.toString();
        } else {
            ReadPort(block, rest);
        }
    }

    // The words of a text between spaces; false when there are more than
    // the room.
    template <size_t N>
    static bool SplitWords(QStringView text, std::array<QStringView, N>& words, size_t& count) {
        count = 0;
        for (qsizetype i = 0, n = text.size(); i < n;) {
            if (text[i] == QLatin1Char(' ')) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < n && text[i] != QLatin1Char(' ')) ++i;
            if (count == N) return false;
            words[count++] = text.mid(start, i - start);
        }
        return true;
    }

    void ReadPort(simdata::Block& block, QStringView rest) {
        if (!IsRun())
            Fail(QStringLiteral("\"port\" lines belong in the run file (.crv), not in a summary"));
        std::array<QStringView, 3> words;
        size_t count = 0;
        if (!SplitWords(rest, words, count) || count != 3 ||
            (words[1] != QLatin1String("in") && words[1] != QLatin1String("out")))
            Fail(QStringLiteral("expected \"port <port> in|out <stream>\""));
        // Port names repeat from block to block, and each stream is on two
        // ports: interned, they are compared by where they are kept.
        const Token& port = m_Tokens.Get(words[0]);
        const Token& stream = m_Tokens.Get(words[2]);
        if (!m_BlockPorts.insert({&port, &stream}).second)
            Fail(QStringLiteral("block %1 connects stream %2 to port %3 twice")
                     .arg(block.id, stream.text, port.text));
        block.ports.push_back(
            PortConnection{stream.text, words[1] == QLatin1String("in"), port.text});
        m_Ports.push_back({m_Line, block.id, stream.text});
        m_Where.ports.back().push_back(m_Line);
    }

    // "NAME = value [unit]" or "NAME[COMPONENT] = value [unit]"; scanned by
    // hand, as this is the line almost every line of a large file is.
    static bool SplitResult(QStringView text, ResultText& result) {
        auto isLetter = [](QChar c) {
            return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                   (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        };
        auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        const qsizetype n = text.size();
        qsizetype i = 0;
        if (n == 0 || !isLetter(text[0])) return false;
        while (i < n && (isLetter(text[i]) || isDigit(text[i]) || text[i] == QLatin1Char('_'))) ++i;
        result.name = text.left(i);
        if (i < n && text[i] == QLatin1Char('[')) {
            const qsizetype open = ++i;
            while (i < n && text[i] != QLatin1Char(']') && text[i] != QLatin1Char(' ')) ++i;
            if (i >= n || text[i] != QLatin1Char(']') || i == open) return false;
            result.component = text.mid(open, i - open);
            ++i;
        }
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        if (i >= n || text[i] != QLatin1Char('=')) return false;
        ++i;
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        const qsizetype value = i;
        while (i < n && text[i] != QLatin1Char(' ')) ++i;
        if (i == value) return false;
        result.value = text.mid(value, i - value);
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        const qsizetype unit = i;
        while (i < n && text[i] != QLatin1Char(' ')) ++i;
        if (i > unit) result.unit = text.mid(unit, i - unit);
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        return i == n;
    }

    void ReadResult(QStringView text, std::vector<SimResult>& results, bool perComponent) {
        ResultText parts;
        if (!SplitResult(text, parts)) {
            const QString expected =
                m_Section == Section::Stream ? QStringLiteral("name, sheet or a result")
                : m_Section == Section::Block
                    ? QStringLiteral("model, name, subid, sheet, port, error or a result")
                    : QStringLiteral("a result");
            Fail(QStringLiteral("expected %1 \"NAME = <number> [unit]\", found \"%2\"")
                     .arg(expected, Clip(text)));
        }
        const Token* component = nullptr;
        if (!parts.component.isEmpty()) {
            if (!perComponent) Fail(QStringLiteral("a component's result cannot name a component"));
            component = &Recall(Role::Component, parts.component);
            // Components usually come first; only later ones wait for the end.
            // A piece after the first names each once: whether it is in the
            // file is all that is asked of it there.
            if (!component->declared && !component->awaited) {
                m_ComponentRefs.push_back({m_Line, component->text});
                component->awaited = m_Piece.has_value();
            }
        }
        const Token& name = Recall(Role::Name, parts.name);
        if (!IsNumber(parts.value))
            Fail(QStringLiteral("expected a number for result %1, found \"%2\"")
                     .arg(name.text, Clip(parts.value)));
        const Token* unit = parts.unit.isEmpty() ? nullptr : &Recall(Role::Unit, parts.unit);
        ++m_ResultIndex;
        if (m_Select) return PackSelected(name, component, parts.value, unit);
        SimResult result;
        result.Name = name.text;
        if (component) result.ComponentID = component->text;
        result.Value = parts.value.toString();
        if (unit) result.Unit = unit->text;
        results.push_back(std::move(result));
    }

    // Objects of a kind mostly list the same results in the same order: the
    // token the same place held in the last object is tried before the
    // table (for the first few thousand places of an object).
    enum class Role { Name, Component, Unit };
    static constexpr size_t kRecalledPlaces = 4096;
    const Token& Recall(Role role, QStringView text) {
        if (m_ResultIndex >= kRecalledPlaces) return m_Tokens.Get(text);
        std::vector<const Token*>& seen = m_Seen[std::max(PackKind(), 0)][int(role)];
        if (m_ResultIndex < seen.size()) {
            const Token* last = seen[m_ResultIndex];
            if (last && last->text.size() == text.size() &&
                std::memcmp(last->text.constData(), text.data(),
                            size_t(text.size()) * sizeof(QChar)) == 0)
                return *last;
        } else {
            seen.resize(m_ResultIndex + 1);
        }
        const Token& token = m_Tokens.Get(text);
        seen[m_ResultIndex] = &token;
        return token;
    }

    std::uint32_t IndexIn(const Token& token, int kind) {
        std::uint32_t& index = token.index[kind];
        if (index == kUnknown) index = PackOf(kind).TextIndex(token.text);
        return index;
    }

    // As the reader's pass over a parsed plant gives it: dropped or renamed
    // as the properties say, then converted as the units say.
    void PackSelected(const Token& name, const Token* component, QStringView value,
                      const Token* unit) {
        const int kind = PackKind();
        const auto objectKind = static_cast<simreaders::ObjectKind>(kind);
        std::uint32_t& exported = name.exported[kind];
        if (exported == kUnknown) {
            const std::optional<QString> as = m_Properties->ExportName(objectKind, name.text);
            exported = !as                ? kNotExported
                       : *as == name.text ? IndexIn(name, kind)
                                          : PackOf(kind).TextIndex(*as);
        }
        if (exported == kNotExported) return;
        std::uint32_t unitIndex = 0;
        QString converted;
        if (unit) {
            if (!unit->conversionKnown) {
                unit->conversion = m_Units->Find(unit->text);
                unit->conversionKnown = true;
            }
            if (const simreaders::UnitConversion* conversion = unit->conversion) {
                std::uint32_t& to = unit->convertedUnit[kind];
                if (to == kUnknown) to = PackOf(kind).TextIndex(conversion->to);
                unitIndex = to;
                try {
                    converted = m_Units->ConvertedValue(*conversion, value, unit->text, m_File,
                                                        [&] { return Where(name, objectKind); });
                    value = converted;
                } catch (const Failure& failure) {
                    if (!m_Faults[kind]) m_Faults[kind] = failure;
                }
            } else {
                unitIndex = IndexIn(*unit, kind);
            }
        }
        PackOf(kind).AddResult(exported, unitIndex, component ? IndexIn(*component, kind) : 0,
                               value);
    }

    // "stream S1, result TEMP", the result by its exported name.
    QString Where(const Token& name, simreaders::ObjectKind kind) const {
        const QString exported = m_Properties->ExportName(kind, name.text).value_or(name.text);
        switch (kind) {
            case simreaders::ObjectKind::Component:
                return QStringLiteral("component %1, result %2")
                    .arg(m_Sim.components.back().name, exported);
            case simreaders::ObjectKind::Stream:
                return QStringLiteral("stream %1, result %2")
                    .arg(m_Sim.streams.back().id, exported);
            case simreaders::ObjectKind::Block:
                return QStringLiteral("block %1, result %2").arg(m_Sim.blocks.back().id, exported);
        }
        return QString();
    }

    double Number(QStringView text, const QString& what) const {
        const auto value = simreaders::ParseNumber(text);
        if (!value)
            Fail(QStringLiteral("expected a number for %1, found \"%2\"").arg(what, Clip(text)));
        return *value;
    }

    void ExpectNothingMore() {
        if (auto line = m_Lines.Next())
            FailAt(line->number, QStringLiteral("expected nothing after [END]"));
    }

    void CheckReferences() {
        for (const auto& [line, sheet] : m_SheetRefs)
            if (!m_SheetSet.contains(sheet))
                FailAt(line, QStringLiteral("sheet %1 is not listed in [SHEETS]").arg(sheet));
        for (const auto& port : m_Ports)
            if (!m_StreamLine.contains(port.stream))
                FailAt(
                    port.line,
                    QStringLiteral("block %1 is connected to stream %2, which is not in the file")
                        .arg(port.block, port.stream));
        for (const auto& ref : m_ComponentRefs)
            if (!m_ComponentLine.contains(ref.component))
                FailAt(ref.line,
                       QStringLiteral("component %1 is not in the file").arg(ref.component));
        for (const auto& pending : m_Links) {
            for (const QString& stream : {pending.link.FirstStream, pending.link.SecondStream})
                if (!m_StreamLine.contains(stream))
                    FailAt(pending.line,
                           QStringLiteral("link names stream %1, which is not in the file")
                               .arg(stream));
            m_Sim.links.push_back(pending.link);
            m_Where.links.push_back(pending.line);
        }
    }

    CorvaneLines m_Lines;
    QString m_File;
    CorvaneFileKind m_Kind;
    const CorvaneModels& m_Models;
    const CorvaneSchema& m_Schema;
    simdata::Simulation m_Sim;
    std::shared_ptr<Packs> m_Packed;  // null: results stay in objects
    bool m_Select;
    const simreaders::PropertySelection* m_Properties;
    const simreaders::UnitTable* m_Units;
    std::optional<Failure> m_Faults[3];
    std::optional<Piece> m_Piece;  // when reading a piece of the file
    int m_PieceLines = 0;          // lines of the pieces read, once read
    TokenTable m_Tokens;
    // By kind and role, the token each place of the last object's results
    // held; m_ResultIndex is the place of the next result.
    std::vector<const Token*> m_Seen[3][3];
    size_t m_ResultIndex = 0;
    CorvaneLocations m_Where{{1}, {}, {}, {}, {}, {}};

    int m_Line = 0;
    Section m_Section = Section::None;
    bool m_SawRun = false, m_SawSheets = false, m_SawLinks = false, m_BlockHasModel = false;
    int m_Objects = 0;
    int m_SheetsLine = 0;
    QHash<QString, int> m_ComponentLine, m_StreamLine, m_BlockLine;
    QSet<QString> m_SheetSet{QStringLiteral("Main")};
    struct TokenPairHash {
        size_t operator()(const std::pair<const Token*, const Token*>& pair) const {
            return std::hash<const void*>()(pair.first) * 31 +
                   std::hash<const void*>()(pair.second);
        }
    };
    // The open block's ports, by port name and stream.
    std::unordered_set<std::pair<const Token*, const Token*>, TokenPairHash> m_BlockPorts;
    std::vector<std::pair<int, QString>> m_SheetRefs;
    QSet<QString> m_SheetsNamed;  // of a piece, in m_SheetRefs
    std::vector<PendingPort> m_Ports;
    std::vector<PendingLink> m_Links;
    std::vector<PendingComponentRef> m_ComponentRefs;
};

}  // namespace

simdata::Simulation ParseCorvane(const QByteArray& bytes, const QString& fileName,
                                 CorvaneFileKind kind, const CorvaneModels& models,
                                 const CorvaneSchema& schema, CorvaneLocations* locations) {
    return CorvaneParser<>(bytes, fileName, kind, models, schema, Keep::InObjects).Run(locations);
}

simdata::Simulation ParseCorvanePacked(const QByteArray& bytes, const QString& fileName,
                                       CorvaneFileKind kind, const CorvaneModels& models,
                                       const CorvaneSchema& schema, CorvaneLocations* locations) {
    return CorvaneParser<>(bytes, fileName, kind, models, schema, Keep::Packed).Run(locations);
}

namespace {

// A thread is worth starting for this much of a file: for less, starting it
// costs more than it saves.
constexpr qsizetype kPieceBytes = qsizetype(512) << 10;
constexpr int kMostThreads = 4;
constexpr int kPiecesPerThread = 3;

int ThreadsFor(qsizetype size, int threads) {
    if (threads > 0) return threads;
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(
        std::min<qsizetype>({kMostThreads, cores, std::max<qsizetype>(1, size / kPieceBytes)}));
}

// Where each piece starts: about equal parts of the file, each at a line
// that opens a section, so that no object is cut.
std::vector<qsizetype> PieceStarts(const QByteArray& bytes, int pieces) {
    std::vector<qsizetype> starts{0};
    const qsizetype size = bytes.size();
    for (int k = 1; k < pieces; ++k) {
        qsizetype at = std::max(size / pieces * k, starts.back() + 1);
        for (;;) {
            const qsizetype lineFeed = bytes.indexOf('\n', at - 1);
            if (lineFeed < 0 || lineFeed + 1 >= size) return starts;
            if (bytes[lineFeed + 1] == '[') {
                starts.push_back(lineFeed + 1);
                break;
            }
            at = lineFeed + 2;
        }
    }
    return starts;
}

CorvaneReading ReadOnOneThread(const QByteArray& bytes, const QString& fileName,
                               CorvaneFileKind kind, const CorvaneModels& models,
                               const CorvaneSchema& schema,
                               const simreaders::PropertySelection& properties,
                               const simreaders::UnitTable& units, CorvaneLocations* locations) {
    CorvaneParser<> parser(bytes, fileName, kind, models, schema, Keep::Selected, &properties,
                           &units);
    CorvaneReading reading;
    reading.simulation = parser.Run(locations);
    reading.results = parser.TakeSelected();
    reading.conversionFault = parser.FirstConversionFault();
    return reading;
}

}  // namespace

CorvaneReading ReadCorvaneSelected(const QByteArray& bytes, const QString& fileName,
                                   CorvaneFileKind kind, const CorvaneModels& models,
                                   const CorvaneSchema& schema,
                                   const simreaders::PropertySelection& properties,
                                   const simreaders::UnitTable& units, CorvaneLocations* locations,
                                   int threads) {
    threads = ThreadsFor(bytes.size(), threads);
    // More pieces than threads, taken in turn, so that a thread that drew
    // the slower sections (blocks, with their ports) holds no one up.
    const std::vector<qsizetype> starts =
        threads > 1 ? PieceStarts(bytes, threads * kPiecesPerThread) : std::vector<qsizetype>{0};
    if (starts.size() < 2)
        return ReadOnOneThread(bytes, fileName, kind, models, schema, properties, units, locations);

    // This thread reads the first piece into the file's packs, then appends
    // the others in file order as they are read, reading one itself while
    // the next is not ready. A fault anywhere, or between pieces, sends the
    // file to the one-thread read, which names it as it always has.
    const size_t pieces = starts.size();
    auto pieceAt = [&](size_t k) {
        return Piece{starts[k], k + 1 < pieces ? starts[k + 1] : bytes.size(), k == 0,
                     k + 1 == pieces};
    };
    using Later = CorvaneParser<PiecePacks>;
    std::vector<std::unique_ptr<Later>> later(pieces);
    std::vector<char> done(pieces, 0);  // read, well or not
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    std::atomic<size_t> next{1};
    const auto readPiece = [&](size_t k) {
        std::unique_ptr<Later> parser;
        try {
            parser = std::make_unique<Later>(bytes, fileName, kind, models, schema, properties,
                                             units, pieceAt(k));
            parser->RunPiece();
        } catch (...) {
            parser.reset();  // read again on one thread
        }
        const std::lock_guard<std::mutex> lock(doneMutex);
        later[k] = std::move(parser);
        done[k] = 1;
        doneChanged.notify_all();
    };
    const auto readPieces = [&] {
        for (size_t k = next++; k < pieces; k = next++) readPiece(k);
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads - 1));
    struct Joiner {
        std::vector<std::thread>& threads;
        std::atomic<size_t>& next;
        size_t pieces;
        void Stop() {
            next = pieces;  // no more pieces taken
            for (std::thread& thread : threads)
                if (thread.joinable()) thread.join();
        }
        ~Joiner() { Stop(); }
    } joiner{workers, next, pieces};
    for (int t = 1; t < threads; ++t) workers.emplace_back(readPieces);

    CorvaneReading reading;
    bool whole = true;
    {
        std::optional<CorvaneParser<>> first;
        try {
            first.emplace(bytes, fileName, kind, models, schema, properties, units, pieceAt(0));
            first->RunPiece();
        } catch (...) {
            whole = false;
        }
        for (size_t k = 1; whole && k < pieces; ++k) {
            for (;;) {
                std::unique_lock<std::mutex> lock(doneMutex);
                if (done[k]) break;
                lock.unlock();
                if (const size_t mine = next++; mine < pieces) {
                    readPiece(mine);
                } else {
                    lock.lock();
                    doneChanged.wait(lock, [&] { return done[k] != 0; });
                    break;
                }
            }
            whole = later[k] && first->Absorb(*later[k], k, pieces);
            later[k].reset();
        }
        whole = whole && first->CheckPieces(locations, reading.simulation);
        if (whole) {
            reading.results = first->TakeSelected();
            reading.conversionFault = first->FirstConversionFault();
        }
        first.reset();
    }
#ifdef __GLIBC__
    // What the workers freed stays in their heaps, which this thread's later
    // allocations do not use: given back, it is not held through the import.
    malloc_trim(0);
#endif
    if (!whole) {
        joiner.Stop();
        if (locations) *locations = CorvaneLocations();
        return ReadOnOneThread(bytes, fileName, kind, models, schema, properties, units, locations);
    }
    return reading;
}

CorvaneFileKind CorvaneKindOf(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".sum"), Qt::CaseInsensitive) ? CorvaneFileKind::Summary
                                                                         : CorvaneFileKind::Run;
}
