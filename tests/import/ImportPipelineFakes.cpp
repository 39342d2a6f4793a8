/*
 * Records what an import sends to the workspace and feeds it scripted simulator results. Creating
 * the scoped guard installs a factory whose data and object services share one RecordingWorkspace,
 * so calls made through separate services end up in the same logs, draw OIDs from the same counter
 * and obey the same failure switches. Switched-on failures are thrown as Failure before or after
 * logging, depending on the call. The scripted reader answers from tables the test fills, and
 * reaches the window through a forwarding wrapper. The fixture ties this together: SetUp connects
 * a window, the test fills the script and switches, and Run opens the reader if needed and starts
 * the import.
 */
#include "ImportPipelineFakes.h"

#include "external/Failure.h"
#include "external/ObjectService.h"
#include "external/SuiteServices.h"
#include "external/WorkspaceConnection.h"

namespace {

// Joins the two parts into one hash key, so id "B-V-100" on sheet "Main" becomes "B-V-100@Main".
// Tests that fill the connectivity or graphic tables must build their keys in exactly this form,
// or the lookup finds nothing.
QString SheetKey(const QString& id, const QString& sheet) {
    return id + QLatin1Char('@') + sheet;
}

// Tracks only whether it is open: ConnectionState answers kStateOpen between OpenWorkspace and
// CloseWorkspace, and 0 before and after.
class OpenConnection : public WorkspaceConnection {
public:
    void SetApplicationName(const QString&) override {}
    void OpenWorkspace() override { m_Open = true; }
    QString WorkspaceName() const override { return QStringLiteral("recording"); }
    int ConnectionState() const override { return m_Open ? kStateOpen : 0; }
    void CloseWorkspace() override { m_Open = false; }

private:
    bool m_Open = false;
};

// Keeps nothing but the diagram call count for itself. Logs, counters and switches live in the
// shared workspace, so they outlast the service and are seen by every other holder of it.
class RecordingData : public DataService {
public:
    explicit RecordingData(std::shared_ptr<RecordingWorkspace> ws) : m_Ws(std::move(ws)) {}

