/*
 * Provides an in-memory suite, workspace and results reader for tests. ScopedFakeWorkspace
 * installs a factory whose connections and services share one FakeWorkspace, where a test scripts
 * answers and failures and later reads the recorded calls. Data and object calls add their names
 * to one common list, so their order across services can be checked. FakeReader serves streams,
 * blocks and graphics from its own containers, and a forwarding reader lets a test keep hold of a
 * reader that the code under test owns.
 */
#include "support/FakeWorkspace.h"

#include "external/Failure.h"

namespace {

// Builds the key under which FakeReader finds connectivity and graphics: B-Drum on sheet Main
// becomes B-Drum@Main. Tests that fill those containers must use the same form.
QString SheetKey(const QString& id, const QString& sheet) {
    return id + QLatin1Char('@') + sheet;
}

using WorkspacePtr = std::shared_ptr<FakeWorkspace>;

// The open and batch flags belong to each connection; the counters sit in the workspace and add up
// over all of them.
class FakeConnection : public WorkspaceConnection {
public:
    // The flag lets FakeOpenConnection start with an open workspace; the factory leaves it false,
    // so its connections have to be opened first.
    explicit FakeConnection(WorkspacePtr ws, bool open = false)
        : m_Ws(std::move(ws)), m_Open(open) {}
    void SetApplicationName(const QString&) override {}
    void OpenWorkspace() override {
        // Comes before the flag is set, so a connection whose open failed keeps reporting state 0.
        if (m_Ws->openFailure) throw Failure(*m_Ws->openFailure);
        m_Open = true;
    }
    QString WorkspaceName() const override { return m_Ws->workspaceName; }
    int ConnectionState() const override { return m_Open ? kStateOpen : 0; }
    void CloseWorkspace() override {
        m_Open = false;
        ++m_Ws->closes;
    }
    // Units of work are counted, not kept: the fake's writes land at once.
    void BeginBatch() override {
        // A refused batch leaves no trace: no call is listed, nothing is counted and m_InBatch
        // stays as it was.
        if (m_Ws->batchFailure) throw Failure(*m_Ws->batchFailure);
        // Runs the interface's own BeginBatch. If that throws, the lines below are skipped and no
        // batch counts as begun.
        if (m_Ws->noUnitsOfWork) WorkspaceConnection::BeginBatch();
        // Batch calls enter the list only on request, so tests that compare the whole list of
        // calls need not expect them.
        if (m_Ws->recordUnitsOfWork) m_Ws->calls << QStringLiteral("BeginBatch");
        m_InBatch = true;
        ++m_Ws->batchesBegun;
    }
    void CommitBatch() override {
        if (m_Ws->recordUnitsOfWork) m_Ws->calls << QStringLiteral("CommitBatch");
        m_InBatch = false;
        ++m_Ws->batchesCommitted;
    }
    void RollbackBatch() override {
        if (m_Ws->recordUnitsOfWork) m_Ws->calls << QStringLiteral("RollbackBatch");
        // Counted only while a batch is running. Begin, commit and then a rollback gives one
        // begun, one committed and none rolled back, so a rollback made as cleanup after a commit
        // does not show up as undone work.
        if (m_InBatch) ++m_Ws->batchesRolledBack;
        m_InBatch = false;
    }
    bool InBatch() const override { return m_InBatch; }
    void RecordBatchChanges() override {}
    // The answer is whatever the test has set; it is not worked out from the writes made in the
    // batch.
    WorkspaceChanges BatchChanges() override { return m_Ws->batchChanges; }

private:
    WorkspacePtr m_Ws;
    bool m_Open = false;
    bool m_InBatch = false;
};

// Most methods follow one pattern: list the call, note its arguments, raise a scripted failure,
// then answer. Where the arguments are noted after the failure check instead, a refused call shows
// in the list of calls but not among the results.
class FakeData : public DataService {
public:
    explicit FakeData(WorkspacePtr ws) : m_Ws(std::move(ws)) {}

