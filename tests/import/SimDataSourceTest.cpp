/*
 * Opens results files through SimDataSource against a faked workspace and checks what the session,
 * the main form, its status bar and the error list hold afterwards. An open can run from the
 * file's extension to a registered simulator, to its server name, to a FakeReader from the
 * factory, then to the id lists and, when a diagram is wanted, the graphics. Tests steer the
 * outcome through openAnswer and graphicsStatus or by replacing the factory, and must do so before
 * the open, since the factory reads those fields when it runs.
 */
#include "app/frmMain.h"
#include "import/SimDataSource.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "ui/StatusPanels.h"

#include <gtest/gtest.h>

namespace {

const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

class ReaderConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Simulator("Corvane", "crv,sum", "Corvane.Results");
        Simulator("Pellora", "pel", "Pellora.Results");
        // Has an extension but no server, so a file ending in qqq finds its simulator and still
        // has nothing to read it.
        Simulator("Quiet", "qqq", "");
        world->makeReader = [this](const QString&) {
            auto made = std::make_unique<FakeReader>();
            made->openAnswer = openAnswer;
            made->graphicsStatus = graphicsStatus;
            made->streams.Add({"S1", "FEED"});
            made->components.Add("WATER");
            // The caller takes over the reader; this plain pointer stays good just as long as that
            // owner keeps it, so tests use it straight after an open.
            reader = made.get();
            return made;
        };
        main.Load({});
    }
    void Simulator(const QString& name, const QString& ext, const QString& server) {
        world->settings->Set(2, kSims + '\\' + name, "EXTENSION", ext);
        if (!server.isEmpty()) world->settings->Set(2, kSims + '\\' + name, "SERVER", server);
    }
    QStringList ErrorMessages() {
        QStringList out;
        for (const auto& e : world->errors) out << e.message;
        return out;
    }

    // Members are destroyed in reverse order: the form before the session it was built on, and
    // both before the fake workspace.
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    RunSession session;
    frmMain main{session};
    FakeReader* reader = nullptr;
    bool openAnswer = true;
    qint16 graphicsStatus = 0;
};

}  // namespace

TEST_F(ReaderConnectionTest, UnknownTypesNameTheFileWithATrailingBlank) {
    // An extension that no simulator lists, one whose simulator has no server, and no extension at
    // all end in the same message.
    for (const QString path : {"/runs/plant.xyz", "/runs/plant.qqq", "/runs/noextension"}) {
        world->errors.clear();
        EXPECT_FALSE(SimDataSource::OpenResultsFile(session, path));
        EXPECT_EQ(ErrorMessages(), QStringList{"Data source " + path + " is of unknown type "});
        EXPECT_FALSE(main.ReaderConnected());
        EXPECT_EQ(main.StatusBar().PanelText(1), "");
    }
    EXPECT_TRUE(world->readersAsked.isEmpty());
}

TEST_F(ReaderConnectionTest, AReaderThatCannotBeMadeNamesTheServer) {
    world->makeReader = nullptr;
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, "/runs/plant.pel"));
    // The settings hold Pellora.Results, but the name is asked for and reported in capitals.
    EXPECT_EQ(ErrorMessages(), QStringList{"No reader serves the name PELLORA.RESULTS"});
    EXPECT_EQ(world->readersAsked, QStringList{"PELLORA.RESULTS"});
}

TEST_F(ReaderConnectionTest, ARefusedFileForgetsEverything) {
    openAnswer = false;
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, "/runs/plant.pel"));
    EXPECT_EQ(ErrorMessages(), QStringList{"Unable to open /runs/plant.pel"});
    EXPECT_FALSE(main.ReaderConnected());
    EXPECT_EQ(main.SimulationFile(), "");
    EXPECT_EQ(session.SimulatorKey(), "");
    // Panel 2 falls back to a single blank, not to empty text, and to its general tooltip.
    EXPECT_EQ(main.StatusBar().PanelText(2), " ");
    EXPECT_EQ(main.StatusBar().PanelToolTip(2), "Simulation file name");
}