    WorkspaceList<SimulationCaseRecord> GetSimulationCases(WorkspaceConnection&) override {
        return {};
    }
    // The single case matches the number 7 that the fixture passes to RunImport and the "Design"
    // text it sets on the window; change them together.
    WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection&) override {
        return WorkspaceList<ProcessCaseRecord>({{7, QStringLiteral("Design")}});
    }
    qint32 CreateProcessCase(WorkspaceConnection&, const QString&) override { return 8; }
    qint32 SaveSimulationCase(WorkspaceConnection&, qint32 oid, const QString& name,
                              const std::vector<qint32>& members) override {
        // Logged before the switch is tested, so a refused save still shows up in savedCases. It
        // takes no number from nextCaseOid.
        m_Ws->savedCases.push_back({oid, name, members});
        if (m_Ws->failSaveCase) throw Failure(QStringLiteral("case table is locked"));
        // An oid of -1 asks for a new case: the first gets 500, the next 501. Any other oid is
        // answered unchanged.
        return oid == -1 ? m_Ws->nextCaseOid++ : oid;
    }
    int WriteMode() const override { return m_Ws->writeMode; }
    void SetWriteMode(int mode) override { m_Ws->writeMode = mode; }
    qint32 WriteView(WorkspaceConnection&, const QString& view, const QString& usage,
                     const QString& appClass, qint32 oid, qint32 caseOid,
                     const std::vector<AttributeRow>& rows, QString& reply) override {
        // The write mode is copied at the moment of the call, because the caller may change it
        // back before the test looks. The 0 is oidAnswered, which stays 0 if the write fails
        // below.
        RecordingWorkspace::Write write{view,    usage, appClass,        oid,
                                        caseOid, 0,     m_Ws->writeMode, rows};
        // A new object has no OID to be named by, so its DbName attribute serves as the key; an
        // existing one is named by number, so oid 40 is looked up as "#40".
        const QString key =
            oid == -1 ? write.Value(QStringLiteral("DbName")) : QStringLiteral("#%1").arg(oid);
        if (m_Ws->failWriteNames.contains(key)) {
            // The refused attempt is logged too, so tests can count attempts as well as successes.
            // No OID is drawn for it.
            m_Ws->writes.push_back(write);
            throw Failure(QStringLiteral("disk full while writing ") + key);
        }
        // New objects are numbered 100, 101 and so on in the order their writes succeed; an update
        // answers the OID it was given.
        write.oidAnswered = oid == -1 ? m_Ws->nextOid++ : oid;
        m_Ws->writes.push_back(write);
        // Only the OID varies in the reply; the name is "x" whatever object was written.
        reply = QStringLiteral("<WriteView OID=\"%1\" Name=\"x\"/>").arg(write.oidAnswered);
        return write.oidAnswered;
    }
    // Selects by kind alone and ignores the other filters, so the test must store exactly the rows
    // it wants returned. A kind that was not prepared gives an empty list.
    WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection&, const QString&,
                                                    const QString& kind, const QString&, qint32,
                                                    const QString&,
                                                    const std::vector<QString>&) override {
        if (m_Ws->failGetObjects) throw Failure(QStringLiteral("workspace read failed"));
        const auto it = m_Ws->objectsByKind.find(kind);
        return it == m_Ws->objectsByKind.end() ? WorkspaceList<WorkspaceObjectRecord>()
                                               : it->second;
    }
    void ClearObjectMappings(WorkspaceConnection&, const QString&, const QString&, qint32,
                             const std::vector<qint32>& oids, const QString&) override {
        // Each call adds one entry, even for an empty OID list, so the number of entries is the
        // number of calls.
        m_Ws->clearedMappings.push_back(oids);
    }
    WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection&, const QString&, const QString&,
                                               const QString&, const QString&,
                                               const QString&) override {
        return {};
    }
    WorkspaceList<ClassMappingRecord> GetClassMappings(WorkspaceConnection&, const QString&,
                                                       const QString&, const QString&,
                                                       const WorkspaceList<QString>&) override {
        return {};
    }
    bool IsDerivedClass(WorkspaceConnection&, const QString&, const QString&) override {
        return false;
    }
    QString TransferObjectResults(WorkspaceConnection&, const QString&, const QString&,
                                  const QString&, qint32, qint32, const std::vector<qint32>&,
                                  const std::vector<qint32>&) override {
        return {};
    }
    qint32 CreateDiagram(WorkspaceConnection&, const QString& name, qint32 caseOid, int size,
                         double) override {
        // Counted before the comparison, so a refused call uses up its place: with failDiagramCall
        // at 2, the first call succeeds, the second throws and the third succeeds. The count
        // starts at 1, hence 0 means no failure. It belongs to this service object and begins
        // again in a new one.
        const int call = ++m_DiagramCalls;
        if (call == m_Ws->failDiagramCall) throw Failure(QStringLiteral("no room for a diagram"));
        // Diagrams, graphics and objects draw from one counter, so no two of them get the same
        // number. After two new streams took 100 and 101, a diagram gets 102.
        const qint32 oid = m_Ws->nextOid++;
        m_Ws->diagrams.push_back({oid, name, caseOid, size});
        return oid;
    }
    qint32 CreateSymbolGraphic(WorkspaceConnection&, qint32 diagram, qint32 object, double x,
                               double, double, double, qint32, const QString& symbol, double,
                               double) override {
        // Chosen by the OID of the object drawn, not by the diagram. Unlike WriteView, a refusal
        // throws before anything is logged, so the symbol list holds successes only.
        if (m_Ws->failGraphicObjects.contains(object))
            throw Failure(QStringLiteral("symbol refused"));
        m_Ws->symbols.push_back({diagram, object, x, symbol});
        return m_Ws->nextOid++;
    }
    qint32 CreateConnectorGraphic(WorkspaceConnection&, qint32 diagram, qint32 object, double,
                                  double, const ConnectorPoints& points) override {
        // The same set governs symbols and connectors, so one OID in it refuses whichever graphic
        // is asked for that object.
        if (m_Ws->failGraphicObjects.contains(object))
            throw Failure(QStringLiteral("connector refused"));
        m_Ws->connectors.push_back({diagram, object, points});
        return m_Ws->nextOid++;
    }
    void SetConnectivity(WorkspaceConnection&, qint32 stream, qint32 from, qint32 to,
                         const QString& fromPort, const QString& toPort) override {
        // Only the stream's OID decides; the blocks at either end have no influence. A refused
        // connection is not logged.
        if (m_Ws->failConnectivityStreams.contains(stream))
            throw Failure(QStringLiteral("connectivity refused"));
        m_Ws->connectivity.push_back({stream, from, to, fromPort, toPort});
    }
    void LinkStreams(WorkspaceConnection&, qint32 first, qint32 second,
                     const QString& kind) override {
        // Only the first stream of the pair is compared, so a link is not refused because of its
        // second stream.
        if (m_Ws->failLinkFirst.contains(first)) throw Failure(QStringLiteral("link refused"));
        m_Ws->links.push_back({first, second, kind});
    }