    WorkspaceList<SimulationCaseRecord> GetSimulationCases(WorkspaceConnection&) override {
        Call("GetSimulationCases");
        return m_Ws->simulationCases;
    }
    WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection&) override {
        Call("GetProcessCases");
        return m_Ws->processCases;
    }
    qint32 CreateProcessCase(WorkspaceConnection&, const QString& name) override {
        Call("CreateProcessCase");
        // Noted ahead of the failure, so createdCases holds attempts, while processCases holds
        // only the cases that were really added.
        m_Ws->createdCases << name;
        if (m_Ws->createCaseFailure) throw Failure(*m_Ws->createCaseFailure);
        const qint32 oid = m_Ws->nextProcessCase++;
        m_Ws->processCases.Add({oid, name});
        return oid;
    }
    qint32 SaveSimulationCase(WorkspaceConnection&, qint32 oid, const QString& name,
                              const std::vector<qint32>& members) override {
        Call("SaveSimulationCase");
        // Stored before the failure check, so a test can see what a refused save would have
        // written.
        m_Ws->savedCases.push_back({oid, name, members});
        if (m_Ws->failSaveCase) throw Failure(QStringLiteral("case table is locked"));
        // An oid of -1 asks for a new case and gets the next number; another oid means an update
        // and comes back unchanged.
        return oid == -1 ? m_Ws->nextCaseOid++ : oid;
    }
    int WriteMode() const override { return m_Ws->writeMode; }
    void SetWriteMode(int mode) override { m_Ws->writeMode = mode; }
    qint32 WriteView(WorkspaceConnection&, const QString& view, const QString& usage,
                     const QString& appClass, qint32 oid, qint32 caseOid,
                     const std::vector<AttributeRow>& rows, QString& reply) override {
        Call("WriteView");
        // Takes the write mode as it stands at this moment, so a later SetWriteMode does not alter
        // what this entry says.
        FakeWorkspace::Write write{view, usage, appClass, oid, caseOid, 0, m_Ws->writeMode, rows};
        // Failures are scripted by key. A new object, oid -1, goes by its DbName attribute; an
        // existing one goes by its number, so oid 17 has the key #17. A new object without a
        // DbName row has an empty key.
        const QString key =
            oid == -1 ? write.Value(QStringLiteral("DbName")) : QStringLiteral("#%1").arg(oid);
        if (m_Ws->failWriteNames.contains(key)) {
            // The write is kept although it fails, so lists of writes include refused ones.
            // oidAnswered is set only further down, once both failure checks are passed.
            m_Ws->writes.push_back(write);
            throw Failure(QStringLiteral("disk full while writing ") + key);
        }
        if (m_Ws->storageFailNames.contains(key)) {
            m_Ws->writes.push_back(write);
            // Same handling as above but with the StorageFailure type and the cause Full, so
            // callers that treat a full disk differently can be tested.
            throw StorageFailure(QStringLiteral("<KelvoError Desc=\"database or disk is full\"/>"),
                                 StorageFailure::Cause::Full);
        }
        // Objects, diagrams and graphics draw from the same counter, so an oid given out by it is
        // not given to something of another kind.
        write.oidAnswered = oid == -1 ? m_Ws->nextOid++ : oid;
        m_Ws->writes.push_back(write);
        // The reply text repeats the oid that is returned, so callers may read either one. The
        // name in it is fixed and does not follow the rows.
        reply = QStringLiteral("<WriteView OID=\"%1\" Name=\"x\"/>").arg(write.oidAnswered);
        return write.oidAnswered;
    }
    WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection&, const QString& view,
                                                    const QString& kind, const QString& access,
                                                    qint32 caseOid, const QString& association,
                                                    const std::vector<QString>& filter) override {
        Call("GetObjects");
        // Must come before the checks below, which use the length of this list as the number of
        // the current read. The view, case and filter are noted but do not influence the answer.
        m_Ws->objectReads.push_back({view, kind, access, caseOid, association, filter});
        // Fails without taking anything from the queue, so the scripted answers are still there
        // once the flag is cleared.
        if (m_Ws->failGetObjects) throw Failure(QStringLiteral("workspace read failed"));
        // Reads count from 1, since the current one is already in the list: an entry of 2 makes
        // the second read fail.
        if (m_Ws->failObjectReadAt.contains(static_cast<int>(m_Ws->objectReads.size()))) {
            // Drops the answer meant for the failed read so that later reads stay in step. With A,
            // B and C queued and read 2 failing, read 1 gets A, B is lost and read 3 gets C.
            if (!m_Ws->nextObjects.empty()) m_Ws->nextObjects.pop_front();
            throw Failure(m_Ws->failObjectReadText);
        }
        // Queued answers go first, whatever kind is asked for. Once the queue is empty, the answer
        // depends on the kind alone, and an unknown kind gives an empty list.
        if (!m_Ws->nextObjects.empty()) {
            auto answer = std::move(m_Ws->nextObjects.front());
            m_Ws->nextObjects.pop_front();
            return answer;
        }
        const auto it = m_Ws->objectsByKind.find(kind);
        return it == m_Ws->objectsByKind.end() ? WorkspaceList<WorkspaceObjectRecord>()
                                               : it->second;
    }
    void ClearObjectMappings(WorkspaceConnection&, const QString& view, const QString& kind,
                             qint32 caseOid, const std::vector<qint32>& oids,
                             const QString& association) override {
        Call("ClearObjectMappings");
        // The same call is noted twice, once with all its arguments and once with the oids alone,
        // for tests that care about nothing else. Both come before the failure.
        m_Ws->mappingClears.push_back({view, kind, caseOid, oids, association});
        m_Ws->clearedMappings.push_back(oids);
        if (m_Ws->clearMappingsFailure) throw Failure(*m_Ws->clearMappingsFailure);
    }
    WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection&, const QString&,
                                               const QString& kind, const QString&, const QString&,
                                               const QString&) override {
        Call("GetMappedClassNames");
        const auto it = m_Ws->mappedClassNames.find(kind);
        // A kind that the test has not set up has no mapped classes, which is an empty answer and
        // not a failure.
        return it == m_Ws->mappedClassNames.end() ? WorkspaceList<QString>() : it->second;
    }
    WorkspaceList<ClassMappingRecord> GetClassMappings(WorkspaceConnection&, const QString&,
                                                       const QString&, const QString&,
                                                       const WorkspaceList<QString>&) override {
        Call("GetClassMappings");
        return m_Ws->classMappings;
    }
    bool IsDerivedClass(WorkspaceConnection&, const QString& className,
                        const QString& baseClassName) override {
        Call("IsDerivedClass");
        // A class counts as derived from itself. Other pairs must be listed one by one as
        // Derived>Base, since no chain is followed: A>B and B>C do not make A derived from C.
        return className == baseClassName ||
               m_Ws->derivedClasses.contains(className + QLatin1Char('>') + baseClassName);
    }
    QString TransferObjectResults(WorkspaceConnection&, const QString& view, const QString& kind,
                                  const QString& association, qint32 sourceCase, qint32 targetCase,
                                  const std::vector<qint32>& sources,
                                  const std::vector<qint32>& targets) override {
        Call("TransferObjectResults");
        m_Ws->transfers.push_back(
            {view, kind, association, sourceCase, targetCase, sources, targets});
        // Looks at the first target only, so a number further back in the list does not trigger
        // the failure. The empty check has to come first because front() on an empty vector is
        // undefined.
        if (!targets.empty() && m_Ws->failTransferTargets.contains(targets.front()))
            throw Failure(QStringLiteral("<KelvoError Desc=\"transfer refused\"/>"));
        if (m_Ws->transferStorageFailure)
            throw StorageFailure(QStringLiteral("disk full"), StorageFailure::Cause::Full);
        return m_Ws->transferReply;
    }
    qint32 CreateDiagram(WorkspaceConnection&, const QString& name, qint32 caseOid, int size,
                         double) override {
        Call("CreateDiagram");
        // Counts from 1 and includes failed calls, so failDiagramCall = 2 refuses the second
        // diagram and lets the third through. The count belongs to this object; a new data service
        // starts again.
        const int call = ++m_DiagramCalls;
        if (call == m_Ws->failDiagramCall) throw Failure(QStringLiteral("no room for a diagram"));
        // Taken after the failure check, so a refused diagram uses up no oid and is not listed.
        const qint32 oid = m_Ws->nextOid++;
        m_Ws->diagrams.push_back({oid, name, caseOid, size});
        return oid;
    }
    qint32 CreateSymbolGraphic(WorkspaceConnection&, qint32 diagram, qint32 object, double x,
                               double, double, double, qint32, const QString& symbol, double,
                               double) override {
        Call("CreateSymbolGraphic");
        // Symbols and connectors share this set, keyed by the object they draw. A refused graphic
        // is not added to the list, unlike a refused write.
        if (m_Ws->failGraphicObjects.contains(object))
            throw Failure(QStringLiteral("symbol refused"));
        m_Ws->symbols.push_back({diagram, object, x, symbol});
        return m_Ws->nextOid++;
    }
    qint32 CreateConnectorGraphic(WorkspaceConnection&, qint32 diagram, qint32 object, double,
                                  double, const ConnectorPoints& points) override {
        Call("CreateConnectorGraphic");
        if (m_Ws->failGraphicObjects.contains(object))
            throw Failure(QStringLiteral("connector refused"));
        m_Ws->connectors.push_back({diagram, object, points});
        return m_Ws->nextOid++;
    }
    WorkspaceList<DiagramRecord> GetDiagrams(WorkspaceConnection&, qint32 simCaseOid) override {
        Call("GetDiagrams");
        // Notes which case was asked for even when the read then fails or finds nothing.
        m_Ws->diagramReads.push_back(simCaseOid);
        if (m_Ws->diagramsFailure) throw Failure(*m_Ws->diagramsFailure);
        const auto it = m_Ws->caseDiagrams.find(simCaseOid);
        return it == m_Ws->caseDiagrams.end() ? WorkspaceList<DiagramRecord>()
                                              : WorkspaceList<DiagramRecord>(it->second);
    }
    void SetConnectivity(WorkspaceConnection&, qint32 stream, qint32 from, qint32 to,
                         const QString& fromPort, const QString& toPort) override {
        Call("SetConnectivity");
        // Refusal goes by stream oid, so one stream can fail while the connections of others are
        // still stored.
        if (m_Ws->failConnectivityStreams.contains(stream))
            throw Failure(QStringLiteral("connectivity refused"));
        m_Ws->connectivity.push_back({stream, from, to, fromPort, toPort});
    }
    // The calls for many rows share two test switches: one refuses the call as a whole, the other
    // passes on only the first rows. What is left goes to the interface's own version of the call.
    std::vector<RowAnswer> CreateSymbolGraphics(
        WorkspaceConnection& c, qint32 diagram,
        const std::vector<SymbolGraphicRow>& rows) override {
        FailManyRows("CreateSymbolGraphics");
        return DataService::CreateSymbolGraphics(c, diagram, FirstRows(rows));
    }
    std::vector<RowAnswer> CreateConnectorGraphics(
        WorkspaceConnection& c, qint32 diagram,
        const std::vector<ConnectorGraphicRow>& rows) override {
        FailManyRows("CreateConnectorGraphics");
        return DataService::CreateConnectorGraphics(c, diagram, FirstRows(rows));
    }
    std::vector<RowAnswer> SetConnectivityRows(
        WorkspaceConnection& c, const std::vector<StreamConnectivityRow>& rows) override {
        FailManyRows("SetConnectivityRows");
        return DataService::SetConnectivityRows(c, FirstRows(rows));
    }
    template <typename Row>
    std::vector<Row> FirstRows(const std::vector<Row>& rows) const {
        const int n = m_Ws->manyRowCallsAnswer;
        // A negative limit, or one at or above the row count, passes all rows. With five rows, a
        // limit of 2 passes the first two and a limit of 0 passes none.
        if (n < 0 || size_t(n) >= rows.size()) return rows;
        return std::vector<Row>(rows.begin(), rows.begin() + n);
    }
    void FailManyRows(const char* name) {
        // The name is listed only when the call is refused. Otherwise the call adds no entry under
        // its own name, so lists of calls stay free of it.
        if (!m_Ws->manyRowCallsFail) return;
        Call(name);
        // Raised before any row is handed on, so a refusal as a whole leaves no row half done.
        throw Failure(QStringLiteral("%1 refused as a whole").arg(QLatin1String(name)));
    }
    void LinkStreams(WorkspaceConnection&, qint32 first, qint32 second,
                     const QString& kind) override {
        Call("LinkStreams");
        // Checks the first stream of the pair only; giving the same two streams in the other order
        // can succeed.
        if (m_Ws->failLinkFirst.contains(first)) throw Failure(QStringLiteral("link refused"));
        m_Ws->links.push_back({first, second, kind});
    }

