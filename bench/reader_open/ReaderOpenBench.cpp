// Opening a generated plant of 10,000 streams and 3,000 blocks through each
// installed reader and walking every result, against reading the same file
// into memory and splitting it into lines, and against the format's parser
// alone. The rounds alternate (line split, parser, reader) and the best of
// each side counts. Prints reader / line split (the goal is 5 or less) and
// reader / parser alone.
//
// To add a format: give it a writer (see readers/common/PlantWriter.h, so
// plantgen and this benchmark write it) and a row in kReaders below.

#include "PlantFormats.h"
#include "PlantGenerator.h"

#include "external/ReaderRegistry.h"
#include "external/SettingsKey.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <expat.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <pugixml.hpp>

#include <malloc.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Parsing alone with the parser the reader uses (RapidJSON's SAX reader, expat,
// pugixml): what no reader of that format can go below. Optional.
void JsonParseOnly(const QString& path);
void XmlParseOnly(const QString& path);
// The Brantel reader reads a good file with pugixml, in place.
void PugixmlParseOnly(const QString& path);

struct ReaderRow {
    const char* format;  // as PlantFormats names it
    const char* server;
    // Settings values of the simulator key (relative to the share folder).
    const char* units;
    const char* properties;
    const char* config;
    const char* schema;
    void (*parseOnly)(const QString& path);
};

const ReaderRow kReaders[] = {
    {"pellora", "PELLORA.RESULTS", "readers/pellora/units.txt", "readers/pellora/properties.txt",
     "", "readers/pellora/schema.json", &JsonParseOnly},
    {"corvane", "CORVANE.RESULTS", "readers/corvane/units.txt", "readers/corvane/properties.txt",
     "readers/corvane/models.json", "readers/corvane/schema.json", nullptr},
    {"brantel", "BRANTEL.CASE", "readers/brantel/units.txt", "readers/brantel/properties.txt",
     "readers/brantel/models.txt", "readers/brantel/schema.xml", &PugixmlParseOnly},
    // The unzipped document, so that the line scan reads the same text.
    {"dwsim-xml", "DWSIM.FLOWSHEET", "readers/dwsim/units.txt", "readers/dwsim/properties.txt",
     "readers/dwsim/models.txt", "", &XmlParseOnly},
};

// The one key a reader asks for: its simulator's, with fixed values.
class FixedKey : public SettingsKey {
public:
    explicit FixedKey(QHash<QString, QString> values) : m_Values(std::move(values)) {}
    std::unique_ptr<SettingsKey> OpenSubKey(const QString&) override {
        return std::make_unique<FixedKey>(m_Values);
    }
    std::vector<std::unique_ptr<SettingsKey>> SubKeys() override { return {}; }
    QString KeyName() const override { return QStringLiteral("Bench"); }
    QString KeyPath() const override { return QStringLiteral("Simulators\\Bench"); }
    void SetScope(int) override {}
    int Scope() const override { return 0; }
    QString GetValue(const QString& name) override { return m_Values.value(name.toLower()); }
    void SetValue(const QString&, const QString&) override {}
    SettingsValues Values() override { return SettingsValues({}); }

private:
    QHash<QString, QString> m_Values;
};

// Keeps the compiler from dropping the work.
qsizetype g_Sink = 0;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw Failure("Cannot read " + path);
    return file.readAll();
}

// One pass of RapidJSON's SAX reader, with the flags the Pellora reader uses.
void JsonParseOnly(const QString& path) {
    const QByteArray data = ReadAll(path);
    struct Count : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Count> {
        bool Default() {
            ++g_Sink;
            return true;
        }
    } count;
    rapidjson::Reader reader;
    rapidjson::MemoryStream stream(data.constData(), size_t(data.size()));
    constexpr unsigned kFlags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag;
    if (reader.Parse<kFlags>(stream, count).IsError()) g_Sink = -1;
}

// One pass of expat over every element and attribute.
void XmlParseOnly(const QString& path) {
    const QByteArray data = ReadAll(path);
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(
        parser,
        [](void*, const XML_Char*, const XML_Char** attributes) {
            for (const XML_Char** a = attributes; *a; a += 2) ++g_Sink;
        },
        nullptr);
    if (XML_Parse(parser, data.constData(), int(data.size()), XML_TRUE) != XML_STATUS_OK)
        g_Sink = -1;
    XML_ParserFree(parser);
}

