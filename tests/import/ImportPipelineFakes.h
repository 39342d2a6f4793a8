#pragma once

#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/ResultsReader.h"
#include "support/MemorySettings.h"

#include <QHash>

#include <QSet>
#include <QStringList>
#include <functional>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// A workspace for import tests: every write is recorded, OIDs are handed
// out in order, and chosen calls fail.
struct RecordingWorkspace {
    struct Write {
        QString view, usage, appClass;
        qint32 oidGiven = 0, caseOid = 0, oidAnswered = 0;
        int writeMode = 0;
        std::vector<AttributeRow> rows;
        QString Value(const QString& name) const;
        QStringList Names() const;
    };
    struct SavedCase {
        qint32 oidGiven = 0;
        QString name;
        std::vector<qint32> members;
    };
    struct Diagram {
        qint32 oid = 0;
        QString name;
        qint32 caseOid = 0;
        int size = -1;
    };
    struct Symbol {
        qint32 diagram = 0, object = 0;
        double x = 0;
        QString symbol;
    };
    struct Connector {
        qint32 diagram = 0, object = 0;
        ConnectorPoints points;
    };
    struct Connection {
        qint32 stream = 0, from = 0, to = 0;
        QString fromPort, toPort;
    };
    struct Link {
        qint32 first = 0, second = 0;
        QString kind;
    };

    qint32 nextOid = 100;
    int writeMode = 1;
    std::vector<Write> writes;
    QSet<QString> failWriteNames;  // by DbName (new objects) or by "#oid"
    std::vector<SavedCase> savedCases;
    bool failSaveCase = false;
    qint32 nextCaseOid = 500;
    std::map<QString, WorkspaceList<WorkspaceObjectRecord>> objectsByKind;
    std::vector<Diagram> diagrams;
    int failDiagramCall = 0;  // 1-based CreateDiagram call that fails
    std::vector<Symbol> symbols;
    std::vector<Connector> connectors;
    QSet<qint32> failGraphicObjects;
    std::vector<Connection> connectivity;
    QSet<qint32> failConnectivityStreams;
    std::vector<Link> links;
    QSet<qint32> failLinkFirst;
    std::vector<std::pair<QString, qint32>> methods;
    std::vector<std::vector<qint32>> clearedMappings;
    bool failGetObjects = false;
    // The results readers by server name; none when unset.
    std::function<std::unique_ptr<ResultsReader>(const QString&)> makeReader;

    // Writes of one usage, in order.
    std::vector<Write> WritesOf(const QString& usage) const;
};

// A reader whose answers the test sets, counting what it was asked.
struct ScriptedReader : ResultsReader {
    QString runName = QStringLiteral("DEMO-01"), runDate = QStringLiteral("2026-11-30 14:05"),
            runDescription = QStringLiteral("Demo plant");
    double diagramValue = 2.5;
    QStringList sheets{QStringLiteral("Main")};
    ReaderList<StreamIdEntry> streams;
    ReaderList<BlockIdEntry> blocks;
    ReaderList<QString> components;
    QHash<QString, SimObjectResults> componentResults, streamResults, blockResults;
    QSet<QString> failingIds;
    // Keyed by id + "@" + sheet.
    QHash<QString, BlockConnectivity> connectivity;
    QHash<QString, BlockGraphic> blockGraphics;
    QHash<QString, StreamGraphic> streamGraphics;
    std::optional<std::vector<StreamLink>> links;
    int graphicsAsked = 0;
    int closed = 0;

    void AddStream(const QString& name, std::vector<SimResult> results = {});
    void AddBlock(const QString& name, const QString& type, std::vector<SimResult> results = {},
                  QStringList errors = {});

    bool OpenResults(const QString&, const QString&) override { return true; }
    void CloseResults() override { ++closed; }
    qint16 OpenGraphics(const QString&) override { return 0; }
    void CloseGraphics() override {}
    QString RunName() override { return runName; }
    QString RunDate() override { return runDate; }
    QString RunDescription() override { return runDescription; }
    double DiagramValue() override { return diagramValue; }
    QStringList SheetNames() override { return sheets; }
    ReaderList<StreamIdEntry> StreamIds() override { return streams; }
    ReaderList<BlockIdEntry> BlockIds() override { return blocks; }
    ReaderList<QString> ComponentIds() override { return components; }
    SimObjectResults GetComponent(const QString& name) override;
    SimObjectResults GetStream(const QString& id) override;
    SimObjectResults GetBlock(const QString& id, const QString& subId,
                              const QString& blockType) override;
    std::optional<BlockConnectivity> GetBlockConnectivity(const QString& id, const QString& subId,
                                                          const QString& sheet) override;
    std::optional<BlockGraphic> GetBlockGraphic(const QString& id, const QString& subId,
                                                const QString& sheet) override;
    std::optional<StreamGraphic> GetStreamGraphic(const QString& id, const QString& sheet) override;
    std::optional<std::vector<StreamLink>> StreamLinks() override { return links; }
};

// Hands every call on to a shared reader.
std::unique_ptr<ResultsReader> ForwardingReader(std::shared_ptr<ResultsReader> target);

// Installs a factory whose workspace is the recording one and whose suite
// opens any command line; removed again with the guard.
class ScopedRecordingExternal {
public:
    ScopedRecordingExternal();
    ~ScopedRecordingExternal();
    RecordingWorkspace& Workspace() { return *m_Workspace; }
    std::shared_ptr<MemorySettings> Settings() { return m_Settings; }

private:
    std::shared_ptr<RecordingWorkspace> m_Workspace;
    std::shared_ptr<MemorySettings> m_Settings;
};

// Texts the suite's error dialog was asked to show (ShowError), all tests.
QStringList& ErrorDialogsShown();

SimResult Result(const QString& name, const QString& value, const QString& unit = {},
                 const QString& componentId = {});
WorkspaceObjectRecord ObjectRow(qint32 oid, const QString& name, const QString& simName = {});

#include "app/frmMain.h"
#include "support/ScriptedModal.h"

#include <gtest/gtest.h>

// A main window on the recording workspace with a scripted reader open, as
// Open leaves it just before the import runs.
class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hands the reader to the window with its identifier lists.
    void OpenReader(const QString& simulator = QStringLiteral("Brantel"));
    // RunImport for process case 7 ("Design").
    void Run(qint32 simCaseOid = -1, SimCasePtr simCase = nullptr,
             const QString& simCaseName = QStringLiteral("Sim A"));
    // Echo into a file of the scratch folder, as the echo dialog would open it.
    QString EnableEcho();
    QStringList EchoLines(const QString& path) const;
    QString ErrorDocument() const { return lastReport; }

    ScopedScriptedModal modal;
    ScopedRecordingExternal external;
    RecordingWorkspace& ws = external.Workspace();
    std::unique_ptr<frmMain> main;
    // The window's reader forwards here, so the script outlives the close.
    std::shared_ptr<ScriptedReader> script = std::make_shared<ScriptedReader>();
    ScriptedReader* reader = script.get();
    bool readerOpen = false;
    QStringList statusMessages;
    QString lastReport;
    QString scratch;
};