private:
    void Call(const char* name) { m_Ws->calls << QString::fromLatin1(name); }

    WorkspacePtr m_Ws;
    int m_DiagramCalls = 0;
};

class FakeObjects : public ObjectService {
public:
    explicit FakeObjects(WorkspacePtr ws) : m_Ws(std::move(ws)) {}
    qint32 CreateWorkspaceObject(WorkspaceConnection&, const QString& className,
                                 const QString& name) override {
        m_Ws->calls << QStringLiteral("CreateWorkspaceObject");
        // Noted before the failure, so createdObjects lists what was asked for and not what
        // exists.
        m_Ws->createdObjects.emplace_back(className, name);
        if (m_Ws->failCreateNames.contains(name)) throw Failure(QStringLiteral("not created"));
        return m_Ws->nextOid++;
    }
    void DeleteWorkspaceObjects(WorkspaceConnection&, const std::vector<qint32>& oids) override {
        m_Ws->calls << QStringLiteral("DeleteWorkspaceObjects");
        // Each call adds one group of oids, so a test can tell one deletion of three objects from
        // three single ones. The fake does not take the objects out of its other lists.
        m_Ws->deletions.push_back(oids);
        if (m_Ws->deleteFailure) throw Failure(*m_Ws->deleteFailure);
    }
    QString RunObjectMethod(WorkspaceConnection&, const QString& method, qint32 oid, QWidget*,
                            qint32 caseOid, qint32, const QStringList&) override {
        m_Ws->calls << QStringLiteral("RunObjectMethod");
        // The method with its oid and the case go into two lists that grow together: entry i of
        // one belongs to entry i of the other.
        m_Ws->methods.emplace_back(method, oid);
        m_Ws->methodCases.push_back(caseOid);
        return {};
    }

private:
    WorkspacePtr m_Ws;
};

