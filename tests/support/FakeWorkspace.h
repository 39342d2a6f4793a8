#pragma once

#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/ObjectService.h"
#include "external/ResultsReader.h"
#include "external/SuiteServices.h"
#include "external/WorkspaceConnection.h"
#include "support/MemorySettings.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The one fake of the suite and its workspace for tests of the program: an
// in-memory settings tree, suite services, a workspace connection, a data
// service and an object service whose answers the test sets. Every call is
// recorded (calls holds their names in order, the lists below their
// arguments); OIDs are handed out in order; chosen calls fail.
struct FakeWorkspace {
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();

    // Suite services.
    QString title = QStringLiteral("Tarnwell Simulation Importer");
    bool titleFails = false;
    std::optional<QString> chooseAnswer;        // nullopt: the user cancels
    std::optional<QString> commandLineFailure;  // raised by OpenWorkspaceFromCommandLine
    // Units of work: what BeginBatch raises, and how many were begun, committed, rolled back.
    std::optional<QString> batchFailure;
    int batchesBegun = 0;
    int batchesCommitted = 0;
    int batchesRolledBack = 0;
    WorkspaceChanges batchChanges;  // what a preview's unit answers
    struct ErrorShown {
        QString text, message, title;
    };
    std::vector<ErrorShown> errors;
    int aboutShown = 0;

    // The connection.
    QString openedPath;  // what the suite pointed the connection at
    QString workspaceName = QStringLiteral("demo-plant");
    std::optional<QString> openFailure;
    int connectionsMade = 0;
    int closes = 0;

    // Every data and object service call by name, in order.
    QStringList calls;

    // Cases.
    WorkspaceList<SimulationCaseRecord> simulationCases;
    WorkspaceList<ProcessCaseRecord> processCases;
    qint32 nextProcessCase = 100;
    std::optional<QString> createCaseFailure;
    QStringList createdCases;
    struct SavedCase {
        qint32 oidGiven = 0;
        QString name;
        std::vector<qint32> members;
    };
    std::vector<SavedCase> savedCases;
    bool failSaveCase = false;
    qint32 nextCaseOid = 500;

    // Object writes.
    int writeMode = 0;
    qint32 nextOid = 100;
    struct Write {
        QString view, usage, appClass;
        qint32 oidGiven = 0, caseOid = 0, oidAnswered = 0;
        int writeMode = 0;
        std::vector<AttributeRow> rows;
        QString Value(const QString& name) const;
        QStringList Names() const;
    };
    std::vector<Write> writes;
    QSet<QString> failWriteNames;    // by DbName (new objects) or by "#oid"
    QSet<QString> storageFailNames;  // the same, raising a StorageFailure (a full disk)
    // Writes of one usage, in order.
    std::vector<Write> WritesOf(const QString& usage) const;

    // Object reads: each answered from nextObjects while it holds answers,
    // else from objectsByKind.
    struct ObjectRead {
        QString view, kind, access;
        qint32 caseOid = 0;
        QString association;
        std::vector<QString> filter;
        bool operator==(const ObjectRead&) const = default;
    };
    std::vector<ObjectRead> objectReads;
    std::deque<WorkspaceList<WorkspaceObjectRecord>> nextObjects;
    std::map<QString, WorkspaceList<WorkspaceObjectRecord>> objectsByKind;
    bool failGetObjects = false;
    // GetObjects calls (counted from 1) that fail with failObjectReadText.
    QSet<int> failObjectReadAt;
    QString failObjectReadText = QStringLiteral("workspace read failed");
    struct MappingsCleared {
        QString view, kind;
        qint32 caseOid = 0;
        std::vector<qint32> oids;
        QString association;
    };
    std::vector<MappingsCleared> mappingClears;
    std::vector<std::vector<qint32>> clearedMappings;  // the OIDs of each clear
    std::optional<QString> clearMappingsFailure;

    // Class mappings and transfers.
    std::map<QString, WorkspaceList<QString>> mappedClassNames;  // by kind
    WorkspaceList<ClassMappingRecord> classMappings;
    QSet<QString> derivedClasses;  // "class>base" pairs that derive
    struct Transfer {
        QString view, kind, association;
        qint32 sourceCase = 0, targetCase = 0;
        std::vector<qint32> sources, targets;
    };
    std::vector<Transfer> transfers;
    QString transferReply;
    QSet<qint32> failTransferTargets;  // by first target OID
    bool transferStorageFailure = false;
    // BeginBatch, CommitBatch and RollbackBatch are recorded in calls; or
    // BeginBatch refuses, as a connection without units of work does.
    bool recordUnitsOfWork = false;
    bool noUnitsOfWork = false;

