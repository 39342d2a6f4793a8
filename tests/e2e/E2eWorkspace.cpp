/*
 * Runs the batch program as a separate process on a scratch workspace made from the demo seed,
 * then reads back what it stored. A test constructs the workspace, runs a command, calls Open and
 * uses the lookups, which go through the engine's data service or direct SQL. Running a command
 * drops the open connection, so Open is needed again after each run before any lookup.
 */
#include "E2eWorkspace.h"

#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QProcess>

// With the variable unset, the path is taken relative to the current directory. BinaryFile works
// the same way.
QString SourceFile(const QString& relative) {
    return QDir(qEnvironmentVariable("SIMIMPORT_SOURCE_DIR")).filePath(relative);
}

QString BinaryFile(const QString& relative) {
    return QDir(qEnvironmentVariable("SIMIMPORT_BINARY_DIR")).filePath(relative);
}

QProcessEnvironment BatchEnvironment(const QString& userSettings) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_USER_SETTINGS"), userSettings);
    env.insert(QStringLiteral("QUILLON_MACHINE_SETTINGS"),
               BinaryFile(QStringLiteral("share/simimport/machine.ini")));
    // The batch runs where there is no display and no platform plugin is chosen.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QStringList BatchImportArguments(const QString& workspace, const QStringList& arguments) {
    return QStringList{QStringLiteral("import"), QStringLiteral("--workspace"), workspace} +
           arguments;
}

// m_Dir and m_Scratch are declared before m_Path, so they are already built when the name is read
// here. Keep that member order.
DemoWorkspace::DemoWorkspace() : m_Path(m_Scratch.Name()) {
    quillon::CreateWorkspaceFromSeed(SourceFile(QStringLiteral("examples/plant/seed.json")),
                                     m_Path);
}

DemoWorkspace::~DemoWorkspace() {
    if (m_Connection && m_Connection->ConnectionState() == WorkspaceConnection::kStateOpen)
        m_Connection->CloseWorkspace();
}

BatchRun DemoWorkspace::Import(const QStringList& arguments) {
    return Run(QStringLiteral("import"), arguments);
}

BatchRun DemoWorkspace::Run(const QString& command, const QStringList& arguments) {
    // Lets go of the workspace before the batch process opens it. OIDs a test has noted stay
    // usable as plain numbers, but the connection does not.
    if (m_Connection) {
        m_Connection->CloseWorkspace();
        m_Connection.reset();
    }
    QProcess process;
    process.setProcessEnvironment(BatchEnvironment(m_Dir.File(QStringLiteral("user.ini"))));
    QStringList args{command, QStringLiteral("--workspace"), m_Path};
    args << arguments;
    process.start(BinaryFile(QStringLiteral("bin/simimport-batch")), args);
    BatchRun run;
    // Also false when the program could not be started. The exit code then keeps its default of
    // -1, which no test takes for a real result.
    if (!process.waitForFinished(120000)) {
        process.kill();
        run.stdErr = QStringLiteral("the batch did not finish");
        return run;
    }
    // A crash is reported as -1 too, because exitCode() means nothing after an abnormal end.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.stdErr = QString::fromLocal8Bit(process.readAllStandardError());
    run.stdOut = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

void DemoWorkspace::Open() {
    m_Connection = CreateQuillonConnection();
    // The path and application name are set through the concrete class, before opening. The
    // reference cast throws std::bad_cast if the factory returns another kind of connection.
    auto& q = dynamic_cast<quillon::QuillonConnection&>(*m_Connection);
    q.SetWorkspacePath(m_Path);
    q.SetApplicationName(QStringLiteral("e2e"));
    q.OpenWorkspace();
    m_Data = CreateQuillonDataService();
}

quillon::WorkspaceDatabase& DemoWorkspace::Db() {
    return quillon::AsQuillon(*m_Connection).Database();
}

qint32 DemoWorkspace::ProcessCase(const QString& name) {
    for (const auto& row : m_Data->GetProcessCases(*m_Connection))
        if (row.Name == name) return row.OID;
    return -1;
}

std::vector<std::pair<QString, qint32>> DemoWorkspace::SimObjects(const QString& application,
                                                                  const QString& kind) {
    std::vector<std::pair<QString, qint32>> out;
    for (const auto& row :
         m_Data->GetObjects(*m_Connection, application, kind, QString(), -1, QString(), {}))
        out.emplace_back(row.Name, row.OID);
    return out;
}

// Reads the whole list on each call and returns the first exact name match, or -1 if there is
// none.
qint32 DemoWorkspace::SimObject(const QString& application, const QString& kind,
                                const QString& name) {
    for (const auto& [n, oid] : SimObjects(application, kind))
        if (n == name) return oid;
    return -1;
}

std::optional<QString> DemoWorkspace::Result(qint32 oid, qint32 caseOid, const QString& attribute,
                                             int component) {
    const QVariant value = Db().Scalar(
        QStringLiteral("SELECT value FROM results WHERE oid = ? AND case_oid = ? AND attribute = ?"
                       " AND component_index = ?"),
        {oid, caseOid, attribute, component});
    // A missing value and a stored NULL look the same to the caller.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.toString();
}

// Counts rows, so an attribute stored for several components counts once for each.
int DemoWorkspace::ResultCount(qint32 oid, qint32 caseOid) {
    return Db()
        .Scalar(QStringLiteral("SELECT COUNT(*) FROM results WHERE oid = ? AND case_oid = ?"),
                {oid, caseOid})
        .toInt();
}
