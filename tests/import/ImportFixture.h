#pragma once

#include "app/RunSession.h"
#include "app/WindowReporter.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"

#include <gtest/gtest.h>

// Tests of the import written against the main window's fake world.
using RecordingWorkspace = FakeWorkspace;
using ScriptedReader = FakeReader;

// A run session on the fake workspace, with the workspace open and a
// scripted reader open, as Open leaves it just before the import runs; no
// window. Its messages are the window's boxes, on the scripted modal layer.
class ImportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Hands the reader to the session with its identifier lists.
    void OpenReader(const QString& simulator = QStringLiteral("Brantel"));
    // RunImport for process case 7 ("Design").
    void Run(qint32 simCaseOid = -1, SimCasePtr simCase = nullptr,
             const QString& simCaseName = QStringLiteral("Sim A"));
    // Echo into a file of the scratch folder, as the echo dialog would open it.
    QString EnableEcho();
    QStringList EchoLines(const QString& path) const;
    QString ErrorDocument() const { return lastReport; }

    ScopedScriptedModal modal;
    ScopedFakeWorkspace external;
    RecordingWorkspace& ws = external.Workspace();
    RunSession session;
    // The members the main window would show, read here from the session.
    RunSession* const main = &session;
    QStringList statusMessages;
    WindowReporter reporter{nullptr, [this](const QString& text) { statusMessages << text; }};
    // The session's reader forwards here, so the script outlives the close.
    std::shared_ptr<ScriptedReader> script = std::make_shared<ScriptedReader>();
    ScriptedReader* reader = script.get();
    bool readerOpen = false;
    QString lastReport;
    QString scratch;
};
