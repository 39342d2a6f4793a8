/*
 * Stands in for the suite, the workspace and the results readers, so that code under test runs
 * without them. A ScopedFakeExternal installs a FakeFactory, and the connection and the data and
 * suite services it hands out share one FakeWorld. A test sets answers and failures in that world
 * beforehand and reads afterwards what the code did. Service calls that this fake does not support
 * raise a Failure naming the call.
 */
#include "support/FakeExternal.h"

#include "external/Failure.h"

namespace {

// Whether the workspace is open belongs to each connection, while the close count is shared
// through the world and adds up over all connections.
class FakeConnection : public WorkspaceConnection {
public:
    explicit FakeConnection(std::shared_ptr<FakeWorld> world) : m_World(std::move(world)) {}
    void SetApplicationName(const QString& name) override { m_Application = name; }
    void OpenWorkspace() override {
        // Thrown before m_Open is set, so after a failed open the state still reads 0.
        if (m_World->openFailure) throw Failure(*m_World->openFailure);
        m_Open = true;
    }
    QString WorkspaceName() const override { return m_World->workspaceName; }
    int ConnectionState() const override { return m_Open ? kStateOpen : 0; }
    void CloseWorkspace() override {
        m_Open = false;
        // Counts calls, not transitions: closing a connection that was never opened counts as
        // well.
        ++m_World->closes;
    }

private:
    std::shared_ptr<FakeWorld> m_World;
    QString m_Application;
    bool m_Open = false;
};

// Being noreturn lets overrides that return a value end with this call and need no return
// statement. NotUsed must therefore throw on every path.
[[noreturn]] void NotUsed(const char* call) {
    throw Failure(QStringLiteral("%1 is not part of this fake").arg(QString::fromLatin1(call)));
}

// Simulation cases, process cases and the write mode are served from the world; the remaining
// calls end in NotUsed.
class FakeData : public DataService {
public:
    explicit FakeData(std::shared_ptr<FakeWorld> world) : m_World(std::move(world)) {}
    WorkspaceList<SimulationCaseRecord> GetSimulationCases(WorkspaceConnection&) override {
        return m_World->simulationCases;
    }
    WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection&) override {
        return m_World->processCases;
    }
    qint32 CreateProcessCase(WorkspaceConnection&, const QString& name) override {
        // The name is noted before the failure check, so a test also sees an attempt that failed.
        m_World->createdCases << name;
        if (m_World->createCaseFailure) throw Failure(*m_World->createCaseFailure);
        // Answers the current number and then steps it: with nextProcessCase at 7 the new case
        // gets 7 and the next one 8. A failed call uses up no number.
        const qint32 oid = m_World->nextProcessCase++;
        // Adding the record makes a later GetProcessCases list the new case, as after a real
        // creation.
        m_World->processCases.Add({oid, name});
        return oid;
    }
    qint32 SaveSimulationCase(WorkspaceConnection&, qint32, const QString&,
                              const std::vector<qint32>&) override {
        NotUsed("SaveSimulationCase");
    }
    int WriteMode() const override { return m_World->writeMode; }
    // The mode lives in the world, so a change made through one data service is seen by others
    // that share it.
    void SetWriteMode(int mode) override { m_World->writeMode = mode; }
    qint32 WriteView(WorkspaceConnection&, const QString&, const QString&, const QString&, qint32,
                     qint32, const std::vector<AttributeRow>&, QString&) override {
        NotUsed("WriteView");
    }
    WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection&, const QString&,
                                                    const QString&, const QString&, qint32,
                                                    const QString&,
                                                    const std::vector<QString>&) override {
        NotUsed("GetObjects");
    }
    void ClearObjectMappings(WorkspaceConnection&, const QString&, const QString&, qint32,
                             const std::vector<qint32>&, const QString&) override {
        NotUsed("ClearObjectMappings");
    }
    WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection&, const QString&, const QString&,
                                               const QString&, const QString&,
                                               const QString&) override {
        NotUsed("GetMappedClassNames");
    }
    WorkspaceList<ClassMappingRecord> GetClassMappings(WorkspaceConnection&, const QString&,
                                                       const QString&, const QString&,
                                                       const WorkspaceList<QString>&) override {
        NotUsed("GetClassMappings");
    }
    bool IsDerivedClass(WorkspaceConnection&, const QString&, const QString&) override {
        NotUsed("IsDerivedClass");
    }
    QString TransferObjectResults(WorkspaceConnection&, const QString&, const QString&,
                                  const QString&, qint32, qint32, const std::vector<qint32>&,
                                  const std::vector<qint32>&) override {
        NotUsed("TransferObjectResults");
    }
    qint32 CreateDiagram(WorkspaceConnection&, const QString&, qint32, int, double) override {
        NotUsed("CreateDiagram");
    }
    qint32 CreateSymbolGraphic(WorkspaceConnection&, qint32, qint32, double, double, double, double,
                               qint32, const QString&, double, double) override {
        NotUsed("CreateSymbolGraphic");
    }
    qint32 CreateConnectorGraphic(WorkspaceConnection&, qint32, qint32, double, double,
                                  const ConnectorPoints&) override {
        NotUsed("CreateConnectorGraphic");
    }
    void SetConnectivity(WorkspaceConnection&, qint32, qint32, qint32, const QString&,
                         const QString&) override {
        NotUsed("SetConnectivity");
    }
    void LinkStreams(WorkspaceConnection&, qint32, qint32, const QString&) override {
        NotUsed("LinkStreams");
    }

