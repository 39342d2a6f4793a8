#include "CorvaneParser.h"

#include "CorvaneLines.h"
#include "InputFailure.h"
#include "NumberText.h"
#include "external/Failure.h"

#include <QHash>
#include <QSet>

#include <charconv>
#include <cmath>
#include <unordered_set>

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

// Result names, units and component ids repeat on almost every line; one
// shared copy of each saves an allocation per use.
class StringPool {
public:
    const QString& Get(QStringView text) {
        const auto it = m_Strings.find(text);
        if (it != m_Strings.end()) return *it;
        return *m_Strings.insert(text.toString()).first;
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    std::unordered_set<QString, Hash, Equal> m_Strings;
};

enum class Section { None, Run, Sheets, Component, Stream, Block, Links, End };

class CorvaneParser {
public:
    CorvaneParser(const QByteArray& bytes, const QString& fileName, CorvaneFileKind kind,
                  const CorvaneModels& models, const CorvaneSchema& schema, bool pack)
        : m_Lines(bytes, fileName),
          m_File(fileName),
          m_Kind(kind),
          m_Models(models),
          m_Schema(schema),
          m_Packed(pack ? std::make_shared<simdata::Simulation::Packed>() : nullptr) {}

    simdata::Simulation Run(CorvaneLocations* locations) {
        ReadHeader();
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
        if (m_Section != Section::End)
            Fail(QStringLiteral("expected [END], the file ends early (truncated?)"));
        CheckReferences();
        if (locations) *locations = std::move(m_Where);
        m_Sim.packed = std::move(m_Packed);
        return std::move(m_Sim);
    }

private:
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
        switch (m_Section) {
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

    // "word rest of line"
    static std::pair<QStringView, QStringView> Directive(QStringView text) {
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        if (space < 0) return {text, QStringView()};
        return {text.left(space), text.mid(space + 1).trimmed()};
    }

    void ReadRun(QStringView text) {
        const auto [word, rest] = Directive(text);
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
        m_SheetRefs.push_back({m_Line, sheet});
    }

    void ReadStream(QStringView text) {
        auto& stream = m_Sim.streams.back();
        const auto [word, rest] = Directive(text);
        if (word == QLatin1String("name")) {
            if (rest.isEmpty()) Fail(QStringLiteral("expected \"name <display name>\""));
            stream.name = rest.toString();
        } else if (word == QLatin1String("sheet")) {
            ReadSheetDirective(stream.sheet, rest);
        } else {
            ReadResult(text, stream.results, true);
        }
    }

    void ReadBlock(QStringView text) {
        auto& block = m_Sim.blocks.back();
        const auto [word, rest] = Directive(text);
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
        } else if (word == QLatin1String("port")) {
            ReadPort(block, rest);
        } else {
            ReadResult(text, block.results, true);
        }
    }

    void ReadPort(simdata::Block& block, QStringView rest) {
        if (!IsRun())
            Fail(QStringLiteral("\"port\" lines belong in the run file (.crv), not in a summary"));
        const QStringList words = rest.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() != 3 ||
            (words[1] != QLatin1String("in") && words[1] != QLatin1String("out")))
            Fail(QStringLiteral("expected \"port <port> in|out <stream>\""));
        const QString key = words[0] + QChar(0x1f) + words[2];
        if (m_BlockPorts.contains(key))
            Fail(QStringLiteral("block %1 connects stream %2 to port %3 twice")
                     .arg(block.id, words[2], words[0]));
        m_BlockPorts.insert(key);
        block.ports.push_back(PortConnection{words[2], words[1] == QLatin1String("in"), words[0]});
        m_Ports.push_back({m_Line, block.id, words[2]});
        m_Where.ports.back().push_back(m_Line);
    }