// pugixml's in-place parse, as the Brantel reader's fast pass does it, and
// a walk over every element and attribute.
void PugixmlParseOnly(const QString& path) {
    QByteArray data = ReadAll(path);
    pugi::xml_document document;
    const unsigned options = pugi::parse_default | pugi::parse_doctype | pugi::parse_declaration |
                             pugi::parse_comments | pugi::parse_pi;
    if (!document.load_buffer_inplace(data.data(), size_t(data.size()), options,
                                      pugi::encoding_utf8)) {
        g_Sink = -1;
        return;
    }
    struct Counter : pugi::xml_tree_walker {
        bool for_each(pugi::xml_node& node) override {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                ++g_Sink;
            return true;
        }
    } counter;
    document.traverse(counter);
}

// What the parser alone is, in the output.
const char* ParserAloneLabel(void (*parseOnly)(const QString&)) {
    return parseOnly == &PugixmlParseOnly ? "pugixml's parse of a good file" : "the parser";
}

void SplitIntoLines(const QString& path) {
    const QString text = QString::fromUtf8(ReadAll(path));
    const QStringList lines = text.split(QLatin1Char('\n'));
    g_Sink += lines.size();
}

// Resident and peak resident memory of this process, in bytes (Linux).
struct Memory {
    qint64 resident = 0, peak = 0;
    qint64 inUse = 0;  // of the heap
};

Memory MemoryNow() {
    Memory memory;
    const struct mallinfo2 heap = mallinfo2();
    memory.inUse = qint64(heap.uordblks + heap.hblkhd);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        auto kb = [&line] { return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024; };
        if (line.startsWith("VmRSS:")) memory.resident = kb();
        if (line.startsWith("VmHWM:")) memory.peak = kb();
    }
    return memory;
}