class FakeSuite : public SuiteServices {
public:
    explicit FakeSuite(WorkspacePtr ws) : m_Ws(std::move(ws)) {}
    QString GetSettingsRoot() override { return QStringLiteral("Software\\Tarnwell"); }
    bool ChooseWorkspace(WorkspaceConnection&, QWidget*) override {
        // No scripted answer plays a cancelled dialog; openedPath then keeps what it held before.
        if (!m_Ws->chooseAnswer) return false;
        m_Ws->openedPath = *m_Ws->chooseAnswer;
        return true;
    }
    void OpenWorkspaceFromCommandLine(WorkspaceConnection&, const QString& text) override {
        if (m_Ws->commandLineFailure) throw Failure(*m_Ws->commandLineFailure);
        m_Ws->openedPath = text;
    }
    void ShowErrorDialog(const QString& text, const QString& message, const QString& title,
                         QWidget*) override {
        // Errors are stored for ErrorTexts and for direct checks, so no window opens during a
        // test.
        m_Ws->errors.push_back({text, message, title});
    }
    void ShowAbout(QWidget*) override { ++m_Ws->aboutShown; }
    QString GetApplicationTitle(const QString&) override {
        if (m_Ws->titleFails) throw Failure(QStringLiteral("no title"));
        return m_Ws->title;
    }

private:
    WorkspacePtr m_Ws;
};