    // Diagrams and connectivity.
    struct Diagram {
        qint32 oid = 0;
        QString name;
        qint32 caseOid = 0;
        int size = -1;
    };
    std::vector<Diagram> diagrams;
    int failDiagramCall = 0;  // 1-based CreateDiagram call that fails
    struct Symbol {
        qint32 diagram = 0, object = 0;
        double x = 0;
        QString symbol;
    };
    std::vector<Symbol> symbols;
    struct Connector {
        qint32 diagram = 0, object = 0;
        ConnectorPoints points;
    };
    std::vector<Connector> connectors;
    QSet<qint32> failGraphicObjects;
    // GetDiagrams: the stored diagrams of each simulation case.
    std::map<qint32, std::vector<DiagramRecord>> caseDiagrams;
    std::vector<qint32> diagramReads;  // the case OID of each call
    std::optional<QString> diagramsFailure;
    struct Connection {
        qint32 stream = 0, from = 0, to = 0;
        QString fromPort, toPort;
    };
    std::vector<Connection> connectivity;
    QSet<qint32> failConnectivityStreams;
    struct Link {
        qint32 first = 0, second = 0;
        QString kind;
    };
    std::vector<Link> links;
    QSet<qint32> failLinkFirst;
    // The calls that draw or connect many objects at once fail as a whole
    // (recorded in calls), so the caller has to make the rows' own calls.
    bool manyRowCallsFail = false;
    // Or they store and answer only their first rows, this many (-1: all),
    // as when the workspace fails part-way.
    int manyRowCallsAnswer = -1;

    // The object service.
    std::vector<std::pair<QString, qint32>> methods;          // RunObjectMethod: method, OID
    std::vector<qint32> methodCases;                          // RunObjectMethod: case
    std::vector<std::pair<QString, QString>> createdObjects;  // class, name
    QSet<QString> failCreateNames;
    std::vector<std::vector<qint32>> deletions;
    std::optional<QString> deleteFailure;

    // Readers by server name (upper case); a missing one raises.
    std::function<std::unique_ptr<ResultsReader>(const QString&)> makeReader;
    QStringList readersAsked;

    // The texts the suite's error dialog was asked to show.
    QStringList ErrorTexts() const;
};

// The data service of a fake workspace, for tests that call it directly.
std::unique_ptr<DataService> FakeDataService(std::shared_ptr<FakeWorkspace> workspace);
std::unique_ptr<WorkspaceConnection> FakeOpenConnection(std::shared_ptr<FakeWorkspace> workspace);

// Installs the fake workspace's factory for the guard's lifetime.
class ScopedFakeWorkspace {
public:
    ScopedFakeWorkspace();
    ~ScopedFakeWorkspace();
    ScopedFakeWorkspace(const ScopedFakeWorkspace&) = delete;
    ScopedFakeWorkspace& operator=(const ScopedFakeWorkspace&) = delete;
    FakeWorkspace& operator*() { return *m_Workspace; }
    FakeWorkspace* operator->() { return m_Workspace.get(); }
    FakeWorkspace& Workspace() { return *m_Workspace; }
    std::shared_ptr<FakeWorkspace> World() { return m_Workspace; }
    std::shared_ptr<MemorySettings> Settings() { return m_Workspace->settings; }

private:
    std::shared_ptr<FakeWorkspace> m_Workspace;
};

// The one fake results reader: answers what the test sets and counts what it
// was asked.
struct FakeReader : ResultsReader {
    // Opening.
    bool openAnswer = true;
    std::optional<QString> openFailure;  // raised with number 1001
    QString openedPath, openedKeyPath;
    qint16 graphicsStatus = 0;
    int graphicsOpened = 0, graphicsClosed = 0, closed = 0;
    std::optional<QString> idsFailure;  // StreamIds raises it with number 1002

    // Contents.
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

    // A stream with id "S-" + name, a block with id "B-" + name.
    void AddStream(const QString& name, std::vector<SimResult> results = {});
    void AddBlock(const QString& name, const QString& type, std::vector<SimResult> results = {},
                  QStringList errors = {});

    bool OpenResults(const QString& path, const QString& keyPath) override;
    void CloseResults() override { ++closed; }
    qint16 OpenGraphics(const QString&) override {
        ++graphicsOpened;
        return graphicsStatus;
    }
    void CloseGraphics() override { ++graphicsClosed; }
    QString RunName() override { return runName; }
    QString RunDate() override { return runDate; }
    QString RunDescription() override { return runDescription; }
    double DiagramValue() override { return diagramValue; }
    QStringList SheetNames() override { return sheets; }
    ReaderList<StreamIdEntry> StreamIds() override;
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

// Hands every call on to a shared reader, so the test's reader outlives the
// program's close of it.
std::unique_ptr<ResultsReader> ForwardingReader(std::shared_ptr<ResultsReader> target);

SimResult Result(const QString& name, const QString& value, const QString& unit = {},
                 const QString& componentId = {});
WorkspaceObjectRecord ObjectRow(qint32 oid, const QString& name, const QString& simName = {});
