// The import inside its unit of work, on the fake workspace: where it
// commits, what a storage failure does, and an echo file that fills up.
#include "ImportFixture.h"

#include "external/WorkspaceConnection.h"
#include "import/ImportPipeline.h"
#include "import/ImportUnit.h"

#include <QFile>

namespace {

// Runs the import inside an ImportUnit and checks how the batch on the fake workspace ends:
// committed, rolled back after a storage failure, or rolled back as a preview. RunInUnit opens the
// reader if needed, builds the unit on the session's connection and passes it to RunImport. The
// tests then compare the returned outcome with the batch counters, the saved cases and the report
// that the session signals.
class ImportUnitRun : public ImportFixture {
protected:
    ImportPipeline::ImportOutcome RunInUnit(ImportUnit::Mode mode = ImportUnit::Mode::Commit) {
        if (!readerOpen) OpenReader();
        // The unit is local, so it is destroyed before the caller looks at the batch counters.
        ImportUnit unit(*session.Connection(), mode);
        return ImportPipeline::RunImport(session, 7, nullptr, -1, QStringLiteral("Sim A"), &unit);
    }
};

TEST_F(ImportUnitRun, CommitsOnceAtTheEndBeforeTheReportIsHandedOver) {
    reader->AddStream(QStringLiteral("FEED"));
    reader->AddBlock(QStringLiteral("V-100"), QStringLiteral("DRUM3"));
    // Tells three results apart: -1 if no report came, 0 if it came before the commit, 1 if it
    // came after.
    int committedAtReport = -1;
    QObject::connect(&session, &RunSession::importReported,
                     [&](const ImportReport&) { committedAtReport = ws.batchesCommitted; });
    EXPECT_EQ(RunInUnit(), ImportPipeline::ImportOutcome::Imported);
    EXPECT_EQ(ws.batchesBegun, 1);
    EXPECT_EQ(ws.batchesCommitted, 1);
    EXPECT_EQ(ws.batchesRolledBack, 0);
    EXPECT_EQ(committedAtReport, 1);
    ASSERT_EQ(ws.savedCases.size(), 1u);
}

TEST_F(ImportUnitRun, AStorageFailureEndsTheRunRollsBackAndSaysWhyOnce) {
    // The order matters: FEED is written before the failing GAS1, while GAS2, GAS3 and the block
    // come after it and must not be tried.
    for (const char* name : {"FEED", "GAS1", "GAS2", "GAS3"})
        reader->AddStream(QString::fromLatin1(name));
    reader->AddBlock(QStringLiteral("V-100"), QStringLiteral("DRUM3"));
    // Unlike a name in failWriteNames, which costs one object and lets the run go on, a name here
    // ends the whole run.
    ws.storageFailNames.insert(QStringLiteral("GAS1"));
    // Cleared first, so that the null check at the end speaks for this run alone.
    session.setActiveSimCase(nullptr);

    EXPECT_EQ(RunInUnit(), ImportPipeline::ImportOutcome::RolledBack);
    // Nothing after the failure is tried: the workspace can no longer be written.
    EXPECT_EQ(ws.WritesOf(QStringLiteral("Stream")).size(), 2u);
    EXPECT_TRUE(ws.WritesOf(QStringLiteral("Block")).empty());
    EXPECT_TRUE(ws.savedCases.empty());
    EXPECT_EQ(ws.batchesCommitted, 0);
    EXPECT_EQ(ws.batchesRolledBack, 1);
    ASSERT_EQ(ws.errors.size(), 1u);
    EXPECT_TRUE(ws.errors[0].message.contains(QLatin1String("rolled back")));
    EXPECT_TRUE(ws.errors[0].message.contains(QLatin1String("the disk is full")));
    EXPECT_TRUE(lastReport.isEmpty()) << "a rolled-back run hands over no report";
    EXPECT_EQ(session.ActiveSimCase(), nullptr);
    EXPECT_FALSE(session.ReaderConnected());
}

TEST_F(ImportUnitRun, APreviewRollsBackAndHandsOverTheChanges) {
    reader->AddStream(QStringLiteral("FEED"));
    ChangedObject feed;
    feed.OID = 40;
    feed.Name = QStringLiteral("FEED");
    feed.Kind = QStringLiteral("Stream");
    feed.Created = true;
    // The fake does not work out changes by itself here; the test supplies the list that the
    // preview should pass on in its report.
    ws.batchChanges.Objects.push_back(feed);
    std::optional<ImportReport> handed;
    QObject::connect(&session, &RunSession::importReported,
                     [&](const ImportReport& report) { handed = report; });

    EXPECT_EQ(RunInUnit(ImportUnit::Mode::Preview), ImportPipeline::ImportOutcome::Previewed);
    EXPECT_EQ(ws.batchesCommitted, 0);
    EXPECT_EQ(ws.batchesRolledBack, 1);
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->Preview);
    ASSERT_TRUE(handed->Changes);
    ASSERT_EQ(handed->Changes->Objects.size(), 1u);
    EXPECT_EQ(handed->Changes->Objects[0].Name, QStringLiteral("FEED"));
    // Nothing the preview saved stays in memory either.
    EXPECT_EQ(session.ActiveSimCase(), nullptr);
}

TEST_F(ImportUnitRun, AnEchoFileThatStopsTakingLinesNeverStopsTheImport) {
    // On Linux this device can be opened, but writes to it fail as if the disk were full.
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full here";
    for (const char* name : {"FEED", "GAS1", "GAS2"}) reader->AddStream(QString::fromLatin1(name));
    session.setEchoFileEnabled(true);
    auto store = std::make_shared<MemorySettings>();
    // Queued before OpenEchoFile, which gets its path from the file dialog.
    modal->fileAnswers.push_back(QStringLiteral("/dev/full"));
    ASSERT_TRUE(session.Echo().OpenEchoFile(*store->Top(), EchoFileDialog(nullptr), reporter));
    std::optional<ImportReport> handed;
    QObject::connect(&session, &RunSession::importReported,
                     [&](const ImportReport& report) { handed = report; });

    EXPECT_EQ(RunInUnit(), ImportPipeline::ImportOutcome::Imported);
    EXPECT_EQ(ws.WritesOf(QStringLiteral("Stream")).size(), 3u);
    ASSERT_EQ(ws.savedCases.size(), 1u);
    EXPECT_EQ(ws.savedCases[0].members.size(), 3u);
    ASSERT_TRUE(handed);
    EXPECT_FALSE(handed->EchoProblem.isEmpty());
    // Three streams are traced, yet the problem is recorded once and not once for each lost line.
    EXPECT_EQ(handed->ErrorXml.ToString().count(QLatin1String("The echo file is incomplete")), 1)
        << handed->ErrorXml.ToString().toStdString();
    EXPECT_GE(handed->ErrorCount, 1);
    EXPECT_TRUE(ws.errors.empty());
}

}  // namespace