// Hands out new objects around the one workspace, so the code under test may create and drop
// services freely without losing what was recorded.
class FakeFactory : public ExternalFactory {
public:
    explicit FakeFactory(WorkspacePtr ws) : m_Ws(std::move(ws)) {}
    std::unique_ptr<SettingsKey> CreateSettingsKey() override { return m_Ws->settings->Top(); }
    std::unique_ptr<SuiteServices> CreateSuiteServices() override {
        return std::make_unique<FakeSuite>(m_Ws);
    }
    std::unique_ptr<WorkspaceConnection> CreateWorkspaceConnection() override {
        // Counts connections made through the factory; those from FakeOpenConnection are not
        // included.
        ++m_Ws->connectionsMade;
        return std::make_unique<FakeConnection>(m_Ws);
    }
    std::unique_ptr<DataService> CreateDataService() override {
        return std::make_unique<FakeData>(m_Ws);
    }
    std::unique_ptr<ObjectService> CreateObjectService() override {
        return std::make_unique<FakeObjects>(m_Ws);
    }
    std::unique_ptr<ResultsReader> CreateResultsReader(const QString& serverName) override {
        m_Ws->readersAsked << serverName;
        // The asked name is already noted at this point, so a test can check it even when no
        // reader is served.
        if (!m_Ws->makeReader) throw Failure(QStringLiteral("No reader serves the name"));
        return m_Ws->makeReader(serverName);
    }

private:
    WorkspacePtr m_Ws;
};