private:
    std::shared_ptr<FakeWorld> m_World;
};

// Holds no world because none of its calls does any work; each one raises the NotUsed failure.
class FakeObjects : public ObjectService {
public:
    qint32 CreateWorkspaceObject(WorkspaceConnection&, const QString&, const QString&) override {
        NotUsed("CreateWorkspaceObject");
    }
    void DeleteWorkspaceObjects(WorkspaceConnection&, const std::vector<qint32>&) override {
        NotUsed("DeleteWorkspaceObjects");
    }
    QString RunObjectMethod(WorkspaceConnection&, const QString&, qint32, QWidget*, qint32, qint32,
                            const QStringList&) override {
        NotUsed("RunObjectMethod");
    }
};

class FakeSuite : public SuiteServices {
public:
    explicit FakeSuite(std::shared_ptr<FakeWorld> world) : m_World(std::move(world)) {}
    QString GetSettingsRoot() override { return QStringLiteral("Software\\Tarnwell"); }
    bool ChooseWorkspace(WorkspaceConnection&, QWidget*) override {
        // An unset answer plays the user cancelling the choice: the result is false and openedPath
        // keeps its old value.
        if (!m_World->chooseAnswer) return false;
        // Notes the path alone. The connection passed in is not touched, so its state does not
        // turn to open here.
        m_World->openedPath = *m_World->chooseAnswer;
        return true;
    }
    void OpenWorkspaceFromCommandLine(WorkspaceConnection&, const QString& text) override {
        // On failure openedPath is left as it was, so a test can tell a refused command line from
        // an accepted one.
        if (m_World->commandLineFailure) throw Failure(*m_World->commandLineFailure);
        m_World->openedPath = text;
    }
    void ShowErrorDialog(const QString& text, const QString& message, const QString& title,
                         QWidget*) override {
        // Keeps the three texts in the order shown instead of opening a window, which would block
        // an unattended test.
        m_World->errors.push_back({text, message, title});
    }
    void ShowAbout(QWidget*) override { ++m_World->aboutShown; }
    QString GetApplicationTitle(const QString&) override {
        if (m_World->titleFails) throw Failure(QStringLiteral("no title"));
        return m_World->title;
    }

private:
    std::shared_ptr<FakeWorld> m_World;
};

// Each Create call gives a new object, but the state a test looks at sits in the shared world and
// outlives these objects.
class FakeFactory : public ExternalFactory {
public:
    explicit FakeFactory(std::shared_ptr<FakeWorld> world) : m_World(std::move(world)) {}
    // The world's settings must be set before this call, since the pointer is used without a
    // check.
    std::unique_ptr<SettingsKey> CreateSettingsKey() override { return m_World->settings->Top(); }
    std::unique_ptr<SuiteServices> CreateSuiteServices() override {
        return std::make_unique<FakeSuite>(m_World);
    }
    std::unique_ptr<WorkspaceConnection> CreateWorkspaceConnection() override {
        ++m_World->connectionsMade;
        return std::make_unique<FakeConnection>(m_World);
    }
    std::unique_ptr<DataService> CreateDataService() override {
        return std::make_unique<FakeData>(m_World);
    }
    std::unique_ptr<ObjectService> CreateObjectService() override {
        return std::make_unique<FakeObjects>();
    }
    std::unique_ptr<ResultsReader> CreateResultsReader(const QString& serverName) override {
        // Noted before the lookup, so names that no reader serves are in the list too.
        m_World->readersAsked << serverName;
        // Without a makeReader function each server name is refused, which plays an installation
        // with no readers.
        if (!m_World->makeReader) throw Failure(QStringLiteral("No reader serves the name"));
        return m_World->makeReader(serverName);
    }

private:
    std::shared_ptr<FakeWorld> m_World;
};

}  // namespace

// Create this before the code under test asks for its services. The factory holds its own share of
// the world, as do the objects it makes, so those still work after this scope has ended.
ScopedFakeExternal::ScopedFakeExternal() : m_World(std::make_shared<FakeWorld>()) {
    InstallExternalFactory(std::make_shared<FakeFactory>(m_World));
}

ScopedFakeExternal::~ScopedFakeExternal() {
    // Installs null and not the factory that was there before, so an inner scope that ends does
    // not bring an outer one back.
    InstallExternalFactory(nullptr);
}

// A test can choose between three outcomes: a thrown Failure, a plain false, or true. The paths
// are stored first and can be checked after each of them.
bool FakeReader::OpenResults(const QString& path, const QString& keyPath) {
    openedPath = path;
    openedKeyPath = keyPath;
    if (openFailure) throw Failure(*openFailure, 1001);
    return openAnswer;
}

ReaderList<StreamIdEntry> FakeReader::StreamIds() {
    // Lets a reader open normally and then fail when its streams are listed.
    if (idsFailure) throw Failure(*idsFailure, 1002);
    return streams;
}
