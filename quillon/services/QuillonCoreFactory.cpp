/*
 * Supplies the program's outside components in a form that opens no windows. Settings keys, the
 * workspace connection and the data and object services come from free functions, each call making
 * a new one, while results readers come from the installed ReaderRegistry. The one thing the
 * factory holds is the services maker given at construction, which decides where suite services
 * come from.
 */
#include "services/QuillonCoreFactory.h"

#include "engine/EngineFactory.h"
#include "external/Failure.h"
#include "external/ReaderRegistry.h"
#include "services/QuillonServices.h"
#include "settings/QuillonSettingsKey.h"
#include "settings/SettingsStore.h"

#include <QDir>

namespace quillon {

namespace {

class QuillonFactory final : public ExternalFactory {
public:
    explicit QuillonFactory(SuiteServicesMaker makeServices)
        : m_MakeServices(std::move(makeServices)) {}

    std::unique_ptr<SettingsKey> CreateSettingsKey() override {
        return OpenSettingsTop(DefaultSettingsStore());
    }
    std::unique_ptr<SuiteServices> CreateSuiteServices() override {
        // An empty std::function tests false, and calling one would throw std::bad_function_call,
        // so the test must come before the call.
        if (m_MakeServices) return m_MakeServices();
        return std::make_unique<QuillonServices>();
    }
    std::unique_ptr<WorkspaceConnection> CreateWorkspaceConnection() override {
        return CreateQuillonConnection();
    }
    std::unique_ptr<DataService> CreateDataService() override { return CreateQuillonDataService(); }
    std::unique_ptr<ObjectService> CreateObjectService() override {
        return CreateQuillonObjectService();
    }
    // Raises Failure when the registry knows no plugin file for serverName, before it is asked to
    // create anything. The opener captures nothing, so a reader may keep it for longer than this
    // factory lives.
    std::unique_ptr<ResultsReader> CreateResultsReader(const QString& serverName) override {
        // Readers reach the same settings store as the program, by key path.
        SettingsOpener openKey = [](const QString& keyPath) {
            return OpenSettingsTop(DefaultSettingsStore())->OpenSubKey(keyPath);
        };
        ReaderRegistry& registry = ReaderRegistry::Installed();
        if (registry.PluginFileOf(serverName).isEmpty())
            // The program names the server after this text.
            throw Failure(
                QStringLiteral("No results reader in %1 is installed for the server")
                    .arg(QDir::toNativeSeparators(ReaderRegistry::DefaultPluginFolder())));
        return registry.CreateReader(serverName, std::move(openKey));
    }

private:
    SuiteServicesMaker m_MakeServices;
};

}  // namespace

std::shared_ptr<ExternalFactory> CreateQuillonCoreFactory(SuiteServicesMaker makeServices) {
    return std::make_shared<QuillonFactory>(std::move(makeServices));
}

}  // namespace quillon
