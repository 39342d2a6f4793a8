// The import on a run session alone: no window is made, the shared fake
// workspace answers, and the strict reporter holds every message to what the
// test announced.
#include "app/RunSession.h"
#include "import/DbConnection.h"
#include "import/ImportPipeline.h"
#include "import/SimDataSource.h"
#include "support/FakeWorkspace.h"
#include "support/StrictReporter.h"

#include <gtest/gtest.h>

namespace {

// Runs imports on a RunSession and checks both what reaches the fake workspace and what the
// session signals. The fixture stores two simulator entries, loads them into the session and
// connects it; a test then scripts the shared fake reader, announces the messages it expects and
// calls Import. Reports and dialog requests arrive through signals and are collected for the
// checks after the run. The last test stands apart and looks up case ids in a plain list.
const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

class ImportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The entries have to be stored before LoadSimulatorSettings runs below. The tests open
        // .pel and .crv paths against them, and .xyz as an extension that neither entry has.
        for (auto [name, ext, server] : {std::tuple{"Corvane", "crv", "Corvane.Results"},
                                         std::tuple{"Pellora", "pel", "Pellora.Results"}}) {
            const QString key = kSims + QLatin1Char('\\') + QString::fromLatin1(name);
            world->settings->Set(2, key, QStringLiteral("EXTENSION"), QString::fromLatin1(ext));
            world->settings->Set(2, key, QStringLiteral("SERVER"), QString::fromLatin1(server));
        }
        world->processCases = WorkspaceList<ProcessCaseRecord>({{7, QStringLiteral("Design")}});
        // Whatever reader is asked for, it forwards to the one FakeReader, so a test can script
        // the contents before the file is opened and both formats read the same data.
        world->makeReader = [this](const QString&) { return ForwardingReader(reader); };
        session.LoadSimulatorSettings();
        DbConnection::ConnectWorkspace(session, QStringLiteral("plant.qws"));
        QObject::connect(&session, &RunSession::importReported,
                         [this](const ImportReport& report) { reports.push_back(report); });
        QObject::connect(&session, &RunSession::reportDialogWanted,
                         [this](const ImportReport&) { ++dialogsWanted; });
    }

    // Opens the file as Open does, then runs the import for process case 7.
    void Import(const QString& path) {
        // A failed ASSERT leaves only Import, so the checks in the calling test still run.
        ASSERT_TRUE(SimDataSource::OpenResultsFile(session, path));
        ImportPipeline::RunImport(session, 7, nullptr, -1, QStringLiteral("Sim A"));
    }

    ScopedFakeWorkspace world;
    StrictReporter reporter;
    // Takes the address of reporter, so reporter is declared above it: built earlier and destroyed
    // later.
    RunSession session{&reporter};
    std::shared_ptr<FakeReader> reader = std::make_shared<FakeReader>();
    std::vector<ImportReport> reports;
    int dialogsWanted = 0;
};

TEST_F(ImportSessionTest, TheRunWritesReportsProgressAndHandsOverItsReport) {
    reader->AddStream(QStringLiteral("FEED"));
    reader->AddBlock(QStringLiteral("T-100"), QStringLiteral("TRAYCOL"), {},
                     {QStringLiteral("Column does not converge")});
    // Announced before Import, because the message is raised during the run.
    reporter.Expect(Reporter::Kind::Error,
                    QStringLiteral("The following error: \r\n    Column does not converge\r\n"
                                   "occurred for blocks: T-100"),
                    QStringLiteral("Simulation Importer"));
    Import(QStringLiteral("/runs/plant.pel"));

    EXPECT_EQ(world->WritesOf(QStringLiteral("Stream")).size(), 1u);
    EXPECT_EQ(world->WritesOf(QStringLiteral("Block")).size(), 1u);
    EXPECT_EQ(reporter.lastDone, 2);
    EXPECT_EQ(reporter.lastTotal, 2);
    // Any count above zero passes, so the text may be shown more than once.
    EXPECT_TRUE(std::count(reporter.statusTexts.begin(), reporter.statusTexts.end(),
                           QStringLiteral("Transferring FEED...")));
    EXPECT_EQ(reporter.statusTexts.back(), QString());
    ASSERT_EQ(reports.size(), 1u);
    // The block's convergence error goes to the reporter but is not counted as an error of the
    // import itself.
    EXPECT_EQ(reports[0].ErrorCount, 0);
    EXPECT_TRUE(reports[0].NewSimCase);
    EXPECT_EQ(reports[0].ResultsFile, QStringLiteral("/runs/plant.pel"));
    EXPECT_TRUE(reports[0].ErrorXml.ToString().endsWith(QStringLiteral("</Errors>")));
    EXPECT_EQ(dialogsWanted, 0);  // the report switch is off
    ASSERT_TRUE(session.ActiveSimCase());
    EXPECT_EQ(session.ActiveSimCase()->AssociationCount(), 2);
    EXPECT_FALSE(session.ReaderConnected());
}

