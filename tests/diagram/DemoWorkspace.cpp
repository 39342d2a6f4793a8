#include "DemoWorkspace.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

QString SourceFile(const QString& relative) {
    return QDir(qEnvironmentVariable("SIMIMPORT_SOURCE_DIR")).filePath(relative);
}

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QString& scratch) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir binary(qEnvironmentVariable("SIMIMPORT_BINARY_DIR"));
    env.insert(QStringLiteral("QUILLON_USER_SETTINGS"), QDir(scratch).filePath("user.ini"));
    env.insert(QStringLiteral("QUILLON_MACHINE_SETTINGS"),
               binary.filePath(QStringLiteral("share/simimport/machine.ini")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(binary.filePath(QStringLiteral("bin/") + program), arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = program + QStringLiteral(" did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

DemoDiagrams& DemoDiagrams::Get() {
    static DemoDiagrams demo;
    return demo;
}

DemoDiagrams::DemoDiagrams() {
    static QTemporaryDir scratch;
    m_Folder = scratch.path();
    m_Path = QDir(m_Folder).filePath(QStringLiteral("plant.qws"));
    const ProgramRun created = RunProgram(
        QStringLiteral("quillon"),
        {QStringLiteral("create"), SourceFile(QStringLiteral("examples/plant/seed.json")), m_Path},
        m_Folder);
    if (created.exitCode != 0) {
        m_Problem = QStringLiteral("quillon create: ") + created.err;
        return;
    }
    const std::pair<const char*, const char*> imports[] = {{"demo.crv", "CorvaneRun"},
                                                           {"demo.bxml", "BrantelRun"}};
    for (const auto& [file, simCase] : imports) {
        const ProgramRun run =
            RunProgram(QStringLiteral("simimport-batch"),
                       {QStringLiteral("import"), QStringLiteral("--workspace"), m_Path,
                        QStringLiteral("--results"),
                        SourceFile(QStringLiteral("examples/plant/") + QString::fromLatin1(file)),
                        QStringLiteral("--sim-case"), QString::fromLatin1(simCase),
                        QStringLiteral("--process-case"), QStringLiteral("Design"),
                        QStringLiteral("--diagram")},
                       m_Folder);
        // 1: the demo plant's blocks report errors of their own.
        if (run.exitCode != 0 && run.exitCode != 1) {
            m_Problem = QStringLiteral("simimport-batch import %1: %2")
                            .arg(QString::fromLatin1(file), run.err);
            return;
        }
    }
}

std::unique_ptr<quillon::WorkspaceDatabase> DemoDiagrams::Open() const {
    return quillon::WorkspaceDatabase::Open(m_Path, false);
}
