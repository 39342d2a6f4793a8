/*
 * Renders a simulation into three line-based texts and saves them side by side. CorvaneText makes
 * both the run file and the summary, with a flag that adds sheets, ports and links to the former;
 * GraphicsText makes the drawing. The small helpers check each value as it is placed in a line and
 * raise Failure for one that would break the line's layout. WriteCorvane has all the texts built
 * before it opens a file, so a simulation the format cannot hold leaves nothing on disk.
 */
#include "CorvaneWriter.h"

#include "NumberText.h"
#include "external/Failure.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// These words open lines that CorvaneText itself writes in a block section, so a result may not
// carry one as its name. The match is case-sensitive: "port" is refused, "PORT" passes.
const QSet<QString>& Directives() {
    static const QSet<QString> words{"name", "sheet", "model", "subid", "port", "error"};
    return words;
}

[[noreturn]] void Refuse(const QString& what) {
    throw Failure(QStringLiteral("Cannot write as Corvane: %1").arg(what));
}

// White space counts as a hit whatever the caller lists, which is how both Word and GfxWord come
// to reject or quote texts with spaces.
bool HasAny(const QString& text, QLatin1StringView characters) {
    for (const QChar c : text)
        if (c.isSpace() || characters.contains(c)) return true;
    return false;
}

// An id, component, port or unit: one word.
const QString& Word(const QString& text, const QString& what) {
    // Words stand between spaces or inside brackets, so an empty one or one with a bracket would
    // shift or cut the fields around it.
    if (text.isEmpty() || HasAny(text, QLatin1StringView("[]")))
        Refuse(QStringLiteral("%1 \"%2\" must be one word without brackets").arg(what, text));
    return text;
}

// A text that runs to the end of its line.
QString LineText(const QString& text, const QString& what) {
    // Tested before trimming, so a line break at the very end is refused as well, not silently
    // dropped.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        Refuse(QStringLiteral("%1 \"%2\" holds a line break").arg(what, text));
    return text.trimmed();
}