TEST_F(ReaderConnectionTest, AnOpenFileHasItsListsAndAQuietPanel) {
    EXPECT_TRUE(SimDataSource::OpenResultsFile(session, "/runs/plant.crv"));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->openedPath, "/runs/plant.crv");
    EXPECT_EQ(reader->openedKeyPath, kSims + "\\Corvane");
    EXPECT_TRUE(main.ReaderConnected());
    EXPECT_EQ(session.SimulatorKey(), "Corvane");
    EXPECT_EQ(main.SimulationFile(), "/runs/plant.crv");
    EXPECT_EQ(session.Import().StreamIdList.Count(), 1);
    EXPECT_EQ(session.Import().ComponentIdList.Item(1), "WATER");
    EXPECT_EQ(main.StatusBar().PanelText(1), "");
    EXPECT_EQ(reader->graphicsOpened, 0);  // no diagram asked for
    EXPECT_TRUE(world->errors.empty());

    SimDataSource::CloseResultsFile(session);
    EXPECT_FALSE(main.ReaderConnected());
    EXPECT_EQ(main.SimulationFile(), "");
}

TEST_F(ReaderConnectionTest, ReaderFailuresWhileFetchingIdsAreShownAndTheReaderStays) {
    world->makeReader = [this](const QString&) {
        auto made = std::make_unique<FakeReader>();
        made->idsFailure = "plant.pel: streams[3]: expected an object";
        reader = made.get();
        return made;
    };
    // A false result does not mean a closed reader: the file was opened before its ids failed.
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, "/runs/plant.pel"));
    EXPECT_EQ(ErrorMessages(), QStringList{"plant.pel: streams[3]: expected an object"});
    EXPECT_TRUE(main.ReaderConnected());
}

TEST_F(ReaderConnectionTest, GraphicsStatusesAreToldAndTheRunGoesOn) {
    // Statuses 20 and -8 have messages of their own; 7 has none and gets the general text, which
    // carries the number.
    struct Case {
        qint16 status;
        QString message;
    };
    const QString path = "/runs/plant.crv";
    const Case cases[] = {
        {20, "Cannot find graphics reader file libKelvoGfxRead.so"},
        {-8,
         path + " was created with an unsupported version.\r\nGraphics data cannot be retrieved."},
        {7, "Cannot retrieve graphics data from " + path + "\r\n Error Code: 7"},
    };
    session.setImportDiagram(true);
    for (const Case& c : cases) {
        modal->shown.clear();
        graphicsStatus = c.status;
        // The answer must be queued before the open, since the message box comes up inside that
        // call.
        modal->messageAnswers.push_back(MsgAnswer::Ok);
        EXPECT_TRUE(SimDataSource::OpenResultsFile(session, path));
        const auto shown = modal->Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].icon, MsgIcon::Information);
        EXPECT_TRUE(main.ImportDiagram());
        EXPECT_EQ(main.StatusBar().PanelText(1), "");
    }
    graphicsStatus = 0;
    modal->shown.clear();
    EXPECT_TRUE(SimDataSource::OpenResultsFile(session, path));
    EXPECT_TRUE(modal->Messages().empty());
}

TEST_F(ReaderConnectionTest, SummaryFilesAndOtherSimulatorsOpenNoGraphics) {
    session.setImportDiagram(true);
    // A status of 20 would bring up a message if graphics were opened, so the empty message list
    // below backs up the zero counts.
    graphicsStatus = 20;
    for (const QString path : {"/runs/plant.sum", "/runs/PLANT.SUM", "/runs/plant.pel"}) {
        EXPECT_TRUE(SimDataSource::OpenResultsFile(session, path)) << path.toStdString();
        EXPECT_EQ(reader->graphicsOpened, 0) << path.toStdString();
    }
    EXPECT_TRUE(modal->Messages().empty());
}

TEST_F(ReaderConnectionTest, AFailedStartLeavesNoEarlierReaderHeld) {
    world->makeReader = [this](const QString&) {
        auto made = std::make_unique<FakeReader>();
        made->idsFailure = "ids unreadable";
        reader = made.get();
        return made;
    };
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, "/runs/a.pel"));
    ASSERT_TRUE(main.ReaderConnected());
    // The earlier reader is let go even though b.xyz fails on its type and no new reader takes its
    // place.
    EXPECT_FALSE(SimDataSource::OpenResultsFile(session, "/runs/b.xyz"));
    EXPECT_FALSE(main.ReaderConnected());
    EXPECT_EQ(session.Import().StreamIdList.Count(), 0);
}
