#pragma once

#include "JoinedTextIndex.h"
#include "ReaderSettings.h"
#include "ResultsAhead.h"
#include "SimulationCheck.h"
#include "SimulationData.h"

#include "external/ResultsReader.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// A results reader that answers every call from one parsed
// simdata::Simulation. A format's reader only parses: it implements Parse
// (and, where its locations are better than "stream 4", Locate) and gets
// the settings, the checks, property selection, unit conversion and every
// answer from here.
//
// Open: OpenResults answers false when the file does not exist or cannot
// be read; a file that is there but bad raises Failure naming the file and
// the place. Lookups of unknown ids raise Failure; so does every call
// while no file is open. Graphics and connectivity are answered per sheet.
class SimulationReader : public ResultsReader {
public:
    explicit SimulationReader(SettingsOpener openKey);

    bool OpenResults(const QString& path, const QString& simulatorKeyPath) override;
    void CloseResults() override;
    // The graphics are part of the results file: ready once it is open.
    qint16 OpenGraphics(const QString& path) override;
    void CloseGraphics() override {}

    QString RunName() override;
    QString RunDate() override;
    QString RunDescription() override;
    double DiagramValue() override;
    QStringList SheetNames() override;

    ReaderList<StreamIdEntry> StreamIds() override;
    ReaderList<BlockIdEntry> BlockIds() override;
    ReaderList<QString> ComponentIds() override;

    SimObjectResults GetComponent(const QString& name) override;
    SimObjectResults GetStream(const QString& id) override;
    // A block of type "HIERARCHY" named as a sheet below the top answers
    // no results: the program imports such sheets as blocks.
    SimObjectResults GetBlock(const QString& id, const QString& subId,
                              const QString& blockType) override;

    // Port and link stream names are answered as the streams' DisplayNames.
    std::optional<BlockConnectivity> GetBlockConnectivity(const QString& id, const QString& subId,
                                                          const QString& sheet) override;
    std::optional<BlockGraphic> GetBlockGraphic(const QString& id, const QString& subId,
                                                const QString& sheet) override;
    std::optional<StreamGraphic> GetStreamGraphic(const QString& id, const QString& sheet) override;
    std::optional<std::vector<StreamLink>> StreamLinks() override;

    bool IsOpen() const { return m_Open; }
    const QString& FilePath() const { return m_Path; }

protected:
    // Parses the file (it exists and is readable). Raises Failure through
    // simreaders::InputFailure for bad content.
    virtual simdata::Simulation Parse(const QString& path,
                                      const simreaders::ReaderSettings& settings) = 0;
    // Where an item of the last parsed simulation stands in its file.
    virtual QString Locate(simreaders::SourcePart part, size_t index, size_t item) const;

    // For readers whose graphics come from elsewhere (OpenGraphics
    // overridden): replaces the symbols and lines, checked like the rest;
    // a fault is named in graphicsFile (the results file when empty) at
    // the place where gives.
    void ReplaceGraphics(std::vector<simdata::SymbolPlacement> symbols,
                         std::vector<simdata::LinePlacement> lines,
                         const QString& graphicsFile = QString(),
                         const simreaders::SourceLocator& where = simreaders::DefaultLocation);
    // For a parser that packs each object's results as it reads them,
    // already selected and converted as the settings say: Parse hands them
    // over here, with the first value its conversion refused (components
    // first, then streams, then blocks), which is raised once the plant
    // passes its checks, where a pass over the whole plant raises it.
    void SetSelectedResults(simdata::Simulation::Packed results, std::optional<Failure> fault);
    // The open file's plant; its objects' results are answered by the Get
    // calls only.
    const simdata::Simulation& Simulation() const;
    const simreaders::ReaderSettings& Settings() const { return m_Settings; }

private:
    void RequireOpen() const;
    // Takes every object's results out of the simulation, selected and
    // converted as the settings say.
    simdata::Simulation::Packed PackResults(simdata::Simulation& sim, const QString& path) const;
    struct SelectedResults {
        simdata::Simulation::Packed results;
        std::optional<Failure> fault;
    };
    static simdata::Simulation::Packed TakeSelected(SelectedResults selected,
                                                    const simdata::Simulation& sim,
                                                    const QString& path);
    void BuildIndex();
    void BuildGraphicsIndex();
    const simdata::Block* FindBlock(const QString& id, const QString& subId) const;
    QString StreamDisplayName(const QString& streamId) const;

    SettingsOpener m_OpenKey;
    simreaders::ReaderSettings m_Settings;
    simdata::Simulation m_Sim;  // without results: they are in m_Results
    simdata::Simulation::Packed m_Results;
    std::optional<SelectedResults> m_Selected;  // from Parse, until the checks pass
    QString m_Path;
    bool m_Open = false;
    QHash<QString, qsizetype> m_Streams, m_Components;
    // Blocks by id and SubID; symbols and lines by object id and sheet.
    simreaders::JoinedTextIndex m_Blocks, m_Symbols, m_Lines;
    // The streams' results made ahead of GetStream, for large plants; last,
    // so that it stops before the results it reads go.
    std::unique_ptr<simdata::ResultsAhead> m_StreamsAhead;
};
