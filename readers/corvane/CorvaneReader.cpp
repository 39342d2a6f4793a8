/*
 * Parses a run file or a summary into the simulation model, and reads a larger run file's graphics
 * on a second thread meanwhile. Parse starts that reading, and OpenGraphics takes it or, when it
 * cannot be used, reads the graphics itself. Both threads work through m_Graphics and m_Ahead, so
 * m_AheadDone is waited for before the calling thread uses either again. Parse also keeps the
 * file's kind and line positions for OpenGraphics and Locate.
 */
#include "CorvaneReader.h"

#include "FileKind.h"
#include "InputFailure.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// What tells one state of a file from another: a file written, replaced or
// made since has another.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{}, changed{};

    static FileStamp Of(const QString& path) {
        FileStamp stamp;
        struct stat info {};
        // A path that cannot be examined gives the default stamp, so a file missing both times
        // counts as unchanged and its reading still holds.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) return stamp;
        stamp = {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
        return stamp;
    }
    // Device and inode tell a file replaced under the same name; the change time tells a rewrite
    // that kept the size and restored the modification time.
    bool operator==(const FileStamp& other) const {
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return exists == other.exists && device == other.device && inode == other.inode &&
               size == other.size && same(modified, other.modified) && same(changed, other.changed);
    }
};

}  // namespace

// The calling thread sets path and stamp before the thread starts; the rest belongs to that thread
// until m_AheadDone is ready.
struct CorvaneReader::GraphicsReading {
    QString path;
    FileStamp stamp;  // the file's, before it was read
    qint16 status = kGraphicsReady;
    bool raised = false;  // read again when asked, where the fault is raised
    QString message;
    simdata::Simulation drawn;  // its symbols and lines, named by id
    CorvaneGraphics::GraphicsLines lines;
};

CorvaneReader::CorvaneReader(SettingsOpener openKey, QString pluginFolder)
    : SimulationReader(std::move(openKey)), m_Graphics(std::move(pluginFolder)) {}

CorvaneReader::~CorvaneReader() {
    if (m_AheadDone.valid()) m_AheadDone.wait();
}

void CorvaneReader::ReadGraphicsAhead(const QString& graphicsPath) {
    // Waits for an earlier reading and drops it, whatever its path, so that m_Ahead is not
    // replaced under a running thread.
    TakeGraphicsAhead(QString());
    auto reading = std::make_unique<GraphicsReading>();
    reading->path = graphicsPath;
    // Taken before the read starts, so a change made during the read shows as a different stamp
    // later.
    reading->stamp = FileStamp::Of(graphicsPath);
    GraphicsReading* into = reading.get();
    m_Ahead = std::move(reading);
    m_AheadDone = std::async(std::launch::async, [this, into] {
        try {
            into->status = m_Graphics.Read(into->path, into->drawn, into->message, &into->lines);
        } catch (...) {
            // Kept as a flag so that get() in TakeGraphicsAhead does not throw. The partly filled
            // reading is then dropped there.
            into->raised = true;
        }
    });
}

std::unique_ptr<CorvaneReader::GraphicsReading> CorvaneReader::TakeGraphicsAhead(
    const QString& graphicsPath) {
    // get() leaves the future invalid and the move empties m_Ahead, so a reading is handed out at
    // most once; a second OpenGraphics reads the file again.
    if (m_AheadDone.valid()) m_AheadDone.get();
    std::unique_ptr<GraphicsReading> reading = std::move(m_Ahead);
    if (!reading || reading->raised || reading->path != graphicsPath ||
        !(FileStamp::Of(graphicsPath) == reading->stamp))
        return nullptr;
    return reading;
}

simdata::Simulation CorvaneReader::Parse(const QString& path,
                                         const simreaders::ReaderSettings& settings) {
    const CorvaneModels models = settings.ConfigFile().isEmpty()
                                     ? CorvaneModels::Builtin()
                                     : CorvaneModels::Load(settings.ConfigFile());
    const CorvaneSchema schema = settings.SchemaFile().isEmpty()
                                     ? CorvaneSchema::Builtin()
                                     : CorvaneSchema::Load(settings.SchemaFile());
    m_Kind = CorvaneKindOf(path);
    // A small file is parsed sooner than a thread starts.
    constexpr qint64 kReadAheadFrom = qint64(1) << 20;
    // Started before the run file is loaded, so the two reads overlap. The limit is 1048576 bytes:
    // a file one byte shorter leaves its graphics to OpenGraphics.
    if (m_Kind == CorvaneFileKind::Run && QFileInfo(path).size() >= kReadAheadFrom)
        ReadGraphicsAhead(CorvaneGraphics::GraphicsPathFor(path));
    const QByteArray data = simreaders::ReadResultsFile(path);
    // Clears the lines of a file parsed earlier, which Locate would otherwise give for this one.
    m_Where = CorvaneLocations();
    CorvaneReading reading = ReadCorvaneSelected(data, path, m_Kind, models, schema,
                                                 settings.Properties(), settings.Units(), &m_Where);
    // The conversion fault is handed on with the results, not thrown here, so the plant's own
    // checks can come first.
    SetSelectedResults(std::move(reading.results), std::move(reading.conversionFault));
    return std::move(reading.simulation);
}

