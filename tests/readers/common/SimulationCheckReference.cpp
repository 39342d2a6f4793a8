/*
 * Throws an InputFailure for the first rule a plant breaks and returns normally when it breaks
 * none. Sheets come first, then components, streams, blocks with their ports, links, symbols and
 * lines. Later steps look names up in the sets and hashes filled by earlier ones, so the order
 * cannot be changed freely. The order of checks within a step matters too, since it decides which
 * message a plant with several faults gets. Some tables keep views into the plant's own strings,
 * which must stay alive and unchanged during the check.
 */
#include "SimulationCheckReference.h"
// The plant check as it stood before its name index was rebuilt: the
// comparison test holds the new check to the same first-found message.

#include "InputFailure.h"

#include <QHash>
#include <QSet>

namespace simreaders::reference {

namespace {

// A name compared without regard to letter case, hashed without making a
// folded copy: big plants have tens of thousands of names.
struct Caseless {
    // Only a view: a key stored in a hash is good only while the string it was made from lives
    // unchanged.
    QStringView text;

    // What QChar::toCaseFolded gives, in one step for ASCII (most names).
    static char16_t Folded(QChar c) {
        const char16_t u = c.unicode();
        // 'Q' (0x51) becomes 'q' (0x71); digits, signs and small letters come back as they are.
        if (u < 0x80) return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
        return c.toCaseFolded().unicode();
    }
    friend bool operator==(Caseless a, Caseless b) {
        // Two ASCII names are equal folded when they are char for char;
        // any other character goes to Qt's comparison, which folds more
        // than one letter onto an ASCII one.
        if (a.text.size() == b.text.size()) {
            qsizetype i = 0;
            for (; i < a.text.size(); ++i) {
                const char16_t x = a.text[i].unicode(), y = b.text[i].unicode();
                if (x >= 0x80 || y >= 0x80) break;
                if (Folded(QChar(x)) != Folded(QChar(y))) return false;
            }
            // The loop ran to the end without a break, so both names were ASCII throughout and
            // matched. After a break, or with unequal sizes, Qt compares the whole texts from the
            // start.
            if (i == a.text.size()) return true;
        }
        return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
    }
    friend size_t qHash(Caseless key, size_t seed = 0) {
        size_t hash = 0;
        // Must fold as the comparison does, or equal names would land in different buckets and a
        // repeat would be missed. "ab" and "AB" both give 97 * 31 + 98 = 3105. Long names
        // overflow, which for size_t just wraps.
        for (const QChar c : key.text) hash = hash * 31 + Folded(c);
        // Mixed: the table uses the low bits, and names that differ only in
        // their last digits would otherwise crowd neighbouring buckets.
        return qHash(hash, seed);
    }
};

// First position of each key; reports the second. The keys must outlive it.
class UniqueNames {
public:
    // The choice holds for the object's whole life: one of the two tables is used and the other
    // stays empty.
    explicit UniqueNames(bool ignoreCase) : m_IgnoreCase(ignoreCase) {}
    // The earlier position of the same key, or -1 after recording it.
    qsizetype Insert(const QString& key, qsizetype position) {
        if (m_IgnoreCase) {
            const auto it = m_Caseless.constFind(Caseless{key});
            if (it != m_Caseless.constEnd()) return it.value();
            // Stores a view of the caller's string, so a temporary must not be passed in this
            // mode. A repeated key returns before this line, which keeps the first position in
            // place.
            m_Caseless.insert(Caseless{key}, position);
            return -1;
        }
        const auto it = m_Exact.constFind(key);
        if (it != m_Exact.constEnd()) return it.value();
        // This table holds a QString of its own, so here a key built on the fly may be passed.
        m_Exact.insert(key, position);
        return -1;
    }

private:
    bool m_IgnoreCase;
    QHash<Caseless, qsizetype> m_Caseless;
    QHash<QString, qsizetype> m_Exact;
};

}  // namespace

void CheckSimulation(const simdata::Simulation& sim, const QString& file,
                     const SourceLocator& where) {
    // Builds the exception and leaves the throwing to the caller. The locator is asked only once
    // something has failed, so a good plant costs no lookups of source positions.
    auto fail = [&](SourcePart part, size_t index, size_t item, const QString& message) {
        return InputFailure(file, where(part, index, item), message);
    };

    // The emptiness test has to come first, as first() needs a list with an element.
    if (sim.sheets.isEmpty() || sim.sheets.first() != QLatin1String("Main"))
        throw InputFailure(file, QString(), QStringLiteral("expected \"Main\" as the top sheet"));
    QSet<QString> sheets;
    for (qsizetype i = 0; i < sim.sheets.size(); ++i) {
        if (sim.sheets[i].isEmpty() || sheets.contains(sim.sheets[i]))
            throw fail(SourcePart::Sheet, size_t(i), 0,
                       sim.sheets[i].isEmpty()
                           ? QStringLiteral("expected a sheet name")
                           : QStringLiteral("sheet %1 is named twice").arg(sim.sheets[i]));
        sheets.insert(sim.sheets[i]);
    }
    // An empty sheet name fails here as well, since the loop above let none into the set.
    auto checkSheet = [&](SourcePart part, size_t index, const QString& sheet) {
        if (!sheets.contains(sheet))
            throw fail(part, index, 0,
                       QStringLiteral("sheet %1 is not one of the sheets").arg(Quoted(sheet)));
    };

    UniqueNames components(true);
    for (size_t i = 0; i < sim.components.size(); ++i) {
        // A reference, not a copy: the table keeps a view of this string after the loop body ends.
        const QString& name = sim.components[i].name;
        if (name.isEmpty())
            throw fail(SourcePart::Component, i, 0, QStringLiteral("expected a component name"));
        if (components.Insert(name, qsizetype(i)) >= 0)
            throw fail(SourcePart::Component, i, 0,
                       QStringLiteral("component %1 is named twice").arg(name));
    }

    // Ids and names have separate tables, so one stream may bear a name that is another's id.
    UniqueNames streamIds(true), streamNames(true);
    // Looked up with exact case, although ids differing only in case are refused: with a stream
    // "S1", a port naming "s1" finds nothing.
    QHash<QString, size_t> streamById;
    for (size_t i = 0; i < sim.streams.size(); ++i) {
        const simdata::Stream& stream = sim.streams[i];
        if (stream.id.isEmpty())
            throw fail(SourcePart::Stream, i, 0, QStringLiteral("expected a stream id"));
        if (stream.name.isEmpty())
            throw fail(SourcePart::Stream, i, 0,
                       QStringLiteral("expected a name for stream %1").arg(stream.id));
        if (streamIds.Insert(stream.id, qsizetype(i)) >= 0)
            throw fail(SourcePart::Stream, i, 0,
                       QStringLiteral("stream %1 is named twice").arg(stream.id));
        // Positions start at 0, so a clash with the very first stream returns 0 and the test must
        // be >= 0, not > 0.
        if (const qsizetype first = streamNames.Insert(stream.name, qsizetype(i)); first >= 0)
            throw fail(SourcePart::Stream, i, 0,
                       QStringLiteral("stream name %1 is used twice, also at %2")
                           .arg(stream.name, where(SourcePart::Stream, size_t(first), 0)));
        checkSheet(SourcePart::Stream, i, stream.sheet);
        streamById.insert(stream.id, i);
    }

    UniqueNames blockKeys(false), blockNames(true);
    // stream index -> (block, port) that it leaves / enters
    struct PortRef {
        size_t block = 0, port = 0;
        // Tells an end not yet connected from one connected to block 0, port 0, which has the same
        // two numbers.
        bool used = false;
    };
    std::vector<PortRef> leaves(sim.streams.size()), enters(sim.streams.size());
    auto portText = [&](size_t block, size_t port) {
        return QStringLiteral("%1 port %2")
            .arg(sim.blocks[block].id, sim.blocks[block].ports[port].PortName);
    };
    for (size_t i = 0; i < sim.blocks.size(); ++i) {
        const simdata::Block& block = sim.blocks[i];
        if (block.id.isEmpty())
            throw fail(SourcePart::Block, i, 0, QStringLiteral("expected a block id"));
        // The separator keeps pairs apart that would otherwise join to the same text, such as "B1"
        // with "2" and "B" with "12". The joined key is a temporary, which is why this table is
        // the exact one.
        if (blockKeys.Insert(block.id + QChar(0x1f) + block.subId, qsizetype(i)) >= 0)
            throw fail(
                SourcePart::Block, i, 0,
                QStringLiteral("block %1 (SubID %2) is named twice").arg(block.id, block.subId));
        // The workspace keys objects by name without regard to case: a second
        // block of the name would be written over the first.
        if (!block.name.isEmpty())
            if (const qsizetype first = blockNames.Insert(block.name, qsizetype(i)); first >= 0)
                throw fail(SourcePart::Block, i, 0,
                           QStringLiteral("block name %1 is used twice, also at %2")
                               .arg(block.name, where(SourcePart::Block, size_t(first), 0)));
        checkSheet(SourcePart::Block, i, block.sheet);
        for (size_t p = 0; p < block.ports.size(); ++p) {
            const PortConnection& port = block.ports[p];
            if (port.PortName.isEmpty())
                throw fail(SourcePart::Port, i, p,
                           QStringLiteral("expected a port name on block %1").arg(block.id));
            // The port's StreamName is matched against stream ids, not against the streams' names.
            const auto stream = streamById.constFind(port.StreamName);
            if (stream == streamById.constEnd())
                throw fail(SourcePart::Port, i, p,
                           QStringLiteral("block %1 port %2 is connected to stream %3, which does "
                                          "not exist")
                               .arg(block.id, port.PortName, Quoted(port.StreamName)));
            // An inlet port is where the stream enters a block. Each stream may have one port of
            // either kind; a second of the same kind is refused, while an end left unconnected
            // passes. This is a reference, so the assignment below records the port in the vector.
            PortRef& side = (port.IsInlet ? enters : leaves)[stream.value()];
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

    for (size_t i = 0; i < sim.links.size(); ++i) {
        const StreamLink& link = sim.links[i];
        // Both ends must be known ids, the first being tested first. An empty end fails too,
        // because no stream has an empty id.
        for (const QString& name : {link.FirstStream, link.SecondStream})
            if (!streamById.contains(name))
                throw fail(SourcePart::Link, i, 0,
                           QStringLiteral("the link names stream %1, which does not exist")
                               .arg(Quoted(name)));
    }

    // Symbols give an id without a SubID, so blocks sharing an id count as one here.
    QSet<QString> blockIds;
    for (const auto& block : sim.blocks) blockIds.insert(block.id);
    QSet<QString> drawn;
    for (size_t i = 0; i < sim.symbols.size(); ++i) {
        // indexOf gives -1 for an unknown sheet and 0 for the top one, and both are refused. With
        // sheets "Main" and "A", a symbol of "A" gives 1 and passes.
        const auto& symbol = sim.symbols[i];
        // A sheet below the top may be drawn as a block of its parent sheet.
        if (!blockIds.contains(symbol.objectId) && sim.sheets.indexOf(symbol.objectId) <= 0)
            throw fail(SourcePart::Symbol, i, 0,
                       QStringLiteral("the symbol is of block %1, which does not exist")
                           .arg(Quoted(symbol.objectId)));
        checkSheet(SourcePart::Symbol, i, symbol.sheet);
        // Blocks and streams share the drawn set: the leading "B" or "S" stops a block and a
        // stream of the same id on one sheet from clashing. The sheet is part of the key, so one
        // block may be drawn once on each of several sheets.
        const QString key = QStringLiteral("B") + symbol.objectId + QChar(0x1f) + symbol.sheet;
        if (drawn.contains(key))
            throw fail(SourcePart::Symbol, i, 0,
                       QStringLiteral("block %1 is drawn twice on sheet %2")
                           .arg(symbol.objectId, symbol.sheet));
        drawn.insert(key);
    }
    for (size_t i = 0; i < sim.lines.size(); ++i) {
        const auto& line = sim.lines[i];
        // Checked before the key is made, so a line of an unknown stream gets this message even
        // when it is also drawn twice.
        if (!streamById.contains(line.objectId))
            throw fail(SourcePart::Line, i, 0,
                       QStringLiteral("the line is of stream %1, which does not exist")
                           .arg(Quoted(line.objectId)));
        checkSheet(SourcePart::Line, i, line.sheet);
        const QString key = QStringLiteral("S") + line.objectId + QChar(0x1f) + line.sheet;
        if (drawn.contains(key))
            throw fail(SourcePart::Line, i, 0,
                       QStringLiteral("stream %1 is drawn twice on sheet %2")
                           .arg(line.objectId, line.sheet));
        drawn.insert(key);
    }
}

}  // namespace simreaders::reference
