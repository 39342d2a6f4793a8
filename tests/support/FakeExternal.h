#pragma once

#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/ObjectService.h"
#include "external/ResultsReader.h"
#include "external/SuiteServices.h"
#include "external/WorkspaceConnection.h"
#include "support/MemorySettings.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Outside components for tests of the program: an in-memory settings tree,
// suite services and a workspace whose answers the test sets, and readers
// the test supplies. Everything they were asked is recorded.
struct FakeWorld {
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();

    // Suite services.
    QString title = QStringLiteral("Tarnwell Simulation Importer");
    bool titleFails = false;
    std::optional<QString> chooseAnswer;        // nullopt: the user cancels
    std::optional<QString> commandLineFailure;  // raised by OpenWorkspaceFromCommandLine
    struct ErrorShown {
        QString text, message, title;
    };
    std::vector<ErrorShown> errors;
    int aboutShown = 0;

    // Workspace.
    QString openedPath;  // what the suite pointed the connection at
    QString workspaceName = QStringLiteral("demo-plant");
    std::optional<QString> openFailure;
    WorkspaceList<SimulationCaseRecord> simulationCases;
    WorkspaceList<ProcessCaseRecord> processCases;
    qint32 nextProcessCase = 100;
    std::optional<QString> createCaseFailure;
    QStringList createdCases;
    int writeMode = 0;
    int connectionsMade = 0;
    int closes = 0;

    // Readers by server name (upper case); a missing one raises.
    std::function<std::unique_ptr<ResultsReader>(const QString&)> makeReader;
    QStringList readersAsked;
};

// Installs the fake world's factory for the guard's lifetime.
class ScopedFakeExternal {
public:
    ScopedFakeExternal();
    ~ScopedFakeExternal();
    FakeWorld& operator*() { return *m_World; }
    FakeWorld* operator->() { return m_World.get(); }
    std::shared_ptr<FakeWorld> World() { return m_World; }

private:
    std::shared_ptr<FakeWorld> m_World;
};

// A reader whose answers the test sets.
struct FakeReader : ResultsReader {
    bool openAnswer = true;
    std::optional<QString> openFailure;
    QString openedPath, openedKeyPath;
    qint16 graphicsStatus = 0;
    int graphicsOpened = 0, graphicsClosed = 0, resultsClosed = 0;
    std::optional<QString> idsFailure;
    ReaderList<StreamIdEntry> streams;
    ReaderList<BlockIdEntry> blocks;
    ReaderList<QString> components;

    bool OpenResults(const QString& path, const QString& keyPath) override;
    void CloseResults() override { ++resultsClosed; }
    qint16 OpenGraphics(const QString&) override {
        ++graphicsOpened;
        return graphicsStatus;
    }
    void CloseGraphics() override { ++graphicsClosed; }
    QString RunName() override { return QStringLiteral("RUN"); }
    QString RunDate() override { return QStringLiteral("2026-11-30"); }
    QString RunDescription() override { return {}; }
    double DiagramValue() override { return 0; }
    QStringList SheetNames() override { return {QStringLiteral("Main")}; }
    ReaderList<StreamIdEntry> StreamIds() override;
    ReaderList<BlockIdEntry> BlockIds() override { return blocks; }
    ReaderList<QString> ComponentIds() override { return components; }
    SimObjectResults GetComponent(const QString&) override { return {}; }
    SimObjectResults GetStream(const QString&) override { return {}; }
    SimObjectResults GetBlock(const QString&, const QString&, const QString&) override {
        return {};
    }
    std::optional<BlockConnectivity> GetBlockConnectivity(const QString&, const QString&,
                                                          const QString&) override {
        return std::nullopt;
    }
    std::optional<BlockGraphic> GetBlockGraphic(const QString&, const QString&,
                                                const QString&) override {
        return std::nullopt;
    }
    std::optional<StreamGraphic> GetStreamGraphic(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<std::vector<StreamLink>> StreamLinks() override { return std::nullopt; }
};
