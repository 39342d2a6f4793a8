/*
 * Turns the drawing in a graphics file into the symbol and line placements of a Simulation. Read
 * clears the old placements, has Load bind the library's functions, opens the file, counts its
 * entries to reserve room, then copies them sheet by sheet and ends in NameGraphics. Names come
 * from the blocks and streams already in the Simulation, so these must be filled in before Read.
 * The bound functions stay in m_Api for later reads.
 */
#include "CorvaneGraphics.h"

#include "KelvoGfxRead.h"
#include "external/ResultsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

// decltype takes each function's type from KelvoGfxRead.h without linking to the library.
struct CorvaneGraphics::Api {
    decltype(&kgr_abi_version) abiVersion;
    decltype(&kgr_open) open;
    decltype(&kgr_last_error) lastError;
    decltype(&kgr_close) close;
    decltype(&kgr_sheet_count) sheetCount;
    decltype(&kgr_sheet_name) sheetName;
    decltype(&kgr_symbol_count) symbolCount;
    decltype(&kgr_get_symbol) getSymbol;
    decltype(&kgr_line_count) lineCount;
    decltype(&kgr_get_line) getLine;
    decltype(&kgr_get_point) getPoint;
    // Optional: libraries before them give no lines.
    decltype(&kgr_symbol_source_line) symbolLine;
    decltype(&kgr_line_source_line) lineLine;
};

CorvaneGraphics::CorvaneGraphics(QString pluginFolder) : m_Folder(std::move(pluginFolder)) {}
// Defaulted here because deleting m_Api needs the whole of Api, which the header only declares.
CorvaneGraphics::~CorvaneGraphics() = default;

// completeBaseName drops only the last suffix: "plant.v2.crv" gives "plant.v2.crg".
QString CorvaneGraphics::GraphicsPathFor(const QString& resultsPath) {
    const QFileInfo info(resultsPath);
    if (info.suffix().compare(QLatin1String("crg"), Qt::CaseInsensitive) == 0) return resultsPath;
    return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".crg"));
}

// m_Api is set only once every required function is found and the version matches, so a failed try
// leaves it null and the next Read tries again.
bool CorvaneGraphics::Load(QString& message) {
    if (m_Api) return true;
    const QString file = QDir(m_Folder).filePath(QLatin1String(kLibraryFile));
    if (!QFileInfo::exists(file)) {
        message = QStringLiteral("%1 is not in %2").arg(QLatin1String(kLibraryFile), m_Folder);
        return false;
    }
    m_Library.setFileName(file);
    if (!m_Library.load()) {
        message = m_Library.errorString();
        return false;
    }
    auto api = std::make_unique<Api>();
    bool complete = true;
    auto resolve = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(m_Library.resolve(name));
        if (!slot) complete = false;
    };
    resolve(api->abiVersion, "kgr_abi_version");
    resolve(api->open, "kgr_open");
    resolve(api->lastError, "kgr_last_error");
    resolve(api->close, "kgr_close");
    resolve(api->sheetCount, "kgr_sheet_count");
    resolve(api->sheetName, "kgr_sheet_name");
    resolve(api->symbolCount, "kgr_symbol_count");
    resolve(api->getSymbol, "kgr_get_symbol");
    resolve(api->lineCount, "kgr_line_count");
    resolve(api->getLine, "kgr_get_line");
    resolve(api->getPoint, "kgr_get_point");
    api->symbolLine =
        reinterpret_cast<decltype(api->symbolLine)>(m_Library.resolve("kgr_symbol_source_line"));
    api->lineLine =
        reinterpret_cast<decltype(api->lineLine)>(m_Library.resolve("kgr_line_source_line"));
    // complete is tested first: with a function missing, abiVersion itself may be null and must
    // not be called.
    if (!complete || api->abiVersion() != KGR_ABI_VERSION) {
        message = QStringLiteral("%1 is not a usable graphics reader library").arg(file);
        return false;
    }
    m_Api = std::move(api);
    return true;
}