private:
    std::shared_ptr<RecordingWorkspace> m_Ws;
    int m_DiagramCalls = 0;
};

// Shares the OID counter with the data service, so objects created here never collide with those
// created by WriteView.
class RecordingObjects : public ObjectService {
public:
    explicit RecordingObjects(std::shared_ptr<RecordingWorkspace> ws) : m_Ws(std::move(ws)) {}
    qint32 CreateWorkspaceObject(WorkspaceConnection&, const QString&, const QString&) override {
        return m_Ws->nextOid++;
    }
    void DeleteWorkspaceObjects(WorkspaceConnection&, const std::vector<qint32>&) override {}
    QString RunObjectMethod(WorkspaceConnection&, const QString& method, qint32 oid, QWidget*,
                            qint32, qint32, const QStringList&) override {
        // Logged in call order with the target's OID; the caller gets an empty string back, as
        // from a method with nothing to report.
        m_Ws->methods.emplace_back(method, oid);
        return {};
    }

private:
    std::shared_ptr<RecordingWorkspace> m_Ws;
};

class OpeningSuite : public SuiteServices {
public:
    // Static because the factory builds a new suite on each request, and the texts must survive
    // it. Nothing here empties the list, so a test should clear it or compare against its earlier
    // size.
    static QStringList& ErrorsShown() {
        static QStringList shown;
        return shown;
    }

public:
    QString GetSettingsRoot() override { return QStringLiteral("Software\\Tarnwell"); }
    bool ChooseWorkspace(WorkspaceConnection&, QWidget*) override { return true; }
    void OpenWorkspaceFromCommandLine(WorkspaceConnection&, const QString&) override {}
    void ShowErrorDialog(const QString& text, const QString&, const QString&, QWidget*) override {
        ErrorsShown() << text;
    }
    void ShowAbout(QWidget*) override {}
    QString GetApplicationTitle(const QString& name) override { return name; }
};

// The connection gets no share of the workspace, since it only tracks its open state; the data and
// object services do, and settings keys come from the same store the guard hands to the test.
class RecordingFactory : public ExternalFactory {
public:
    RecordingFactory(std::shared_ptr<RecordingWorkspace> ws, std::shared_ptr<MemorySettings> s)
        : m_Ws(std::move(ws)), m_Settings(std::move(s)) {}
    std::unique_ptr<SettingsKey> CreateSettingsKey() override { return m_Settings->Top(); }
    std::unique_ptr<SuiteServices> CreateSuiteServices() override {
        return std::make_unique<OpeningSuite>();
    }
    std::unique_ptr<WorkspaceConnection> CreateWorkspaceConnection() override {
        return std::make_unique<OpenConnection>();
    }
    std::unique_ptr<DataService> CreateDataService() override {
        return std::make_unique<RecordingData>(m_Ws);
    }
    std::unique_ptr<ObjectService> CreateObjectService() override {
        return std::make_unique<RecordingObjects>(m_Ws);
    }
    std::unique_ptr<ResultsReader> CreateResultsReader(const QString& server) override {
        // Calling an empty std::function would throw std::bad_function_call; this check turns that
        // case into a Failure, the type the other refusals here use.
        if (!m_Ws->makeReader) throw Failure(QStringLiteral("no readers here"));
        return m_Ws->makeReader(server);
    }

private:
    std::shared_ptr<RecordingWorkspace> m_Ws;
    std::shared_ptr<MemorySettings> m_Settings;
};

}  // namespace

// Returns the first row whose name matches exactly, letter case included. A missing attribute
// gives an empty string just as an empty value does; use Names to tell them apart.
QString RecordingWorkspace::Write::Value(const QString& name) const {
    for (const AttributeRow& row : rows)
        if (row.Name == name) return row.Value;
    return {};
}

