/*
 * Answers the reader calls from one parsed plant that is held in memory between opening and
 * closing. Opening runs in a fixed order: settings, Parse, the checks, then results selected and
 * converted into packs, and last the indexes. The plant's vectors, the packs and the indexes share
 * positions, so item i of one belongs to item i of the other, and a lookup turns an id into a
 * position before it reads anything. Graphics can be replaced later without touching the rest;
 * results stay as packed until the reader is closed or opened again.
 */
#include "SimulationReader.h"

#include "FileKind.h"
#include "InputFailure.h"

#include <QFileInfo>

namespace {

// The index asks for an item's two texts by position through this callable. It refers to the
// vector instead of copying it, so the vector must outlive it. Build and Find have to be given the
// same pair in the same order, id then sheet.
template <typename Placement>
auto PlacementKeys(const std::vector<Placement>& placements) {
    return [&placements](size_t i) {
        return simreaders::JoinedTextIndex::Texts{placements[i].objectId, placements[i].sheet};
    };
}

// Block keys pair id with SubID, since two blocks may share an id as long as their SubIDs differ.
auto BlockKeys(const std::vector<simdata::Block>& blocks) {
    return [&blocks](size_t i) {
        return simreaders::JoinedTextIndex::Texts{blocks[i].id, blocks[i].subId};
    };
}

}  // namespace

SimulationReader::SimulationReader(SettingsOpener openKey) : m_OpenKey(std::move(openKey)) {}

// Closes the old file first, so an opening that answers false or raises Failure leaves the reader
// closed rather than still answering from the previous file. The new plant and its results are
// built in locals and reach the members only once the checks and the conversion have passed.
bool SimulationReader::OpenResults(const QString& path, const QString& simulatorKeyPath) {
    CloseResults();
    // A missing file is one the reader could not open; a folder, a FIFO or
    // a device is named for what it is.
    const simreaders::FileKind kind = simreaders::FileKindOf(path);
    if (kind == simreaders::FileKind::Missing) return false;
    if (kind != simreaders::FileKind::Regular)
        throw Failure(QStringLiteral("%1 is %2, not a results file")
                          .arg(path, simreaders::FileKindText(kind)));
    if (!QFileInfo(path).isReadable()) return false;
    m_Settings = simreaders::ReaderSettings::Read(m_OpenKey, simulatorKeyPath);
    // Parse may have handed over results and then failed in an earlier opening; those must not be
    // taken for this file's.
    m_Selected.reset();
    simdata::Simulation sim = Parse(path, m_Settings);
    std::optional<SelectedResults> selected = std::move(m_Selected);
    // A moved-from optional still counts as filled, so it is emptied explicitly.
    m_Selected.reset();
    // Checked before any result is converted: a fault in the plant's structure is reported ahead
    // of a value that cannot be converted. Locate is asked about positions in sim, so the order
    // Parse gave the vectors must still hold here.
    simreaders::CheckSimulation(sim, path,
                                [this](simreaders::SourcePart part, size_t index, size_t item) {
                                    return Locate(part, index, item);
                                });
    simdata::Simulation::Packed results =
        selected ? TakeSelected(std::move(*selected), sim, path) : PackResults(sim, path);
    // A reader opened again must not leave the making ahead on the pack it replaces.
    m_StreamsAhead.reset();
    m_Sim = std::move(sim);
    m_Results = std::move(results);
    m_Path = path;
    // Comes after the move into m_Sim, because the indexes are built from the members' vectors and
    // not from sim.
    BuildIndex();
    m_Open = true;
    return true;
}