    // "NAME = value [unit]" or "NAME[COMPONENT] = value [unit]"; scanned by
    // hand, as this is the line almost every line of a large file is.
    bool SplitResult(QStringView text, SimResult& result) {
        auto isLetter = [](QChar c) {
            return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                   (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        };
        auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        const qsizetype n = text.size();
        qsizetype i = 0;
        if (n == 0 || !isLetter(text[0])) return false;
        while (i < n && (isLetter(text[i]) || isDigit(text[i]) || text[i] == QLatin1Char('_'))) ++i;
        result.Name = m_Pool.Get(text.left(i));
        if (i < n && text[i] == QLatin1Char('[')) {
            const qsizetype open = ++i;
            while (i < n && text[i] != QLatin1Char(']') && text[i] != QLatin1Char(' ')) ++i;
            if (i >= n || text[i] != QLatin1Char(']') || i == open) return false;
            result.ComponentID = m_Pool.Get(text.mid(open, i - open));
            ++i;
        }
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        if (i >= n || text[i] != QLatin1Char('=')) return false;
        ++i;
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        const qsizetype value = i;
        while (i < n && text[i] != QLatin1Char(' ')) ++i;
        if (i == value) return false;
        result.Value = text.mid(value, i - value).toString();
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        const qsizetype unit = i;
        while (i < n && text[i] != QLatin1Char(' ')) ++i;
        if (i > unit) result.Unit = m_Pool.Get(text.mid(unit, i - unit));
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        return i == n;
    }

    void ReadResult(QStringView text, std::vector<SimResult>& results, bool perComponent) {
        SimResult result;
        if (!SplitResult(text, result)) {
            const QString expected =
                m_Section == Section::Stream ? QStringLiteral("name, sheet or a result")
                : m_Section == Section::Block
                    ? QStringLiteral("model, name, subid, sheet, port, error or a result")
                    : QStringLiteral("a result");
            Fail(QStringLiteral("expected %1 \"NAME = <number> [unit]\", found \"%2\"")
                     .arg(expected, Clip(text)));
        }
        if (!result.ComponentID.isEmpty()) {
            if (!perComponent) Fail(QStringLiteral("a component's result cannot name a component"));
            // Components usually come first; only later ones wait for the end.
            if (!m_ComponentLine.contains(result.ComponentID))
                m_ComponentRefs.push_back({m_Line, result.ComponentID});
        }
        if (!IsNumber(result.Value))
            Fail(QStringLiteral("expected a number for result %1, found \"%2\"")
                     .arg(result.Name, Clip(result.Value)));
        results.push_back(std::move(result));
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
    std::shared_ptr<simdata::Simulation::Packed> m_Packed;  // null: results stay in objects
    StringPool m_Pool;
    CorvaneLocations m_Where{{1}, {}, {}, {}, {}, {}};

    int m_Line = 0;
    Section m_Section = Section::None;
    bool m_SawRun = false, m_SawSheets = false, m_SawLinks = false, m_BlockHasModel = false;
    int m_Objects = 0;
    int m_SheetsLine = 0;
    QHash<QString, int> m_ComponentLine, m_StreamLine, m_BlockLine;
    QSet<QString> m_SheetSet{QStringLiteral("Main")}, m_BlockPorts;
    std::vector<std::pair<int, QString>> m_SheetRefs;
    std::vector<PendingPort> m_Ports;
    std::vector<PendingLink> m_Links;
    std::vector<PendingComponentRef> m_ComponentRefs;
};

}  // namespace

simdata::Simulation ParseCorvane(const QByteArray& bytes, const QString& fileName,
                                 CorvaneFileKind kind, const CorvaneModels& models,
                                 const CorvaneSchema& schema, CorvaneLocations* locations) {
    return CorvaneParser(bytes, fileName, kind, models, schema, false).Run(locations);
}

simdata::Simulation ParseCorvanePacked(const QByteArray& bytes, const QString& fileName,
                                       CorvaneFileKind kind, const CorvaneModels& models,
                                       const CorvaneSchema& schema, CorvaneLocations* locations) {
    return CorvaneParser(bytes, fileName, kind, models, schema, true).Run(locations);
}

CorvaneFileKind CorvaneKindOf(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".sum"), Qt::CaseInsensitive) ? CorvaneFileKind::Summary
                                                                         : CorvaneFileKind::Run;
}
