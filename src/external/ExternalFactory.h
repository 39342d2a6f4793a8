#pragma once

#include <QString>

#include <memory>

class SettingsKey;
class SuiteServices;
class WorkspaceConnection;
class DataService;
class ObjectService;
class ResultsReader;

// Creates the outside components the program talks to. The program installs
// the real one at start-up; tests install fakes.
class ExternalFactory {
public:
    virtual ~ExternalFactory() = default;

    // A key standing for the top of the settings store.
    virtual std::unique_ptr<SettingsKey> CreateSettingsKey() = 0;
    virtual std::unique_ptr<SuiteServices> CreateSuiteServices() = 0;
    virtual std::unique_ptr<WorkspaceConnection> CreateWorkspaceConnection() = 0;
    virtual std::unique_ptr<DataService> CreateDataService() = 0;
    virtual std::unique_ptr<ObjectService> CreateObjectService() = 0;
    // The reader installed under that server name (upper case); raises
    // Failure when none is.
    virtual std::unique_ptr<ResultsReader> CreateResultsReader(const QString& serverName) = 0;
};

// The installed factory; raises Failure when none is installed.
ExternalFactory& External();
void InstallExternalFactory(std::shared_ptr<ExternalFactory> factory);