// The factory has to give away a unique_ptr, yet a test often wants to look at its reader
// afterwards. This wrapper is the part given away, and it shares the real reader with the test.
// The target must not be null, as the calls go straight to it.
class Forwarding : public ResultsReader {
public:
    explicit Forwarding(std::shared_ptr<ResultsReader> t) : m_T(std::move(t)) {}
    bool OpenResults(const QString& p, const QString& k) override { return m_T->OpenResults(p, k); }
    void CloseResults() override { m_T->CloseResults(); }
    qint16 OpenGraphics(const QString& p) override { return m_T->OpenGraphics(p); }
    void CloseGraphics() override { m_T->CloseGraphics(); }
    QString RunName() override { return m_T->RunName(); }
    QString RunDate() override { return m_T->RunDate(); }
    QString RunDescription() override { return m_T->RunDescription(); }
    double DiagramValue() override { return m_T->DiagramValue(); }
    QStringList SheetNames() override { return m_T->SheetNames(); }
    ReaderList<StreamIdEntry> StreamIds() override { return m_T->StreamIds(); }
    ReaderList<BlockIdEntry> BlockIds() override { return m_T->BlockIds(); }
    ReaderList<QString> ComponentIds() override { return m_T->ComponentIds(); }
    SimObjectResults GetComponent(const QString& n) override { return m_T->GetComponent(n); }
    SimObjectResults GetStream(const QString& id) override { return m_T->GetStream(id); }
    SimObjectResults GetBlock(const QString& id, const QString& s, const QString& t) override {
        return m_T->GetBlock(id, s, t);
    }
    std::optional<BlockConnectivity> GetBlockConnectivity(const QString& id, const QString& s,
                                                          const QString& sheet) override {
        return m_T->GetBlockConnectivity(id, s, sheet);
    }
    std::optional<BlockGraphic> GetBlockGraphic(const QString& id, const QString& s,
                                                const QString& sheet) override {
        return m_T->GetBlockGraphic(id, s, sheet);
    }
    std::optional<StreamGraphic> GetStreamGraphic(const QString& id,
                                                  const QString& sheet) override {
        return m_T->GetStreamGraphic(id, sheet);
    }
    std::optional<std::vector<StreamLink>> StreamLinks() override { return m_T->StreamLinks(); }

private:
    std::shared_ptr<ResultsReader> m_T;
};

}  // namespace

// Gives the value of the first row with this name. An empty text can mean either that no such row
// was written or that its value was empty; Names tells the two apart.
QString FakeWorkspace::Write::Value(const QString& name) const {
    for (const AttributeRow& row : rows)
        if (row.Name == name) return row.Value;
    return {};
}

// Keeps the order of the rows and any repeats, so a test can also check the order in which
// attributes were written.
QStringList FakeWorkspace::Write::Names() const {
    QStringList names;
    for (const AttributeRow& row : rows) names << row.Name;
    return names;
}

// Returns copies in the order written. Refused writes are among them, because WriteView stores
// those before it throws.
std::vector<FakeWorkspace::Write> FakeWorkspace::WritesOf(const QString& usage) const {
    std::vector<Write> out;
    for (const Write& w : writes)
        if (w.usage == usage) out.push_back(w);
    return out;
}

QStringList FakeWorkspace::ErrorTexts() const {
    QStringList texts;
    for (const ErrorShown& e : errors) texts << e.text;
    return texts;
}

// For tests that call the data service directly, without installing a factory. The caller keeps
// its share of the workspace to script and inspect it.
std::unique_ptr<DataService> FakeDataService(std::shared_ptr<FakeWorkspace> workspace) {
    return std::make_unique<FakeData>(std::move(workspace));
}

// Skips OpenWorkspace, so a scripted openFailure has no effect on this connection.
std::unique_ptr<WorkspaceConnection> FakeOpenConnection(std::shared_ptr<FakeWorkspace> workspace) {
    return std::make_unique<FakeConnection>(std::move(workspace), true);
}

ScopedFakeWorkspace::ScopedFakeWorkspace() : m_Workspace(std::make_shared<FakeWorkspace>()) {
    // The factory keeps its own share of the workspace, so services that outlive this object still
    // have valid state behind them.
    InstallExternalFactory(std::make_shared<FakeFactory>(m_Workspace));
}

ScopedFakeWorkspace::~ScopedFakeWorkspace() {
    // Leaves no factory behind, not even one installed earlier, so these scopes should follow one
    // another and not be nested.
    InstallExternalFactory(nullptr);
}