TEST_F(ImportSessionTest, RecordedErrorsAreCountedAndTheDialogIsAskedForWhenSwitchedOn) {
    reader->AddStream(QStringLiteral("FEED"));
    reader->AddStream(QStringLiteral("GAS1"));
    // The write of FEED is refused and GAS1 goes through, so the run still ends with one report,
    // and that report counts 1.
    world->failWriteNames.insert(QStringLiteral("FEED"));
    session.setShowReportDialog(true);
    Import(QStringLiteral("/runs/plant.pel"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].ErrorCount, 1);
    EXPECT_EQ(dialogsWanted, 1);
    EXPECT_TRUE(session.ErrorXML().Text().isEmpty());  // reset once handed over
}

TEST_F(ImportSessionTest, AMissingGraphicsLibraryIsInformationAndTheRunGoesOn) {
    reader->graphicsStatus = 20;
    reader->AddStream(QStringLiteral("FEED"));
    // The diagram has to be asked for, or the run would have no need of the graphics library.
    session.setImportDiagram(true);
    reporter.Expect(Reporter::Kind::Information,
                    QStringLiteral("Cannot find graphics reader file libKelvoGfxRead.so"),
                    QStringLiteral("Error"));
    Import(QStringLiteral("/runs/plant.crv"));
    EXPECT_EQ(world->WritesOf(QStringLiteral("Stream")).size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ImportSessionTest, FailuresGoToTheFailureDialogAndNothingIsWritten) {
    // The trailing space belongs to the expected text.
    reporter.ExpectFailure(QStringLiteral("Data source /runs/plant.xyz is of unknown type "));
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, QStringLiteral("/runs/plant.xyz")));
    world->createCaseFailure = QStringLiteral("Process case names must be unique");
    reporter.ExpectFailure(QStringLiteral("Process case names must be unique"));
    // The refusal comes from createCaseFailure set above; the caller sees it as -1 in place of an
    // id.
    EXPECT_EQ(DbConnection::AddProcessCase(session, QStringLiteral("Design")), -1);
    EXPECT_TRUE(world->writes.empty());
}

TEST(CaseIdentifiers, TheFirstListedEntryOfTheExactTextWithAnOid) {
    const CaseEntries entries{{QStringLiteral("Base"), 12},  {QStringLiteral("Typed"), -1},
                              {QStringLiteral("Base"), 40},  {QStringLiteral("Zero"), 0},
                              {QStringLiteral("Typed"), 77}, {QStringLiteral("Base<40>"), 40}};
    // "Base" stops at 12 and does not reach 40, "Typed" passes over its -1 entry to 77, and "Zero"
    // has only an id of 0, which counts as none. "base" differs in case and so finds nothing.
    const std::pair<const char*, qint32> rows[] = {{"Base", 12}, {"base", -1},     {"Typed", 77},
                                                   {"Zero", -1}, {"Base<40>", 40}, {"", -1}};
    for (auto [text, oid] : rows)
        EXPECT_EQ(DbConnection::CaseIdOfText(entries, QString::fromLatin1(text)), oid) << text;
}

}  // namespace