// Starts a new peak at the present resident size, after giving the heap's
// free pages back so that they count again when reused.
void ResetPeak() {
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

std::unique_ptr<ResultsReader> OpenReader(const ReaderRow& row, const QString& path);

void OpenAndWalk(const ReaderRow& row, const QString& path) {
    auto reader = OpenReader(row, path);
    const QStringList sheets = reader->SheetNames();
    auto walk = [](const SimObjectResults& object) {
        for (const SimResult& result : object.Results) g_Sink += result.Value.size();
        g_Sink += object.ErrorKeys.size();
    };
    const auto components = reader->ComponentIds();
    for (const QString& name : components.Items()) walk(reader->GetComponent(name));
    const auto streams = reader->StreamIds();
    for (const auto& entry : streams.Items()) walk(reader->GetStream(entry.id));
    const auto blocks = reader->BlockIds();
    for (const auto& entry : blocks.Items()) {
        walk(reader->GetBlock(entry.id, entry.SubID, entry.BlockType));
        for (const QString& sheet : sheets)
            if (auto ports = reader->GetBlockConnectivity(entry.id, entry.SubID, sheet))
                g_Sink += qsizetype(ports->Ports.size());
    }
    if (auto links = reader->StreamLinks()) g_Sink += qsizetype(links->size());
    reader->CloseResults();
}

std::unique_ptr<ResultsReader> OpenReader(const ReaderRow& row, const QString& path) {
    QHash<QString, QString> values{{"units", QString::fromLatin1(row.units)},
                                   {"properties", QString::fromLatin1(row.properties)},
                                   {"config", QString::fromLatin1(row.config)},
                                   {"schema", QString::fromLatin1(row.schema)}};
    auto reader = ReaderRegistry::Installed().CreateReader(
        QString::fromLatin1(row.server),
        [values](const QString&) { return std::make_unique<FixedKey>(values); });
    if (!reader->OpenResults(path, QStringLiteral("Simulators\\Bench")))
        throw Failure("The reader did not open " + path);
    return reader;
}

// Best seconds of each piece of work over rounds that alternate between
// them, so that a slow moment of the machine falls on every side alike.
std::vector<double> BestOfAlternating(int runs, const std::vector<std::function<void()>>& work) {
    std::vector<double> best(work.size(), 1e30);
    for (int i = 0; i < runs; ++i)
        for (size_t w = 0; w < work.size(); ++w) {
            QElapsedTimer timer;
            timer.start();
            work[w]();
            best[w] = std::min(best[w], double(timer.nsecsElapsed()) / 1e9);
        }
    return best;
}

// What the reader holds once the file is open (heap in use), and its peak
// on the way (resident), over what was there before.
QString OpenMemory(const ReaderRow& row, const QString& path, const QString& label) {
    ResetPeak();
    const Memory before = MemoryNow();
    auto opened = OpenReader(row, path);
    const Memory open = MemoryNow();
    const double file = double(QFile(path).size());
    return QStringLiteral(
               "%1: memory held while open %2 MB (%3 x the file), peak "
               "while opening %4 MB (%5 x the file)")
        .arg(label)
        .arg(double(open.inUse - before.inUse) / 1e6, 0, 'f', 1)
        .arg(double(open.inUse - before.inUse) / file, 0, 'f', 2)
        .arg(double(open.peak - before.resident) / 1e6, 0, 'f', 1)
        .arg(double(open.peak - before.resident) / file, 0, 'f', 2);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    PlantSize size;
    size.streams = 10000;
    size.blocks = 3000;
    const simdata::Simulation plant = GeneratePlant(size, 7);
    out << "Plant: " << size.streams << " streams, " << size.blocks << " blocks, "
        << size.components << " components; best of " << runs << " alternating rounds" << Qt::endl;
    int measured = 0;
    try {
        for (const ReaderRow& row : kReaders) {
            // SIMIMPORT_BENCH_FORMAT=brantel measures one format alone.
            const QString only = qEnvironmentVariable("SIMIMPORT_BENCH_FORMAT");
            if (!only.isEmpty() && only != QLatin1String(row.format)) continue;
            const auto& formats = PlantFormats();
            const auto format = std::find_if(
                formats.begin(), formats.end(),
                [&](const PlantFormat& f) { return qstrcmp(f.name, row.format) == 0; });
            if (format == formats.end() || ReaderRegistry::Installed()
                                               .PluginFileOf(QString::fromLatin1(row.server))
                                               .isEmpty()) {
                out << row.format << ": no writer or no plugin in this build, skipped" << Qt::endl;
                continue;
            }
            const QString path = dir.filePath(QStringLiteral("plant.") + format->extension);
            format->write(plant, path);
            std::vector<std::function<void()>> work{[&] { SplitIntoLines(path); },
                                                    [&] { OpenAndWalk(row, path); }};
            if (row.parseOnly) work.push_back([&] { row.parseOnly(path); });
            const std::vector<double> best = BestOfAlternating(runs, work);
            const double lines = best[0], reader = best[1];
            out << QStringLiteral(
                       "%1: file %2 MB, split into lines %3 ms, open and walk %4 ms, "
                       "reader / line split %5 (goal <= 5)")
                       .arg(QString::fromLatin1(row.format))
                       .arg(double(QFile(path).size()) / 1e6, 0, 'f', 1)
                       .arg(lines * 1e3, 0, 'f', 1)
                       .arg(reader * 1e3, 0, 'f', 1)
                       .arg(reader / lines, 0, 'f', 2)
                << Qt::endl;
            if (row.parseOnly) {
                const double parse = best[2];
                out << QStringLiteral(
                           "%1: %5 alone %2 ms (parser / line split %3), "
                           "reader / parser alone %4")
                           .arg(QString::fromLatin1(row.format))
                           .arg(parse * 1e3, 0, 'f', 1)
                           .arg(parse / lines, 0, 'f', 2)
                           .arg(reader / parse, 0, 'f', 2)
                           .arg(QLatin1String(ParserAloneLabel(row.parseOnly)))
                    << Qt::endl;
            }
            out << OpenMemory(row, path, QString::fromLatin1(row.format)) << Qt::endl;
            if (qstrcmp(row.format, "brantel") == 0) {
                // A good file the fast pass leaves to expat (a processing
                // instruction it does not check): the reader's other path.
                const QString declined = dir.filePath(QStringLiteral("declined.bxml"));
                QFile file(declined);
                QByteArray text = ReadAll(path);
                text.replace("<Streams>", "<Streams><?bench declined?>");
                if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                    throw Failure("Could not write " + declined);
                file.close();
                const std::vector<double> timed = BestOfAlternating(
                    runs, {[&] { SplitIntoLines(declined); }, [&] { OpenAndWalk(row, declined); }});
                out << QStringLiteral(
                           "brantel, read by expat: open and walk %1 ms, reader / line "
                           "split %2")
                           .arg(timed[1] * 1e3, 0, 'f', 1)
                           .arg(timed[1] / timed[0], 0, 'f', 2)
                    << Qt::endl;
                out << OpenMemory(row, declined, QStringLiteral("brantel, read by expat"))
                    << Qt::endl;
            }
            ++measured;
        }
    } catch (const Failure& failure) {
        out << "reader_open: " << failure.Description() << Qt::endl;
        return 1;
    }
    return measured > 0 ? 0 : 1;
}