bool FakeReader::OpenResults(const QString& path, const QString& keyPath) {
    // Both paths are stored before the outcome is chosen, so they can be checked after a throw or
    // a false answer as well.
    openedPath = path;
    openedKeyPath = keyPath;
    if (openFailure) throw Failure(*openFailure, 1001);
    return openAnswer;
}

ReaderList<StreamIdEntry> FakeReader::StreamIds() {
    // Separate from openFailure, so a test can have a reader that opens but cannot list its
    // streams.
    if (idsFailure) throw Failure(*idsFailure, 1002);
    return streams;
}

// Derives the id from the name, so Feed gets the id S-Feed. Use that id in failingIds and in sheet
// keys. Adding one name twice lists two streams, but GetStream answers both with the later
// results.
void FakeReader::AddStream(const QString& name, std::vector<SimResult> results) {
    streams.Add({QStringLiteral("S-") + name, name});
    streamResults.insert(QStringLiteral("S-") + name, {std::move(results), {}});
}

// Works like AddStream with the prefix B-, and gives each block the sub id 0. The errors are
// stored next to the results and come back together from GetBlock.
void FakeReader::AddBlock(const QString& name, const QString& type, std::vector<SimResult> results,
                          QStringList errors) {
    blocks.Add({QStringLiteral("B-") + name, QStringLiteral("0"), type, name});
    blockResults.insert(QStringLiteral("B-") + name, {std::move(results), std::move(errors)});
}

SimObjectResults FakeReader::GetComponent(const QString& name) {
    if (failingIds.contains(name)) throw Failure(QStringLiteral("component unreadable"));
    // An unknown name gives empty results and no failure; to make a read fail, put the name in
    // failingIds.
    return componentResults.value(name);
}

SimObjectResults FakeReader::GetStream(const QString& id) {
    if (failingIds.contains(id)) throw Failure(QStringLiteral("stream unreadable"));
    return streamResults.value(id);
}

// Looks at the id alone. Blocks that differ only in sub id or type would get the same results.
SimObjectResults FakeReader::GetBlock(const QString& id, const QString&, const QString&) {
    if (failingIds.contains(id)) throw Failure(QStringLiteral("block unreadable"));
    return blockResults.value(id);
}

std::optional<BlockConnectivity> FakeReader::GetBlockConnectivity(const QString& id, const QString&,
                                                                  const QString& sheet) {
    const auto it = connectivity.constFind(SheetKey(id, sheet));
    // No entry for this block on this sheet gives no value, which callers must tell apart from
    // connectivity without ports.
    if (it == connectivity.constEnd()) return std::nullopt;
    return *it;
}

std::optional<BlockGraphic> FakeReader::GetBlockGraphic(const QString& id, const QString&,
                                                        const QString& sheet) {
    // Counts block and stream questions together, including those that find nothing, so a test can
    // check that graphics were not asked for at all.
    ++graphicsAsked;
    const auto it = blockGraphics.constFind(SheetKey(id, sheet));
    if (it == blockGraphics.constEnd()) return std::nullopt;
    return *it;
}

std::optional<StreamGraphic> FakeReader::GetStreamGraphic(const QString& id, const QString& sheet) {
    ++graphicsAsked;
    const auto it = streamGraphics.constFind(SheetKey(id, sheet));
    if (it == streamGraphics.constEnd()) return std::nullopt;
    return *it;
}

// The caller should keep its own share of the target if it wants to read it after the code under
// test has dropped the wrapper.
std::unique_ptr<ResultsReader> ForwardingReader(std::shared_ptr<ResultsReader> target) {
    return std::make_unique<Forwarding>(std::move(target));
}

SimResult Result(const QString& name, const QString& value, const QString& unit,
                 const QString& componentId) {
    return {name, value, unit, componentId};
}

// Builds a row as an import would have left it. Without a simulator name the object's own name is
// used, so ObjectRow(5, "Feed", "") has the single simulator name Feed.
WorkspaceObjectRecord ObjectRow(qint32 oid, const QString& name, const QString& simName) {
    WorkspaceObjectRecord row;
    row.OID = oid;
    row.Class = QStringLiteral("SimStream");
    row.Name = name;
    row.SimulatorNames = WorkspaceList<QString>({simName.isEmpty() ? name : simName});
    row.Parent = 0;
    row.CanEdit = true;  // what an import wrote is editable
    return row;
}