// Works through a plant whose results lie either in each object's own vector or in sim.packed, and
// leaves sim holding neither. Objects are added in vector order, which is what makes the pack's
// position i the object's position i.
simdata::Simulation::Packed SimulationReader::PackResults(simdata::Simulation& sim,
                                                          const QString& path) const {
    using simreaders::ObjectKind;
    const simdata::Simulation::Packed* parsed = sim.packed.get();
    // Position is the only link between a parsed pack and its objects; with unequal counts,
    // results would be read for the wrong object or past the end.
    if (parsed && (parsed->components.ObjectCount() != sim.components.size() ||
                   parsed->streams.ObjectCount() != sim.streams.size() ||
                   parsed->blocks.ObjectCount() != sim.blocks.size()))
        throw Failure(QStringLiteral("The reader of %1 lost count of its results").arg(path));
    const simreaders::PropertySelection& properties = m_Settings.Properties();
    const simreaders::UnitTable& units = m_Settings.Units();
    simdata::Simulation::Packed packed;
    // One object at a time, in the order a whole-plant pass would take:
    // the first value that cannot be converted is the one reported. The
    // object's own vector is let go as soon as it is packed.
    const auto pack = [&](ObjectKind kind, QLatin1String what, const QString& owner,
                          std::vector<SimResult>& own, const simdata::ResultPack* from,
                          size_t index, simdata::ResultPack& into) {
        std::vector<SimResult> results = from ? from->Results(index) : std::move(own);
        // Swapping with an empty vector gives the memory back, which clear() would not do. It also
        // empties the vector when the results came from the pack.
        std::vector<SimResult>().swap(own);
        // Selection runs before conversion, so the units are applied to what the selection leaves.
        properties.Apply(kind, results);
        units.Apply(results, what, owner, path);
        into.Add(results);
    };
    // Sizes the pack from counts taken before selection; Shrink at the end deals with room that
    // was not needed.
    const auto reserve = [](simdata::ResultPack& into, const auto& objects,
                            const simdata::ResultPack* from) {
        size_t results = 0;
        for (size_t i = 0; i < objects.size(); ++i)
            results += from ? from->ResultCount(i) : objects[i].results.size();
        into.Reserve(objects.size(), results);
    };
    reserve(packed.components, sim.components, parsed ? &parsed->components : nullptr);
    reserve(packed.streams, sim.streams, parsed ? &parsed->streams : nullptr);
    reserve(packed.blocks, sim.blocks, parsed ? &parsed->blocks : nullptr);
    for (size_t i = 0; i < sim.components.size(); ++i)
        pack(ObjectKind::Component, QLatin1String("component "), sim.components[i].name,
             sim.components[i].results, parsed ? &parsed->components : nullptr, i,
             packed.components);
    for (size_t i = 0; i < sim.streams.size(); ++i)
        pack(ObjectKind::Stream, QLatin1String("stream "), sim.streams[i].id,
             sim.streams[i].results, parsed ? &parsed->streams : nullptr, i, packed.streams);
    for (size_t i = 0; i < sim.blocks.size(); ++i)
        pack(ObjectKind::Block, QLatin1String("block "), sim.blocks[i].id, sim.blocks[i].results,
             parsed ? &parsed->blocks : nullptr, i, packed.blocks);
    // The pointer parsed leads into this pack, so it may be let go only after the last loop has
    // read from it.
    sim.packed.reset();
    for (simdata::ResultPack* p : {&packed.components, &packed.streams, &packed.blocks})
        p->Shrink();
    return packed;
}

// Only stores what it is given. It has to be called from within Parse, since OpenResults empties
// m_Selected just before Parse and collects it right after.
void SimulationReader::SetSelectedResults(simdata::Simulation::Packed results,
                                          std::optional<Failure> fault) {
    m_Selected = SelectedResults{std::move(results), std::move(fault)};
}

// Accepts results the parser has already selected and converted, so neither step is repeated here.
// A parser must choose one way: filling sim.packed as well is refused, as are packs whose counts
// differ from the plant's.
simdata::Simulation::Packed SimulationReader::TakeSelected(SelectedResults selected,
                                                           const simdata::Simulation& sim,
                                                           const QString& path) {
    const simdata::Simulation::Packed& packed = selected.results;
    if (sim.packed || packed.components.ObjectCount() != sim.components.size() ||
        packed.streams.ObjectCount() != sim.streams.size() ||
        packed.blocks.ObjectCount() != sim.blocks.size())
        throw Failure(QStringLiteral("The reader of %1 lost count of its results").arg(path));
    // The stored fault is raised only now, after the plant's checks, so that both ways of
    // delivering results report the same fault first.
    if (selected.fault) throw *selected.fault;
    for (simdata::ResultPack* p :
         {&selected.results.components, &selected.results.streams, &selected.results.blocks})
        p->Shrink();
    // Returning a member of a local does not move by itself; without std::move the packs would be
    // copied.
    return std::move(selected.results);
}

// May be called when nothing is open. The making ahead stops first, because it reads from
// m_Results, which is emptied below. Pointers from FindBlock and references from Simulation() must
// not be used for the old plant afterwards.
void SimulationReader::CloseResults() {
    m_StreamsAhead.reset();
    m_Open = false;
    m_Sim = simdata::Simulation();
    m_Results = simdata::Simulation::Packed();
    m_Path.clear();
    m_Streams.clear();
    m_Blocks.Clear();
    m_Components.clear();
    m_Symbols.Clear();
    m_Lines.Clear();
}

qint16 SimulationReader::OpenGraphics(const QString&) {
    RequireOpen();
    return kGraphicsReady;
}

QString SimulationReader::Locate(simreaders::SourcePart part, size_t index, size_t item) const {
    return simreaders::DefaultLocation(part, index, item);
}

void SimulationReader::RequireOpen() const {
    if (!m_Open) throw Failure(QStringLiteral("No simulation results file is open"));
}