// Keeps the order and any duplicates of the rows, so a comparison also checks the sequence in
// which attributes were sent.
QStringList RecordingWorkspace::Write::Names() const {
    QStringList names;
    for (const AttributeRow& row : rows) names << row.Name;
    return names;
}

// Returns copies, which stay valid when later writes make the log grow. Refused writes are
// included, recognisable by an oidAnswered of 0.
std::vector<RecordingWorkspace::Write> RecordingWorkspace::WritesOf(const QString& usage) const {
    std::vector<Write> out;
    for (const Write& w : writes)
        if (w.usage == usage) out.push_back(w);
    return out;
}

// Gives the stream an id apart from its name: "FEED" is listed as "S-FEED", and that id, not the
// name, is what results, graphics and failingIds are looked up by. Adding the same name again
// replaces its stored results.
void ScriptedReader::AddStream(const QString& name, std::vector<SimResult> results) {
    streams.Add({QStringLiteral("S-") + name, name});
    streamResults.insert(QStringLiteral("S-") + name, {std::move(results), {}});
}

// Works like AddStream with the prefix "B-", so block "V-100" has the id "B-V-100". Error texts
// are stored beside the results and come back from the same GetBlock call.
void ScriptedReader::AddBlock(const QString& name, const QString& type,
                              std::vector<SimResult> results, QStringList errors) {
    blocks.Add({QStringLiteral("B-") + name, QStringLiteral("0"), type, name});
    blockResults.insert(QStringLiteral("B-") + name, {std::move(results), std::move(errors)});
}

// Components are looked up by their plain name, without a prefix. The failure switch wins over
// stored results, and an unknown name gives empty results, not a failure.
SimObjectResults ScriptedReader::GetComponent(const QString& name) {
    if (failingIds.contains(name)) throw Failure(QStringLiteral("component unreadable"));
    return componentResults.value(name);
}

SimObjectResults ScriptedReader::GetStream(const QString& id) {
    if (failingIds.contains(id)) throw Failure(QStringLiteral("stream unreadable"));
    return streamResults.value(id);
}

SimObjectResults ScriptedReader::GetBlock(const QString& id, const QString&, const QString&) {
    if (failingIds.contains(id)) throw Failure(QStringLiteral("block unreadable"));
    return blockResults.value(id);
}

// An absent entry gives nullopt, so a test can leave a block off a sheet just by not filling the
// table. The failingIds set is not consulted here.
std::optional<BlockConnectivity> ScriptedReader::GetBlockConnectivity(const QString& id,
                                                                      const QString&,
                                                                      const QString& sheet) {
    const auto it = connectivity.constFind(SheetKey(id, sheet));
    if (it == connectivity.constEnd()) return std::nullopt;
    return *it;
}

std::optional<BlockGraphic> ScriptedReader::GetBlockGraphic(const QString& id, const QString&,
                                                            const QString& sheet) {
    // Counted before the lookup, so questions without an answer count too. Blocks and streams
    // share the counter.
    ++graphicsAsked;
    const auto it = blockGraphics.constFind(SheetKey(id, sheet));
    if (it == blockGraphics.constEnd()) return std::nullopt;
    return *it;
}

std::optional<StreamGraphic> ScriptedReader::GetStreamGraphic(const QString& id,
                                                              const QString& sheet) {
    ++graphicsAsked;
    const auto it = streamGraphics.constFind(SheetKey(id, sheet));
    if (it == streamGraphics.constEnd()) return std::nullopt;
    return *it;
}

// The workspace and settings are created first because the factory takes shares of both; the guard
// keeps its own so the test can read the logs and set switches.
ScopedRecordingExternal::ScopedRecordingExternal()
    : m_Workspace(std::make_shared<RecordingWorkspace>()),
      m_Settings(std::make_shared<MemorySettings>()) {
    InstallExternalFactory(std::make_shared<RecordingFactory>(m_Workspace, m_Settings));
}

// Leaves no factory installed and does not bring back an earlier one, so two guards must not be
// nested.
ScopedRecordingExternal::~ScopedRecordingExternal() {
    InstallExternalFactory(nullptr);
}