qint16 CorvaneGraphics::Read(const QString& graphicsPath, simdata::Simulation& sim,
                             QString& message, GraphicsLines* where) {
    // Cleared before anything can fail, so an early return leaves no placements of an earlier
    // file.
    sim.symbols.clear();
    sim.lines.clear();
    if (where) *where = GraphicsLines();
    if (!Load(message)) return ResultsReader::kGraphicsLibraryMissing;

    KgrFile* file = nullptr;
    const int status = m_Api->open(QFile::encodeName(graphicsPath).constData(), &file);
    if (status != KGR_OK) {
        message = QString::fromUtf8(m_Api->lastError());
        return static_cast<qint16>(status);
    }
    // Closes the file on every way out from here, exceptions included.
    std::unique_ptr<KgrFile, decltype(m_Api->close)> owner(file, m_Api->close);

    size_t symbolCount = 0, lineCount = 0;
    const int sheetCount = m_Api->sheetCount(file);
    for (int s = 0; s < sheetCount; ++s) {
        const char* sheetName = m_Api->sheetName(file, s);
        // A negative count is taken as 0: cast to size_t, -1 would become a huge number and the
        // reserve below would throw.
        symbolCount += size_t(std::max(0, m_Api->symbolCount(file, sheetName)));
        lineCount += size_t(std::max(0, m_Api->lineCount(file, sheetName)));
    }
    sim.symbols.reserve(symbolCount);
    sim.lines.reserve(lineCount);
    if (where) {
        where->symbols.reserve(symbolCount);
        where->lines.reserve(lineCount);
    }

    for (int s = 0; s < sheetCount; ++s) {
        const char* sheetName = m_Api->sheetName(file, s);
        const QString sheet = QString::fromUtf8(sheetName);
        for (int i = 0; i < m_Api->symbolCount(file, sheetName); ++i) {
            KgrSymbol symbol{};
            // An entry that cannot be read is skipped in both lists: where gets its line number
            // only after the placement is added, so the same index means the same symbol in each.
            // The reserved counts are thus upper bounds.
            if (m_Api->getSymbol(file, sheetName, i, &symbol) != KGR_OK) continue;
            simdata::SymbolPlacement placement;
            placement.objectId = QString::fromUtf8(symbol.object);
            placement.sheet = sheet;
            placement.graphic.Name = placement.objectId;
            placement.graphic.Symbol = QString::fromUtf8(symbol.symbol);
            placement.graphic.X = symbol.x;
            placement.graphic.Y = symbol.y;
            placement.graphic.Scale = symbol.scale;
            placement.graphic.Rotate = symbol.rotate;
            placement.graphic.Flags = symbol.flags;
            placement.graphic.LabelX = symbol.label_x;
            placement.graphic.LabelY = symbol.label_y;
            sim.symbols.push_back(std::move(placement));
            if (where)
                where->symbols.push_back(m_Api->symbolLine ? m_Api->symbolLine(file, sheetName, i)
                                                           : 0);
        }
        for (int i = 0; i < m_Api->lineCount(file, sheetName); ++i) {
            KgrLine line{};
            if (m_Api->getLine(file, sheetName, i, &line) != KGR_OK) continue;
            simdata::LinePlacement placement;
            placement.objectId = QString::fromUtf8(line.object);
            placement.sheet = sheet;
            placement.graphic.Name = placement.objectId;
            placement.graphic.LabelX = line.label_x;
            placement.graphic.LabelY = line.label_y;
            placement.graphic.Points.reserve(size_t(std::max(0, line.point_count)));
            for (int p = 0; p < line.point_count; ++p) {
                KgrPoint point{};
                // A point that is absent or cannot be read keeps its place as an empty optional:
                // of three points with the second absent, Points holds the first, nullopt and the
                // third.
                if (m_Api->getPoint(file, sheetName, i, p, &point) == KGR_OK && point.present)
                    placement.graphic.Points.emplace_back(GraphicPoint{point.x, point.y});
                else
                    placement.graphic.Points.emplace_back(std::nullopt);
            }
            sim.lines.push_back(std::move(placement));
            if (where)
                where->lines.push_back(m_Api->lineLine ? m_Api->lineLine(file, sheetName, i) : 0);
        }
    }
    // sim plays both parts: its blocks and streams are only read, its symbols and lines only
    // renamed.
    NameGraphics(sim, sim);
    message.clear();
    return ResultsReader::kGraphicsReady;
}

// Tables from id to name are built first, so that a placement costs one look-up and not a walk
// over the blocks or streams. Where an id occurs twice, the later name wins, as insert replaces
// the earlier one.
void CorvaneGraphics::NameGraphics(simdata::Simulation& drawn, const simdata::Simulation& named) {
    QHash<QString, QString> blockNames, streamNames;
    blockNames.reserve(qsizetype(named.blocks.size()));
    streamNames.reserve(qsizetype(named.streams.size()));
    for (const auto& block : named.blocks) blockNames.insert(block.id, block.name);
    for (const auto& stream : named.streams) streamNames.insert(stream.id, stream.name);
    for (auto& symbol : drawn.symbols)
        symbol.graphic.Name = blockNames.value(symbol.objectId, symbol.objectId);
    for (auto& line : drawn.lines)
        line.graphic.Name = streamNames.value(line.objectId, line.objectId);
}