const simdata::Simulation& SimulationReader::Simulation() const {
    RequireOpen();
    return m_Sim;
}

// Stores positions, not pointers, so the vectors must keep their order until the next build.
// Stream and component keys match exactly, letter case included; a repeated key would silently
// replace the earlier one, and the checks made on opening rule that out.
void SimulationReader::BuildIndex() {
    m_Streams.clear();
    m_Components.clear();
    m_Streams.reserve(qsizetype(m_Sim.streams.size()));
    for (size_t i = 0; i < m_Sim.streams.size(); ++i)
        m_Streams.insert(m_Sim.streams[i].id, qsizetype(i));
    m_Blocks.Build(m_Sim.blocks.size(), BlockKeys(m_Sim.blocks));
    for (size_t i = 0; i < m_Sim.components.size(); ++i)
        m_Components.insert(m_Sim.components[i].name, qsizetype(i));
    BuildGraphicsIndex();
}

void SimulationReader::BuildGraphicsIndex() {
    m_Symbols.Build(m_Sim.symbols.size(), PlacementKeys(m_Sim.symbols));
    m_Lines.Build(m_Sim.lines.size(), PlacementKeys(m_Sim.lines));
}

// The check raises Failure before anything is assigned, so refused graphics leave the earlier ones
// in place and still indexed.
void SimulationReader::ReplaceGraphics(std::vector<simdata::SymbolPlacement> symbols,
                                       std::vector<simdata::LinePlacement> lines,
                                       const QString& graphicsFile,
                                       const simreaders::SourceLocator& where) {
    RequireOpen();
    // The plant itself passed its checks when the file was opened: only the
    // graphics are new. Graphics let go of need no check.
    if (!symbols.empty() || !lines.empty())
        simreaders::CheckGraphics(m_Sim, symbols, lines,
                                  graphicsFile.isEmpty() ? m_Path : graphicsFile, where);
    m_Sim.symbols = std::move(symbols);
    m_Sim.lines = std::move(lines);
    // Old positions may point past the end of the new vectors, so both graphics indexes are
    // rebuilt at once.
    BuildGraphicsIndex();
}

QString SimulationReader::RunName() {
    return Simulation().runName;
}
QString SimulationReader::RunDate() {
    return Simulation().runDate;
}
QString SimulationReader::RunDescription() {
    return Simulation().runDescription;
}
double SimulationReader::DiagramValue() {
    return Simulation().diagramValue;
}
QStringList SimulationReader::SheetNames() {
    return Simulation().sheets;
}

ReaderList<StreamIdEntry> SimulationReader::StreamIds() {
    std::vector<StreamIdEntry> entries;
    // Simulation() raises Failure when no file is open, which makes the direct use of m_Sim below
    // valid.
    entries.reserve(Simulation().streams.size());
    for (const auto& stream : m_Sim.streams) entries.push_back({stream.id, stream.name});
    return ReaderList<StreamIdEntry>(std::move(entries));
}

ReaderList<BlockIdEntry> SimulationReader::BlockIds() {
    std::vector<BlockIdEntry> entries;
    entries.reserve(Simulation().blocks.size());
    for (const auto& block : m_Sim.blocks)
        entries.push_back({block.id, block.subId, block.type, block.name});
    return ReaderList<BlockIdEntry>(std::move(entries));
}

ReaderList<QString> SimulationReader::ComponentIds() {
    std::vector<QString> names;
    names.reserve(Simulation().components.size());
    for (const auto& component : m_Sim.components) names.push_back(component.name);
    return ReaderList<QString>(std::move(names));
}

SimObjectResults SimulationReader::GetComponent(const QString& name) {
    RequireOpen();
    const auto it = m_Components.constFind(name);
    if (it == m_Components.constEnd())
        throw Failure(QStringLiteral("Component %1 is not in %2").arg(name, m_Path));
    return {m_Results.components.Results(size_t(it.value())), {}};
}

SimObjectResults SimulationReader::GetStream(const QString& id) {
    RequireOpen();
    const auto it = m_Streams.constFind(id);
    if (it == m_Streams.constEnd())
        throw Failure(QStringLiteral("Stream %1 is not in %2").arg(id, m_Path));
    // A plant's streams are asked for one after the other, each written to
    // the workspace before the next: large plants have the next ones made
    // meanwhile.
    constexpr size_t kAheadFrom = 256;
    // Made on the first request and kept for later ones until the file is closed or replaced: 255
    // streams are answered straight from the pack, 256 start the making ahead.
    if (!m_StreamsAhead && m_Results.streams.ObjectCount() >= kAheadFrom)
        m_StreamsAhead = std::make_unique<simdata::ResultsAhead>(m_Results.streams);
    if (m_StreamsAhead) return {m_StreamsAhead->Results(size_t(it.value())), {}};
    return {m_Results.streams.Results(size_t(it.value())), {}};
}

