#include "SimulationCheck.h"

#include "InputFailure.h"
#include "model/FlatIndex.h"

#include <QSet>

#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace simreaders {

namespace {

// A key as the text tag + first (+ U+001F + second when joined), compared
// as that text without building it: big plants have tens of thousands of
// names, and a copy per name cost more than the check itself.
struct Key {
    QStringView first;
    QStringView second;
    char16_t tag = 0;  // 0: none
    bool joined = false;

    qsizetype Size() const {
        return (tag ? 1 : 0) + first.size() + (joined ? 1 + second.size() : 0);
    }
    char16_t At(qsizetype k) const {
        if (tag) {
            if (k == 0) return tag;
            --k;
        }
        if (k < first.size()) return first[k].unicode();
        if (k == first.size()) return 0x1f;
        return second[k - first.size() - 1].unicode();
    }
    template <typename Each>
    void ForEach(Each each) const {
        if (tag) each(tag);
        for (const QChar c : first) each(c.unicode());
        if (joined) {
            each(char16_t(0x1f));
            for (const QChar c : second) each(c.unicode());
        }
    }
};

// A 64-bit mix, so that names differing only in their last digits do not
// crowd neighbouring slots.
size_t Mixed(size_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

struct ExactKey {
    static size_t Hash(const Key& key) {
        size_t hash = 0;
        key.ForEach([&](char16_t c) { hash = hash * 31 + c; });
        return Mixed(hash);
    }
    static bool Equal(const Key& a, const Key& b) {
        if (a.tag == b.tag && a.joined == b.joined && a.first.size() == b.first.size())
            return a.first == b.first && a.second == b.second;
        const qsizetype size = a.Size();
        if (size != b.Size()) return false;
        for (qsizetype k = 0; k < size; ++k)
            if (a.At(k) != b.At(k)) return false;
        return true;
    }
};

// Letter case ignored, for single names (no tag, not joined).
struct CaselessKey {
    // What QChar::toCaseFolded gives, in one step for ASCII (most names).
    static char16_t Folded(char16_t u) {
        if (u < 0x80) return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
        return QChar(u).toCaseFolded().unicode();
    }
    static size_t Hash(const Key& key) {
        size_t hash = 0;
        for (const QChar c : key.first) hash = hash * 31 + Folded(c.unicode());
        return Mixed(hash);
    }
    static bool Equal(const Key& a, const Key& b) {
        // Two ASCII names are equal folded when they are char for char;
        // any other character goes to Qt's comparison, which folds more
        // than one letter onto an ASCII one.
        if (a.first.size() == b.first.size()) {
            qsizetype i = 0;
            for (; i < a.first.size(); ++i) {
                const char16_t x = a.first[i].unicode(), y = b.first[i].unicode();
                if (x >= 0x80 || y >= 0x80) break;
                if (Folded(x) != Folded(y)) return false;
            }
            if (i == a.first.size()) return true;
        }
        return a.first.compare(b.first, Qt::CaseInsensitive) == 0;
    }
};

// First position of each key, in a flat index that hashes each key once.
// The keys' texts must outlive it.
template <typename Rule>
class FirstPositions {
public:
    explicit FirstPositions(size_t expected) {
        m_Index.Reserve(int(expected));
        m_Entries.reserve(expected);
    }

    // The earlier position of the same key, or -1 after recording it.
    qsizetype Insert(const Key& key, qsizetype position) {
        const auto [entry, inserted] = m_Index.FindOrInsert(Rule::Hash(key), Same(key));
        if (!inserted) return m_Entries[*entry].position;
        *entry = m_Entries.size();
        m_Entries.push_back({key, position});
        return -1;
    }
    // The first position of the key, or -1.
    qsizetype Find(const Key& key) const {
        const size_t* entry = m_Index.Find(Rule::Hash(key), Same(key));
        return entry ? m_Entries[*entry].position : -1;
    }

private:
    struct Entry {
        Key key;
        qsizetype position;
    };

    auto Same(const Key& key) const {
        return [this, &key](size_t entry) { return Rule::Equal(m_Entries[entry].key, key); };
    }

    FlatIndex<size_t> m_Index;  // position in m_Entries
    std::vector<Entry> m_Entries;
};

Key Name(const QString& text) {
    return Key{text, {}, 0, false};
}
Key Joined(char16_t tag, const QString& first, const QString& second) {
    return Key{first, second, tag, true};
}

FirstPositions<ExactKey> BlockIds(const std::vector<simdata::Block>& blocks) {
    FirstPositions<ExactKey> ids(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) ids.Insert(Name(blocks[i].id), qsizetype(i));
    return ids;
}

// Objects on sheets come in runs: the sheet found last is tried first.
class SheetCheck {
public:
    explicit SheetCheck(const QSet<QString>& sheets) : m_Sheets(sheets) {}
    template <typename Fail>
    void operator()(SourcePart part, size_t index, const QString& sheet, const Fail& fail) {
        if (m_Last && *m_Last == sheet) return;
        m_Last = &sheet;
        if (!m_Sheets.contains(sheet))
            throw fail(part, index, 0,
                       QStringLiteral("sheet %1 is not one of the sheets").arg(Quoted(sheet)));
    }

private:
    const QSet<QString>& m_Sheets;
    const QString* m_Last = nullptr;
};

// Symbols naming a block or sheet that does not exist, or a block drawn
// twice on one sheet.
template <typename Fail>
void CheckSymbols(const QStringList& sheetList, const QSet<QString>& sheets,
                  const FirstPositions<ExactKey>& blockIds,
                  const std::vector<simdata::SymbolPlacement>& symbols, const Fail& fail) {
    SheetCheck checkSheet(sheets);
    FirstPositions<ExactKey> drawn(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i) {
        const auto& symbol = symbols[i];
        // A sheet below the top may be drawn as a block of its parent sheet.
        if (blockIds.Find(Name(symbol.objectId)) < 0 && sheetList.indexOf(symbol.objectId) <= 0)
            throw fail(SourcePart::Symbol, i, 0,
                       QStringLiteral("the symbol is of block %1, which does not exist")
                           .arg(Quoted(symbol.objectId)));
        checkSheet(SourcePart::Symbol, i, symbol.sheet, fail);
        if (drawn.Insert(Joined(u'B', symbol.objectId, symbol.sheet), qsizetype(i)) >= 0)
            throw fail(SourcePart::Symbol, i, 0,
                       QStringLiteral("block %1 is drawn twice on sheet %2")
                           .arg(symbol.objectId, symbol.sheet));
    }
}

// Lines naming a stream or sheet that does not exist, or a stream drawn
// twice on one sheet.
template <typename Fail>
void CheckLines(const QSet<QString>& sheets, const FirstPositions<ExactKey>& streamById,
                const std::vector<simdata::LinePlacement>& lines, const Fail& fail) {
    SheetCheck checkSheet(sheets);
    FirstPositions<ExactKey> drawn(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = lines[i];
        if (streamById.Find(Name(line.objectId)) < 0)
            throw fail(SourcePart::Line, i, 0,
                       QStringLiteral("the line is of stream %1, which does not exist")
                           .arg(Quoted(line.objectId)));
        checkSheet(SourcePart::Line, i, line.sheet, fail);
        if (drawn.Insert(Joined(u'S', line.objectId, line.sheet), qsizetype(i)) >= 0)
            throw fail(SourcePart::Line, i, 0,
                       QStringLiteral("stream %1 is drawn twice on sheet %2")
                           .arg(line.objectId, line.sheet));
    }
}

// A fault found by a part of the check, named once it is the one raised:
// the locator is asked only about the place reported. A message that names
// a second place ends with it.
struct Fault {
    SourcePart part;
    size_t index, item;
    QString message;
    std::optional<std::pair<SourcePart, size_t>> alsoAt;
};

// The first fault a part of the check meets, and where in its run.
struct PartFault {
    std::optional<Fault> fault;
    size_t index = 0;

    template <typename Part>
    void Run(Part&& part) {
        try {
            part(index);
        } catch (Fault& found) {
            fault = std::move(found);
        }
    }
};

// Plants this large are checked in two parts side by side.
constexpr size_t kCheckApartFrom = 2000;

}  // namespace

QString DefaultLocation(SourcePart part, size_t index, size_t item) {
    const qulonglong n = index + 1;
    switch (part) {
        case SourcePart::Sheet:
            return QStringLiteral("sheet %1").arg(n);
        case SourcePart::Component:
            return QStringLiteral("component %1").arg(n);
        case SourcePart::Stream:
            return QStringLiteral("stream %1").arg(n);
        case SourcePart::Block:
            return QStringLiteral("block %1").arg(n);
        case SourcePart::Port:
            return QStringLiteral("block %1, port %2").arg(n).arg(qulonglong(item + 1));
        case SourcePart::Link:
            return QStringLiteral("link %1").arg(n);
        case SourcePart::Symbol:
            return QStringLiteral("symbol %1").arg(n);
        case SourcePart::Line:
            return QStringLiteral("line graphic %1").arg(n);
    }
    return QString();
}

void CheckSimulation(const simdata::Simulation& sim, const QString& file,
                     const SourceLocator& where) {
    auto raise = [&](SourcePart part, size_t index, size_t item, const QString& message) {
        return InputFailure(file, where(part, index, item), message);
    };
    auto fail = [](SourcePart part, size_t index, size_t item, QString message) {
        return Fault{part, index, item, std::move(message), std::nullopt};
    };

    if (sim.sheets.isEmpty() || sim.sheets.first() != QLatin1String("Main"))
        throw InputFailure(file, QString(), QStringLiteral("expected \"Main\" as the top sheet"));
    QSet<QString> sheets;
    for (qsizetype i = 0; i < sim.sheets.size(); ++i) {
        if (sim.sheets[i].isEmpty() || sheets.contains(sim.sheets[i]))
            throw raise(SourcePart::Sheet, size_t(i), 0,
                        sim.sheets[i].isEmpty()
                            ? QStringLiteral("expected a sheet name")
                            : QStringLiteral("sheet %1 is named twice").arg(sim.sheets[i]));
        sheets.insert(sim.sheets[i]);
    }

    // The names of streams and blocks, their sheets and the symbols on one
    // side; components, ports, links and lines on the other. Each side keeps
    // its first fault, and the one a single pass in file order meets first
    // is raised: streams, then per block its names before its ports, then
    // links, symbols, lines.
    PartFault streamFault, blockFault, symbolFault;
    auto names = [&] {
        streamFault.Run([&](size_t& at) {
            SheetCheck checkSheet(sheets);
            FirstPositions<CaselessKey> streamIds(sim.streams.size()),
                streamNames(sim.streams.size());
            for (at = 0; at < sim.streams.size(); ++at) {
                const size_t i = at;
                const simdata::Stream& stream = sim.streams[i];
                if (stream.id.isEmpty())
                    throw fail(SourcePart::Stream, i, 0, QStringLiteral("expected a stream id"));
                if (stream.name.isEmpty())
                    throw fail(SourcePart::Stream, i, 0,
                               QStringLiteral("expected a name for stream %1").arg(stream.id));
                if (streamIds.Insert(Name(stream.id), qsizetype(i)) >= 0)
                    throw fail(SourcePart::Stream, i, 0,
                               QStringLiteral("stream %1 is named twice").arg(stream.id));
                if (const qsizetype first = streamNames.Insert(Name(stream.name), qsizetype(i));
                    first >= 0)
                    throw Fault{
                        SourcePart::Stream, i, 0,
                        QStringLiteral("stream name %1 is used twice, also at ").arg(stream.name),
                        std::pair{SourcePart::Stream, size_t(first)}};
                checkSheet(SourcePart::Stream, i, stream.sheet, fail);
            }
        });
        blockFault.Run([&](size_t& at) {
            SheetCheck checkSheet(sheets);
            FirstPositions<ExactKey> blockKeys(sim.blocks.size());
            FirstPositions<CaselessKey> blockNames(sim.blocks.size());
            for (at = 0; at < sim.blocks.size(); ++at) {
                const size_t i = at;
                const simdata::Block& block = sim.blocks[i];
                if (block.id.isEmpty())
                    throw fail(SourcePart::Block, i, 0, QStringLiteral("expected a block id"));
                if (blockKeys.Insert(Joined(0, block.id, block.subId), qsizetype(i)) >= 0)
                    throw fail(SourcePart::Block, i, 0,
                               QStringLiteral("block %1 (SubID %2) is named twice")
                                   .arg(block.id, block.subId));
                // The workspace keys objects by name without regard to case: a
                // second block of the name would be written over the first.
                if (!block.name.isEmpty())
                    if (const qsizetype first = blockNames.Insert(Name(block.name), qsizetype(i));
                        first >= 0)
                        throw Fault{
                            SourcePart::Block, i, 0,
                            QStringLiteral("block name %1 is used twice, also at ").arg(block.name),
                            std::pair{SourcePart::Block, size_t(first)}};
                checkSheet(SourcePart::Block, i, block.sheet, fail);
            }
        });
        symbolFault.Run([&](size_t&) {
            CheckSymbols(sim.sheets, sheets, BlockIds(sim.blocks), sim.symbols, fail);
        });
    };
    std::future<void> namesDone;
    if (sim.streams.size() + sim.blocks.size() >= kCheckApartFrom)
        namesDone = std::async(std::launch::async, names);
    else
        names();

    PartFault componentFault, portFault, linkFault, lineFault;
    componentFault.Run([&](size_t&) {
        FirstPositions<CaselessKey> components(sim.components.size());
        for (size_t i = 0; i < sim.components.size(); ++i) {
            const QString& name = sim.components[i].name;
            if (name.isEmpty())
                throw fail(SourcePart::Component, i, 0,
                           QStringLiteral("expected a component name"));
            if (components.Insert(Name(name), qsizetype(i)) >= 0)
                throw fail(SourcePart::Component, i, 0,
                           QStringLiteral("component %1 is named twice").arg(name));
        }
    });
    // Exact ids: unique once the names pass, as no two are equal even
    // ignoring case.
    FirstPositions<ExactKey> streamById(sim.streams.size());
    for (size_t i = 0; i < sim.streams.size(); ++i)
        streamById.Insert(Name(sim.streams[i].id), qsizetype(i));
    portFault.Run([&](size_t& at) {
        // stream index -> (block, port) that it leaves / enters
        struct PortRef {
            size_t block = 0, port = 0;
            bool used = false;
        };
        std::vector<PortRef> leaves(sim.streams.size()), enters(sim.streams.size());
        auto portText = [&](size_t block, size_t port) {
            return QStringLiteral("%1 port %2")
                .arg(sim.blocks[block].id, sim.blocks[block].ports[port].PortName);
        };
        for (at = 0; at < sim.blocks.size(); ++at) {
            const size_t i = at;
            const simdata::Block& block = sim.blocks[i];
            for (size_t p = 0; p < block.ports.size(); ++p) {
                const PortConnection& port = block.ports[p];
                if (port.PortName.isEmpty())
                    throw fail(SourcePart::Port, i, p,
                               QStringLiteral("expected a port name on block %1").arg(block.id));
                const qsizetype stream = streamById.Find(Name(port.StreamName));
                if (stream < 0)
                    throw fail(SourcePart::Port, i, p,
                               QStringLiteral("block %1 port %2 is connected to stream %3, which "
                                              "does not exist")
                                   .arg(block.id, port.PortName, Quoted(port.StreamName)));
                PortRef& side = (port.IsInlet ? enters : leaves)[size_t(stream)];
                if (side.used)
                    throw fail(
                        SourcePart::Port, i, p,
                        QStringLiteral("stream %1 %2 both %3 and %4")
                            .arg(port.StreamName,
                                 port.IsInlet ? QStringLiteral("enters") : QStringLiteral("leaves"),
                                 portText(side.block, side.port), portText(i, p)));
                side = {i, p, true};
            }
        }
    });
    linkFault.Run([&](size_t&) {
        for (size_t i = 0; i < sim.links.size(); ++i) {
            const StreamLink& link = sim.links[i];
            for (const QString& name : {link.FirstStream, link.SecondStream})
                if (streamById.Find(Name(name)) < 0)
                    throw fail(SourcePart::Link, i, 0,
                               QStringLiteral("the link names stream %1, which does not exist")
                                   .arg(Quoted(name)));
        }
    });
    lineFault.Run([&](size_t&) { CheckLines(sheets, streamById, sim.lines, fail); });
    if (namesDone.valid()) namesDone.get();

    auto raiseFault = [&](const Fault& fault) {
        QString message = fault.message;
        if (fault.alsoAt) message += where(fault.alsoAt->first, fault.alsoAt->second, 0);
        return raise(fault.part, fault.index, fault.item, message);
    };
    if (componentFault.fault) throw raiseFault(*componentFault.fault);
    if (streamFault.fault) throw raiseFault(*streamFault.fault);
    // A block's names are checked before its ports.
    if (blockFault.fault && (!portFault.fault || blockFault.index <= portFault.index))
        throw raiseFault(*blockFault.fault);
    for (const PartFault* part : {&portFault, &linkFault, &symbolFault, &lineFault})
        if (part->fault) throw raiseFault(*part->fault);
}

void CheckGraphics(const simdata::Simulation& plant,
                   const std::vector<simdata::SymbolPlacement>& symbols,
                   const std::vector<simdata::LinePlacement>& lines, const QString& file,
                   const SourceLocator& where) {
    auto fail = [&](SourcePart part, size_t index, size_t item, const QString& message) {
        return InputFailure(file, where(part, index, item), message);
    };
    const QSet<QString> sheets(plant.sheets.begin(), plant.sheets.end());
    FirstPositions<ExactKey> streamById(plant.streams.size());
    for (size_t i = 0; i < plant.streams.size(); ++i)
        streamById.Insert(Name(plant.streams[i].id), qsizetype(i));
    CheckSymbols(plant.sheets, sheets, BlockIds(plant.blocks), symbols, fail);
    CheckLines(sheets, streamById, lines, fail);
}

}  // namespace simreaders
