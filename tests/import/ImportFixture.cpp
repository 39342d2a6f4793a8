/*
 * Sets up an import run without a window: a session connected to the fake workspace with process
 * case 7, a scripted reader handed over by OpenReader, and the pipeline started by Run, which
 * opens the reader itself if the test has not. The latest error report is kept as text for the
 * test to inspect.
 */
#include "ImportFixture.h"

#include "import/DbConnection.h"
#include "import/ImportPipeline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir& Scratch() {
    // One folder serves the whole test process and is removed when it ends, so file names inside
    // it must differ between tests.
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

void ImportFixture::SetUp() {
    ws.workspaceName = QStringLiteral("recording");
    ws.processCases = WorkspaceList<ProcessCaseRecord>({{7, QStringLiteral("Design")}});
    ws.nextProcessCase = 8;
    ws.writeMode = 1;
    session.SetReporter(&reporter);
    DbConnection::ConnectWorkspace(session, QStringLiteral("recording.qws"));
    session.SetChosenCases(QStringLiteral("Sim A"), -1, QStringLiteral("Design"), 7);
    QObject::connect(&session, &RunSession::importReported, [this](const ImportReport& report) {
        lastReport = report.ErrorXml.ToString();
    });
    scratch = Scratch().path();
}

void ImportFixture::TearDown() {
    DbConnection::DisconnectWorkspace(session);
}

void ImportFixture::OpenReader(const QString& simulator) {
    session.setSimulatorKey(simulator);
    session.setSimulationFile(QStringLiteral("/plant/demo.run"));
    ImportState& state = session.Import();
    state.StreamIdList = reader->StreamIds();
    state.BlockIdList = reader->BlockIds();
    state.ComponentIdList = reader->ComponentIds();
    state.Reader = ForwardingReader(script);
    readerOpen = true;
}

void ImportFixture::Run(qint32 simCaseOid, SimCasePtr simCase, const QString& simCaseName) {
    if (!readerOpen) OpenReader();
    statusMessages.clear();
    ImportPipeline::RunImport(session, 7, simCase, simCaseOid, simCaseName);
}

QString ImportFixture::EnableEcho() {
    // The counter lives across tests, giving echo1.txt, echo2.txt and so on in the shared folder.
    static int n = 0;
    const QString path = QDir(scratch).filePath(QStringLiteral("echo%1.txt").arg(++n));
    session.setEchoFileEnabled(true);
    auto store = std::make_shared<MemorySettings>();
    auto key = store->Top();
    // The answer must be queued before OpenEchoFile runs the dialog that asks for it.
    modal->fileAnswers.push_back(path);
    EXPECT_TRUE(session.Echo().OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    return path;
}

QStringList ImportFixture::EchoLines(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text ending in CRLF splits into one extra empty piece, dropped here: "a\r\n" gives one line
    // and an empty file gives none.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}
