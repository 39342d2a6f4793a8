/*
 * Runs the built programs as child processes and uses them to prepare one demo workspace that
 * tests share. The first call of Get does the work: quillon creates the workspace from the seed,
 * then simimport-batch imports one result file after another into it. A step that fails ends the
 * sequence and leaves its text in m_Problem instead of throwing, so callers look at Problem before
 * they rely on Path or Open. Inputs and programs are found through the SIMIMPORT_SOURCE_DIR and
 * SIMIMPORT_BINARY_DIR environment variables.
 */
#include "DemoWorkspace.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

// Each entry is used twice, as the file name of a fixture and as the name of its simulation case.
const char* const kDwsimFlowsheets[4] = {"benzene-toluene-distillation", "biogas-to-grid",
                                         "natural-gas-dew-point-control",
                                         "propane-refrigeration-cycle"};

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
    // Also false when the program could not be started, so that case gives the same message and
    // leaves exitCode at -1.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.err = program + QStringLiteral(" did not finish");
        return run;
    }
    // QProcess gives a valid exit code only after a normal exit; a crash becomes -1, which no
    // caller can mistake for success.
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
    // Static, so that the folder outlives this constructor; QTemporaryDir deletes it with the
    // workspace when the test program ends.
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
    std::vector<std::pair<QString, QString>> imports = {
        {SourceFile(QStringLiteral("examples/plant/demo.crv")), QStringLiteral("CorvaneRun")},
        {SourceFile(QStringLiteral("examples/plant/demo.bxml")), QStringLiteral("BrantelRun")}};
    for (const char* flowsheet : kDwsimFlowsheets)
        imports.emplace_back(SourceFile(QStringLiteral("tests/readers/dwsim/fixtures/%1.dwxmz")
                                            .arg(QLatin1String(flowsheet))),
                             QString::fromLatin1(flowsheet));
    for (const auto& [file, simCase] : imports) {
        const ProgramRun run =
            RunProgram(QStringLiteral("simimport-batch"),
                       {QStringLiteral("import"), QStringLiteral("--workspace"), m_Path,
                        QStringLiteral("--results"), file, QStringLiteral("--sim-case"), simCase,
                        QStringLiteral("--process-case"), QStringLiteral("Design"),
                        QStringLiteral("--diagram")},
                       m_Folder);
        // 1: the demo plant's blocks report errors of their own.
        if (run.exitCode != 0 && run.exitCode != 1) {
            m_Problem = QStringLiteral("simimport-batch import %1: %2").arg(file, run.err);
            return;
        }
    }
}

std::unique_ptr<quillon::WorkspaceDatabase> DemoDiagrams::Open() const {
    return quillon::WorkspaceDatabase::Open(m_Path, false);
}