SimResult Result(const QString& name, const QString& value, const QString& unit,
                 const QString& componentId) {
    return {name, value, unit, componentId};
}

// The simulator name falls back to the object name: ObjectRow(40, "FEED") is known as "FEED" on
// both sides. Class is the same for every row, so rows listed under "Block" carry it too.
WorkspaceObjectRecord ObjectRow(qint32 oid, const QString& name, const QString& simName) {
    WorkspaceObjectRecord row;
    row.OID = oid;
    row.Class = QStringLiteral("SimStream");
    row.Name = name;
    row.SimulatorNames = WorkspaceList<QString>({simName.isEmpty() ? name : simName});
    row.Parent = 0;
    return row;
}

#include "import/DbConnection.h"
#include "import/ImportPipeline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// One folder serves the whole process and is removed when the static is destroyed at exit. Tests
// share it, so file names in it must differ.
QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

void ImportFixture::SetUp() {
    main = std::make_unique<frmMain>();
    DbConnection::ConnectWorkspace(*main, QStringLiteral("recording.qws"));
    main->SetCaseTexts(QStringLiteral("Sim A"), QStringLiteral("Design"));
    // The lambdas capture the fixture and have no context object, so they stay connected until the
    // window is gone. TearDown destroys the window while the fixture's members still exist.
    QObject::connect(main.get(), &frmMain::statusMessageChanged,
                     [this](const QString& text) { statusMessages << text; });
    QObject::connect(main.get(), &frmMain::importReported,
                     [this](const QString& xml, bool) { lastReport = xml; });
    scratch = Scratch().path();
}

void ImportFixture::TearDown() {
    // Disconnecting needs the window alive, and both steps need to come before the guard, a
    // fixture member, removes the factory.
    DbConnection::DisconnectWorkspace(*main);
    main.reset();
}

// Reads the identifier lists once, at this call. Streams, blocks and components should therefore
// be in the script beforehand; one added later would have results but not be listed.
void ImportFixture::OpenReader(const QString& simulator) {
    main->setSimulatorKey(simulator);
    main->setSimulationFile(QStringLiteral("/plant/demo.run"));
    ImportState& state = main->Import();
    state.StreamIdList = reader->StreamIds();
    state.BlockIdList = reader->BlockIds();
    state.ComponentIdList = reader->ComponentIds();
    state.Reader = ForwardingReader(script);
    readerOpen = true;
}

void ImportFixture::Run(qint32 simCaseOid, SimCasePtr simCase, const QString& simCaseName) {
    // A test that needs another simulator calls OpenReader itself first. The flag is not reset by
    // a run, so a second run in one test needs its own OpenReader call.
    if (!readerOpen) OpenReader();
    // Drops what the window said during set-up, leaving only messages of this run. The last report
    // is not cleared.
    statusMessages.clear();
    ImportPipeline::RunImport(*main, 7, simCase, simCaseOid, simCaseName);
}

// Numbers the files echo1.txt, echo2.txt and so on across tests, because they all share the
// scratch folder. The path is queued as the file dialog's answer before the echo is opened, and a
// store of its own keeps the window's settings untouched.
QString ImportFixture::EnableEcho() {
    static int n = 0;
    const QString path = QDir(scratch).filePath(QStringLiteral("echo%1.txt").arg(++n));
    main->setEchoFileEnabled(true);
    auto store = std::make_shared<MemorySettings>();
    auto key = store->Top();
    modal->fileAnswers.push_back(path);
    EXPECT_TRUE(main->Echo().OpenEchoFile(*key, nullptr));
    return path;
}

// Reads without text translation, so the line ends must really be CR LF. Text that ends with one
// leaves an empty last piece after the split, which is dropped; blank lines in between stay. A
// file that cannot be opened gives an empty list.
QStringList ImportFixture::EchoLines(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

namespace {
// Owns only a share of its target. Closing through it reaches the target, which is how the
// script's closed count rises, while destroying it leaves the target alive for whoever else holds
// it.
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

std::unique_ptr<ResultsReader> ForwardingReader(std::shared_ptr<ResultsReader> target) {
    return std::make_unique<Forwarding>(std::move(target));
}

// Hands out the live list and not a copy, so a test can also empty it through this reference.
QStringList& ErrorDialogsShown() {
    return OpeningSuite::ErrorsShown();
}