QString CorvaneReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    auto at = [&](const std::vector<int>& lines) {
        return index < lines.size() ? simreaders::LineWhere(lines[index])
                                    : simreaders::DefaultLocation(part, index, item);
    };
    switch (part) {
        case simreaders::SourcePart::Sheet:
            return at(m_Where.sheets);
        case simreaders::SourcePart::Component:
            return at(m_Where.components);
        case simreaders::SourcePart::Stream:
            return at(m_Where.streams);
        case simreaders::SourcePart::Block:
            return at(m_Where.blocks);
        case simreaders::SourcePart::Link:
            return at(m_Where.links);
        case simreaders::SourcePart::Port:
            // Ports are nested: index picks the block and item the port within it. Either one out
            // of range falls through to the default location.
            if (index < m_Where.ports.size() && item < m_Where.ports[index].size())
                return simreaders::LineWhere(m_Where.ports[index][item]);
            break;
        default:
            break;
    }
    return simreaders::DefaultLocation(part, index, item);
}

qint16 CorvaneReader::OpenGraphics(const QString& path) {
    const simdata::Simulation& sim = Simulation();  // raises while no file is open
    if (m_Kind == CorvaneFileKind::Summary) {
        m_GraphicsMessage = QStringLiteral("%1 is a summary: it has no graphics").arg(path);
        return kGraphicsOfSummary;
    }
    simdata::Simulation drawn;
    const QString graphicsPath = CorvaneGraphics::GraphicsPathFor(path);
    CorvaneGraphics::GraphicsLines lines;
    qint16 status = kGraphicsReady;
    // A reading made ahead knew nothing of the plant, so NameGraphics matches it to sim
    // afterwards. A direct read is given the streams and blocks beforehand instead.
    if (std::unique_ptr<GraphicsReading> ahead = TakeGraphicsAhead(graphicsPath)) {
        status = ahead->status;
        m_GraphicsMessage = std::move(ahead->message);
        drawn = std::move(ahead->drawn);
        lines = std::move(ahead->lines);
        CorvaneGraphics::NameGraphics(drawn, sim);
    } else {
        drawn.streams = sim.streams;
        drawn.blocks = sim.blocks;
        status = m_Graphics.Read(graphicsPath, drawn, m_GraphicsMessage, &lines);
    }
    if (status != kGraphicsReady) {
        // Clears the graphics of an earlier call, so a failed open does not leave them in place.
        ReplaceGraphics({}, {});
        return status;
    }
    // A fault of the graphics is one of the .crg file, at its line.
    auto where = [&lines](simreaders::SourcePart part, size_t index, size_t item) {
        const std::vector<int>* at = part == simreaders::SourcePart::Symbol ? &lines.symbols
                                     : part == simreaders::SourcePart::Line ? &lines.lines
                                                                            : nullptr;
        // An index past the list, or a line of 0 or less, gets the default location.
        if (at && index < at->size() && (*at)[index] > 0)
            return simreaders::LineWhere((*at)[index]);
        return simreaders::DefaultLocation(part, index, item);
    };
    try {
        ReplaceGraphics(std::move(drawn.symbols), std::move(drawn.lines), graphicsPath, where);
    } catch (const Failure& failure) {
        // Only a Failure becomes a status, with its text kept as the message; other exceptions
        // pass to the caller.
        m_GraphicsMessage = failure.Description();
        ReplaceGraphics({}, {});
        return kGraphicsDoNotMatch;
    }
    return kGraphicsReady;
}

void CorvaneReader::CloseGraphics() {
    // Does nothing while no file is open. The last message is kept either way.
    if (IsOpen()) ReplaceGraphics({}, {});
}