// A word goes out bare when it can, else in quotes with inner quotes doubled: Feed stays as it is,
// Feed 1 becomes "Feed 1", 2" pipe becomes "2"" pipe", and an empty text becomes "" so that its
// field still exists.
QString GfxWord(const QString& text) {
    if (!text.isEmpty() && !HasAny(text, QLatin1StringView("\""))) return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Accepts an ASCII letter followed by ASCII letters, digits or underscores: HEAT_2 passes, 2HEAT
// and an empty name do not. The explicit 128 bound is needed because isLetter() also accepts
// letters of other scripts.
bool IsResultName(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() && name[0].unicode() < 128)) return false;
    for (const QChar c : name)
        if (c.unicode() >= 128 || !(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    return true;
}

QString Real(float value) {
    return simreaders::NumberText(static_cast<double>(value));
}

// Appends one line per result, such as FLOW[H2O] = 1.5 kg/s, with the bracket and the unit left
// out when empty. The owner serves messages only.
void WriteResults(QStringList& out, const std::vector<SimResult>& results, const QString& owner,
                  bool perComponent) {
    for (const auto& result : results) {
        if (!IsResultName(result.Name) || Directives().contains(result.Name))
            Refuse(QStringLiteral("%1: result name \"%2\"").arg(owner, result.Name));
        // The number is parsed just as a check; the line below carries the original text, so its
        // digits are not reformatted.
        if (!simreaders::ParseNumber(result.Value))
            Refuse(QStringLiteral("%1: result %2 value \"%3\" is not a number")
                       .arg(owner, result.Name, result.Value));
        QString line = result.Name;
        if (!result.ComponentID.isEmpty()) {
            // In a component section the section itself names the component, so a second one in
            // brackets is refused.
            if (!perComponent)
                Refuse(QStringLiteral("%1: a component result names a component").arg(owner));
            line += QLatin1Char('[') + Word(result.ComponentID, QStringLiteral("component")) +
                    QLatin1Char(']');
        }
        line += QStringLiteral(" = ") + result.Value.trimmed();
        if (!result.Unit.isEmpty())
            line += QLatin1Char(' ') + Word(result.Unit, QStringLiteral("unit"));
        out << line;
    }
}

// Both kinds share one routine so that their common sections stay alike. The order is run data,
// sheets, components, streams, blocks, links and the end mark.
QByteArray CorvaneText(const simdata::Simulation& sim, bool run) {
    QStringList out;
    out << (run ? QStringLiteral("CORVANE RUN 1.0") : QStringLiteral("CORVANE SUMMARY 1.0"));
    out << QStringLiteral("[RUN]");
    // The optional run fields are skipped when empty, whereas the name lines of streams and blocks
    // are written even with nothing after the word.
    if (!sim.runName.isEmpty()) out << QStringLiteral("name ") + LineText(sim.runName, "run name");
    if (!sim.runDate.isEmpty()) out << QStringLiteral("date ") + LineText(sim.runDate, "run date");
    if (!sim.runDescription.isEmpty())
        out << QStringLiteral("description ") + LineText(sim.runDescription, "run description");
    out << QStringLiteral("diagram ") + simreaders::NumberText(sim.diagramValue);
    if (run) {
        out << QString() << QStringLiteral("[SHEETS]");
        for (const auto& sheet : sim.sheets) out << LineText(sheet, "sheet");
    }
    for (const auto& component : sim.components) {
        out << QString() << QStringLiteral("[COMPONENT %1]").arg(Word(component.name, "component"));
        WriteResults(out, component.results, component.name, false);
    }
    for (const auto& stream : sim.streams) {
        out << QString() << QStringLiteral("[STREAM %1]").arg(Word(stream.id, "stream id"));
        out << QStringLiteral("name ") + LineText(stream.name, "stream name");
        if (run) out << QStringLiteral("sheet ") + LineText(stream.sheet, "sheet");
        WriteResults(out, stream.results, stream.id, true);
    }
    for (const auto& block : sim.blocks) {
        out << QString() << QStringLiteral("[BLOCK %1]").arg(Word(block.id, "block id"));
        out << QStringLiteral("model ") + Word(block.type, "model code");
        out << QStringLiteral("name ") + LineText(block.name, "block name");
        // SubID "1" is implied by leaving the line out. An empty SubID is not the same as "1": it
        // reaches Word and is refused.
        if (block.subId != QLatin1String("1"))
            out << QStringLiteral("subid ") + Word(block.subId, "SubID");
        if (run) {
            out << QStringLiteral("sheet ") + LineText(block.sheet, "sheet");
            for (const auto& port : block.ports)
                out << QStringLiteral("port %1 %2 %3")
                           .arg(Word(port.PortName, "port"),
                                port.IsInlet ? QStringLiteral("in") : QStringLiteral("out"),
                                Word(port.StreamName, "stream id"));
        }
        for (const auto& error : block.errors) {
            const QString text = LineText(error, "error text");
            // The check follows the trimming, so an error of blanks alone is refused too.
            if (text.isEmpty())
                Refuse(QStringLiteral("block %1 has an empty error text").arg(block.id));
            out << QStringLiteral("error ") + text;
        }
        WriteResults(out, block.results, block.id, true);
    }
    // An empty link list leaves out the whole section, unlike the sheets, whose heading is written
    // in a run file even with no sheet below it.
    if (run && !sim.links.empty()) {
        out << QString() << QStringLiteral("[LINKS]");
        for (const auto& link : sim.links)
            out << QStringLiteral("%1 %2 %3")
                       .arg(Word(link.FirstStream, "stream id"),
                            Word(link.SecondStream, "stream id"), LineText(link.Kind, "link kind"));
    }
    // The last empty entry makes join() end the text with a line feed after the end mark; the
    // first one gives the blank line before it.
    out << QString() << QStringLiteral("[END]") << QString();
    return out.join(QLatin1Char('\n')).toUtf8();
}

QByteArray GraphicsText(const simdata::Simulation& sim) {
    QStringList out{QStringLiteral("KELVOGFX 1")};
    // The symbols and lines are scanned once per sheet and picked by an exact match of the sheet
    // name, which groups them under their heading while keeping their order in the simulation.
    for (const auto& sheet : sim.sheets) {
        out << QString() << QStringLiteral("SHEET ") + GfxWord(sheet);
        for (const auto& s : sim.symbols) {
            if (s.sheet != sheet) continue;
            const auto& g = s.graphic;
            // All nine texts go into a single arg() call, which replaces the markers in one pass,
            // so an id holding "%2" is not taken for a marker.
            out << QStringLiteral("SYMBOL %1 %2 %3 %4 %5 %6 %7 %8 %9")
                       .arg(GfxWord(s.objectId),
                            GfxWord(g.Symbol.isEmpty() ? QStringLiteral("-") : g.Symbol), Real(g.X),
                            Real(g.Y), Real(g.Scale), Real(g.Rotate), QString::number(g.Flags),
                            Real(g.LabelX), Real(g.LabelY));
        }
        for (const auto& l : sim.lines) {
            if (l.sheet != sheet) continue;
            const auto& g = l.graphic;
            QString line = QStringLiteral("LINE %1 %2 %3")
                               .arg(GfxWord(l.objectId), Real(g.LabelX), Real(g.LabelY));
            // A point without a value becomes a lone dash and keeps its place in the list, as in "
            // 1,2 - 3,4".
            for (const auto& point : g.Points)
                line += point ? QStringLiteral(" %1,%2").arg(Real(point->X), Real(point->Y))
                              : QStringLiteral(" -");
            out << line;
        }
    }
    out << QString() << QStringLiteral("END") << QString();
    return out.join(QLatin1Char('\n')).toUtf8();
}

void Save(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier file at this path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace

CorvaneTexts CorvaneTextsOf(const simdata::Simulation& simulation) {
    return {CorvaneText(simulation, true), CorvaneText(simulation, false),
            GraphicsText(simulation)};
}

void WriteCorvane(const simdata::Simulation& simulation, const QString& path) {
    const CorvaneTexts texts = CorvaneTextsOf(simulation);
    const QFileInfo info(path);
    const QDir folder = info.dir();
    // Each file is committed on its own: if the graphics cannot be saved, the new run file is
    // already in place.
    Save(path, texts.run);
    // completeBaseName() cuts only the last suffix, so plant.v2.crv gets plant.v2.crg and not
    // plant.crg.
    Save(folder.filePath(info.completeBaseName() + QStringLiteral(".crg")), texts.graphics);
    Save(folder.filePath(info.completeBaseName() + QStringLiteral(".sum")), texts.summary);
}