// Answers null for an unknown pair. The pointer leads into m_Sim.blocks and holds only while that
// plant stays open.
const simdata::Block* SimulationReader::FindBlock(const QString& id, const QString& subId) const {
    const qsizetype at = m_Blocks.Find(id, subId, BlockKeys(m_Sim.blocks));
    return at < 0 ? nullptr : &m_Sim.blocks[size_t(at)];
}

SimObjectResults SimulationReader::GetBlock(const QString& id, const QString& subId,
                                            const QString& blockType) {
    RequireOpen();
    // The distance from the start of the vector is the block's position: a block found at data() +
    // 3 has its results at position 3 of the pack.
    if (const simdata::Block* block = FindBlock(id, subId))
        return {m_Results.blocks.Results(size_t(block - m_Sim.blocks.data())), block->errors};
    // The first sheet has index 0 and an unknown name gives -1, so "> 0" accepts only the sheets
    // after the first.
    if (blockType == QLatin1String("HIERARCHY") && m_Sim.sheets.indexOf(id) > 0) return {};
    throw Failure(QStringLiteral("Block %1 (SubID %2) is not in %3").arg(id, subId, m_Path));
}

// An id that matches no stream is answered unchanged instead of raising Failure.
QString SimulationReader::StreamDisplayName(const QString& streamId) const {
    const auto it = m_Streams.constFind(streamId);
    return it == m_Streams.constEnd() ? streamId : m_Sim.streams[size_t(it.value())].name;
}

// No answer means that the block exists but is on another sheet or has no ports, or that the id
// names a sheet below the first. An id that is neither block nor sheet raises Failure.
std::optional<BlockConnectivity> SimulationReader::GetBlockConnectivity(const QString& id,
                                                                        const QString& subId,
                                                                        const QString& sheet) {
    RequireOpen();
    const simdata::Block* block = FindBlock(id, subId);
    if (!block) {
        if (m_Sim.sheets.indexOf(id) > 0) return std::nullopt;
        throw Failure(QStringLiteral("Block %1 (SubID %2) is not in %3").arg(id, subId, m_Path));
    }
    if (block->sheet != sheet || block->ports.empty()) return std::nullopt;
    BlockConnectivity connectivity;
    connectivity.Name = block->name;
    connectivity.Ports.reserve(block->ports.size());
    // Each port is copied on purpose: the stored one must keep the stream's id, or the next call
    // would look up a DisplayName as an id.
    for (PortConnection port : block->ports) {
        port.StreamName = StreamDisplayName(port.StreamName);
        connectivity.Ports.push_back(std::move(port));
    }
    return connectivity;
}

// Symbols are keyed by id and sheet alone, so subId plays no part in finding one. It matters only
// when none is found, to tell an undrawn block from an unknown one.
std::optional<BlockGraphic> SimulationReader::GetBlockGraphic(const QString& id,
                                                              const QString& subId,
                                                              const QString& sheet) {
    RequireOpen();
    const qsizetype at = m_Symbols.Find(id, sheet, PlacementKeys(m_Sim.symbols));
    if (at < 0) {
        if (!FindBlock(id, subId) && m_Sim.sheets.indexOf(id) <= 0)
            throw Failure(
                QStringLiteral("Block %1 (SubID %2) is not in %3").arg(id, subId, m_Path));
        return std::nullopt;
    }
    return m_Sim.symbols[size_t(at)].graphic;
}

std::optional<StreamGraphic> SimulationReader::GetStreamGraphic(const QString& id,
                                                                const QString& sheet) {
    RequireOpen();
    const qsizetype at = m_Lines.Find(id, sheet, PlacementKeys(m_Sim.lines));
    // A known stream without a line on this sheet is an ordinary case and gets no answer; only an
    // unknown id is a fault.
    if (at < 0) {
        if (!m_Streams.contains(id))
            throw Failure(QStringLiteral("Stream %1 is not in %2").arg(id, m_Path));
        return std::nullopt;
    }
    return m_Sim.lines[size_t(at)].graphic;
}

std::optional<std::vector<StreamLink>> SimulationReader::StreamLinks() {
    RequireOpen();
    if (m_Sim.links.empty()) return std::nullopt;
    // Works on a copy, so the plant's links keep their ids for later calls.
    std::vector<StreamLink> links = m_Sim.links;
    for (StreamLink& link : links) {
        link.FirstStream = StreamDisplayName(link.FirstStream);
        link.SecondStream = StreamDisplayName(link.SecondStream);
    }
    return links;
}
