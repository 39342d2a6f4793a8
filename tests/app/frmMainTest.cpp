/*
 * Drives the importer's main window through its widgets and public methods, with a fake workspace,
 * scripted dialogs and in-memory settings behind it. The fixture fills the fake with simulators
 * and cases, Start builds the window and loads it with a command line, and the tests then compare
 * boxes, panels and actions with what the fake recorded. Whatever affects start-up must be put
 * into the fake before Start, since Load reads it there. Later answers, such as a chosen file, can
 * be queued just before the click that needs them.
 */
#include "app/frmMain.h"
#include "import/DbConnection.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "ui/StatusPanels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each simulator is a subkey of this key; switches such as EchoToFile and the last folder are
// values of the key itself.
const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

// The member order matters: the fakes and the session are built before the window and destroyed
// after it, so the window can use them for its whole life.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Simulator("Corvane", "crv,sum", "Corvane results", "Corvane.Results");
        Simulator("Brantel", "bxml", "Brantel cases", "Brantel.Case");
        Simulator("Pellora", "pel", "Pellora results", "Pellora.Results");
        // Cases 12 and 40 share the name "Base" on purpose, to show how the list tells them apart.
        // Case 12 alone has associations.
        world->simulationCases.Add({12, "Base", WorkspaceList<qint32>({3, 4})});
        world->simulationCases.Add({40, "Base", {}});
        world->simulationCases.Add({41, "Revamp", {}});
        world->processCases.Add({2, "Design"});
        world->processCases.Add({3, "Rating"});
    }
    void TearDown() override {
        // ShutDown runs before the window is destroyed, while the session and the fakes still
        // exist. The pointer is null when a test never called Start.
        if (main) main->ShutDown();
        main.reset();
    }

    void Simulator(const QString& name, const QString& ext, const QString& file,
                   const QString& server) {
        // Layer 2 holds the machine's settings and layer 1 the user's; a simulator counts as
        // installed through the machine's layer.
        world->settings->Set(2, kSims + '\\' + name, "EXTENSION", ext);
        world->settings->Set(2, kSims + '\\' + name, "FILE", file);
        world->settings->Set(2, kSims + '\\' + name, "SERVER", server);
    }

    frmMain& Start(const QString& commandLine) {
        main = std::make_unique<frmMain>(session);
        main->Load(commandLine);
        return *main;
    }
    template <typename T>
    T& Child(const char* name) {
        // Widgets are found by type and object name, so renaming one in the window breaks the
        // tests that ask for it.
        T* child = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return *child;
    }
    QStringList Items(const char* box) {
        QStringList out;
        auto& combo = Child<QComboBox>(box);
        for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
        return out;
    }
    // As the tests use them, panel 2 shows the results file, 3 the simulation case, 4 the process
    // case and 5 the workspace.
    QString Panel(int n) { return main->StatusBar().PanelText(n); }
    QString PanelTip(int n) { return main->StatusBar().PanelToolTip(n); }

    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    RunSession session;
    std::unique_ptr<frmMain> main;
};

}  // namespace

TEST_F(MainWindowTest, StartWithoutCommandLineOpensNothing) {
    Start({});
    EXPECT_EQ(main->windowTitle(), "Tarnwell Simulation Importer");
    EXPECT_FALSE(session.IsWorkspaceOpen());
    EXPECT_FALSE(Child<QComboBox>("cmbSimCase").isEnabled());
    EXPECT_FALSE(Child<QComboBox>("cmbImportCase").isEnabled());
    EXPECT_EQ(Child<QComboBox>("cmbSimCase").count(), 0);
    EXPECT_FALSE(Child<QPushButton>("btnOpen").isEnabled());
    EXPECT_TRUE(Child<QAction>("mnuFileWgOpen").isEnabled());
    EXPECT_FALSE(Child<QAction>("mnuFileWgClose").isEnabled());
    // With no workspace open the prefix stands alone, and the tooltip falls back to a general
    // label instead of an empty text.
    EXPECT_EQ(Panel(5), "Server: ");
    EXPECT_EQ(PanelTip(5), "Workspace name");
    EXPECT_EQ(main->WorkspaceName(), "Server: ");
    EXPECT_TRUE(world->errors.empty());
    // Starting without a command line must not even make a connection; that waits until a
    // workspace is asked for.
    EXPECT_EQ(world->connectionsMade, 0);
}

TEST_F(MainWindowTest, StartWithCommandLineListsBothKindsOfCase) {
    Start("\"/data/demo plant.qws\"");
    EXPECT_EQ(world->openedPath, "\"/data/demo plant.qws\"");  // handed on unparsed
    EXPECT_TRUE(session.IsWorkspaceOpen());
    EXPECT_EQ(world->writeMode, 1);
    // The second "Base" gets its identifier appended, so 40 becomes "Base<40>" while 12 keeps the
    // plain name. Every entry text is then unique and can serve as a key.
    EXPECT_EQ(Items("cmbSimCase"), (QStringList{"Base", "Base<40>", "Revamp"}));
    EXPECT_EQ(Items("cmbImportCase"), (QStringList{"Design", "Rating"}));
    EXPECT_EQ(Panel(3), "Base");
    EXPECT_EQ(Panel(4), "Design");
    EXPECT_EQ(Panel(5), "Server: demo-plant ");
    EXPECT_EQ(PanelTip(5), "demo-plant");
    EXPECT_TRUE(Child<QPushButton>("btnOpen").isEnabled());
    EXPECT_FALSE(Child<QAction>("mnuFileWgOpen").isEnabled());
    EXPECT_TRUE(Child<QAction>("mnuFileWgClose").isEnabled());

    ASSERT_NE(main->SimCases(), nullptr);
    EXPECT_EQ(main->SimCases()->Count(), 3);
    // Find takes the text shown in the box, and the case carries that same changed name rather
    // than the one in the workspace.
    const SimCasePtr second = *main->SimCases()->Find("Base<40>");
    EXPECT_EQ(second->OID(), 40);
    EXPECT_EQ(second->Name(), "Base<40>");
    const SimCasePtr first = *main->SimCases()->Find("Base");
    EXPECT_EQ(first->AssociationCount(), 2);
    // Associations are looked up by the identifier written as text: "4" gives 4, from the list {3,
    // 4} set for case 12.
    EXPECT_EQ(first->AssociationItem("4"), 4);
    // The first entry of each box is selected after loading, hence cases 12 and 2.
    EXPECT_EQ(main->SimCaseID(), 12);
    EXPECT_EQ(main->ImportCaseID(), 2);
}

TEST_F(MainWindowTest, CaseIdentifiersFollowTheBoxText) {
    Start("ws");
    auto& sim = Child<QComboBox>("cmbSimCase");
    sim.setCurrentText("New study");
    // A typed name that matches no entry is a new case, marked by -1, yet its text still reaches
    // the name and the panel.
    EXPECT_EQ(main->SimCaseID(), -1);
    EXPECT_EQ(main->SimCaseName(), "New study");
    EXPECT_EQ(Panel(3), "New study");
    sim.setCurrentText("base");  // exact text only
    EXPECT_EQ(main->SimCaseID(), -1);
    sim.addItem("Revamp", 77);  // a second entry of the same text
    sim.setCurrentText("Revamp");
    // Of two entries with equal text the first one wins: 41, not the 77 added after it.
    EXPECT_EQ(main->SimCaseID(), 41);
    // A name of blanks counts as empty, so Open is disabled although the text has a length.
    sim.setCurrentText("   ");
    EXPECT_FALSE(Child<QPushButton>("btnOpen").isEnabled());
}

TEST_F(MainWindowTest, FailedTitleLeavesTheProgramName) {
    world->titleFails = true;
    Start({});
    EXPECT_EQ(main->windowTitle(), "Simulation Importer");
}

TEST_F(MainWindowTest, MissingSimulatorsStopStartUp) {
    // An empty store replaces the one SetUp filled. The listing fails before the command line is
    // acted on, so no connection is made for "ws".
    world->settings = std::make_shared<MemorySettings>();
    Start("ws");
    ASSERT_EQ(world->errors.size(), 1u);
    EXPECT_EQ(world->errors[0].message, "No simulators listed in HK\\" + kSims);
    EXPECT_EQ(world->errors[0].title, "Kelvo Simulation Importer");
    EXPECT_EQ(world->connectionsMade, 0);
    EXPECT_FALSE(Child<QComboBox>("cmbSimCase").isEnabled());
}

TEST_F(MainWindowTest, ACommandLineThatOpensNothingLeavesTheWindowUsable) {
    world->commandLineFailure =
        "<KelvoError Number=\"2\" Desc=\"/data/missing.qws does not exist\"/>";
    Start("/data/missing.qws");
    ASSERT_EQ(world->errors.size(), 1u);
    // The workspace reports its error as an element; the user sees just the text of the Desc
    // attribute.
    EXPECT_EQ(world->errors[0].message, "/data/missing.qws does not exist");
    EXPECT_FALSE(session.IsWorkspaceOpen());
    EXPECT_TRUE(Child<QAction>("mnuFileWgOpen").isEnabled());
    EXPECT_EQ(Panel(1), "");

    // The fake goes on failing until this is reset. The second attempt goes through the chooser
    // and must fill the boxes as a good start would.
    world->commandLineFailure.reset();
    world->chooseAnswer = "/data/demo.qws";
    Child<QAction>("mnuFileWgOpen").trigger();
    EXPECT_TRUE(session.IsWorkspaceOpen());
    EXPECT_EQ(Items("cmbImportCase"), (QStringList{"Design", "Rating"}));
    // Still the one error from the first attempt; opening afterwards adds none.
    EXPECT_EQ(world->errors.size(), 1u);
}

TEST_F(MainWindowTest, CancelledChooserOpensNothing) {
    Start({});
    // No chooseAnswer was set, which the fake treats as the user cancelling.
    Child<QAction>("mnuFileWgOpen").trigger();
    EXPECT_EQ(session.Connection(), nullptr);
    EXPECT_FALSE(session.IsWorkspaceOpen());
    EXPECT_EQ(Child<QComboBox>("cmbSimCase").count(), 0);
    EXPECT_TRUE(world->errors.empty());
    EXPECT_EQ(Panel(1), "");
}

TEST_F(MainWindowTest, WorkspaceWithoutCases) {
    world->simulationCases = {};
    world->processCases = {};
    Start({});
    // The marker text shows that filling a box with no cases leaves the panel as it was, rather
    // than blanking it.
    main->SetStatusSimCase("kept");
    world->chooseAnswer = "/data/empty.qws";
    main->OpenWorkspaceCommand();
    EXPECT_EQ(Child<QComboBox>("cmbSimCase").count(), 0);
    // An open workspace without cases has an empty collection, not a null one.
    ASSERT_NE(main->SimCases(), nullptr);
    EXPECT_EQ(main->SimCases()->Count(), 0);
    EXPECT_EQ(Panel(3), "kept");
    EXPECT_EQ(Child<QComboBox>("cmbImportCase").count(), 0);
    EXPECT_FALSE(Child<QPushButton>("btnOpen").isEnabled());
}

TEST_F(MainWindowTest, TypedProcessCaseIsCreatedFirst) {
    Start("ws");
    int opened = 0;
    // openCompleted tells whether Open ran to its end, so its count separates a finished open from
    // one that stopped early.
    QObject::connect(main.get(), &frmMain::openCompleted, [&] { ++opened; });
    Child<QComboBox>("cmbImportCase").setCurrentText("Turndown");
    Child<QPushButton>("btnOpen").click();
    EXPECT_EQ(world->createdCases, QStringList{"Turndown"});
    EXPECT_EQ(Items("cmbImportCase"), (QStringList{"Design", "Rating", "Turndown"}));
    // The seeded process cases are 2 and 3, so 100 can come only from the case just created, and
    // its identifier must have been stored with the new entry.
    EXPECT_EQ(main->ImportCaseID(), 100);
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, FailedProcessCaseStopsOpenAndIsTriedAgain) {
    Start("ws");
    int opened = 0;
    QObject::connect(main.get(), &frmMain::openCompleted, [&] { ++opened; });
    world->createCaseFailure = "Process case names must be unique";
    Child<QComboBox>("cmbImportCase").setCurrentText("Turndown");
    main->OpenCommand();
    ASSERT_EQ(world->errors.size(), 1u);
    EXPECT_EQ(world->errors[0].message, "Process case names must be unique");
    auto& box = Child<QComboBox>("cmbImportCase");
    EXPECT_EQ(box.itemText(2), "Turndown");
    // The typed name joins the list even though its creation failed, with -1 as its identifier.
    // That mark makes the next Open try to create it again instead of taking it for an existing
    // case.
    EXPECT_EQ(box.itemData(2).toInt(), -1);
    EXPECT_EQ(opened, 0);
    main->OpenCommand();
    // The fake records attempts, failed ones included. The failure is still set, so the second
    // Open stops as well.
    EXPECT_EQ(world->createdCases, (QStringList{"Turndown", "Turndown"}));
    EXPECT_EQ(opened, 0);
}

TEST_F(MainWindowTest, CloseWorkspaceEmptiesTheBoxes) {
    Start("ws");
    Child<QAction>("mnuFileWgClose").trigger();
    EXPECT_FALSE(session.IsWorkspaceOpen());
    EXPECT_EQ(world->closes, 1);
    EXPECT_EQ(Child<QComboBox>("cmbSimCase").count(), 0);
    EXPECT_EQ(Child<QComboBox>("cmbImportCase").count(), 0);
    // Closing clears the case panels too, so they do not go on naming cases of a workspace that is
    // gone.
    EXPECT_EQ(Panel(3), "");
    EXPECT_EQ(Panel(4), "");
    EXPECT_EQ(Panel(5), "Server: ");
    EXPECT_TRUE(Child<QAction>("mnuFileWgOpen").isEnabled());
    EXPECT_FALSE(Child<QAction>("mnuFileWgClose").isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnOpen").isEnabled());
}

TEST_F(MainWindowTest, FileNamePanelShortensLongPaths) {
    struct Case {
        QString path;
        QString tip;
    };
    const QString name20 = "plant-run-0042-a.crv";
    // The lengths add up to 21 + 18 + 1 + 20 = 60, too long to be shown whole.
    const QString path60 = "/data/projects/north/" + QString(18, 'x') + "/" + name20;
    ASSERT_EQ(path60.size(), 60);
    const QString longName = QString(40, 'n') + ".crv";
    const Case cases[] = {
        {path60, path60.left(24) + ".../" + name20},
        {"/short/" + name20, "/short/" + name20},
        {"/data/projects/" + longName, "/data/proj" + QString(".../") + longName},
    };
    Start({});
    for (const Case& c : cases) {
        main->ShowStatusFileName(c.path);
        const QString fileName = c.path.mid(c.path.lastIndexOf('/') + 1);
        // The panel text ends with a space after the file name; the tooltip has none.
        EXPECT_EQ(Panel(2), fileName + " ");
        EXPECT_EQ(PanelTip(2), c.tip) << c.path.toStdString();
    }
    EXPECT_EQ(frmMain::ShortenedPath(path60).size(), 48);
}

TEST_F(MainWindowTest, BrowseRemembersTheFolderAndSetsTheDiagramOption) {
    Start("ws");
    // The user's layer supplies the folder in which the chooser starts.
    world->settings->Set(1, kSims, "OpenFilePath", "/data/runs/");
    modal->fileAnswers.push_back(QString("/data/runs/north/plant.crv"));
    Child<QPushButton>("btnBrowse").click();
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].title, "Open Results File");
    EXPECT_EQ(modal->shown[0].folder, "/data/runs/");
    EXPECT_TRUE(modal->shown[0].filter.startsWith("All files (*.*)|*.*|"));
    EXPECT_EQ(Child<QLineEdit>("txtSimFileName").text(), "/data/runs/north/plant.crv");
    EXPECT_EQ(Panel(2), "plant.crv ");
    // The folder of the chosen file is stored with its closing slash, ready to be the next start
    // folder. It is read back through the merged view of both layers.
    EXPECT_EQ(world->settings->Top()->OpenSubKey(kSims)->GetValue("OpenFilePath"),
              "/data/runs/north/");
    auto& diagram = Child<QCheckBox>("chkGraphics");
    // The extension of the chosen file decides the option: crv enables and ticks the diagram box,
    // while pel below disables it and takes the tick away.
    EXPECT_TRUE(diagram.isEnabled());
    EXPECT_TRUE(diagram.isChecked());

    modal->fileAnswers.push_back(QString("/data/runs/north/plant.pel"));
    Child<QPushButton>("btnBrowse").click();
    EXPECT_FALSE(diagram.isEnabled());
    EXPECT_FALSE(diagram.isChecked());

    Child<QPushButton>("btnBrowse").click();  // cancelled: nothing changes
    EXPECT_EQ(Child<QLineEdit>("txtSimFileName").text(), "/data/runs/north/plant.pel");
}

TEST_F(MainWindowTest, WindowKeepsItsMinimumSize) {
    Start({});
    main->show();
    const QSize start = main->minimumSize();
    EXPECT_GT(start.width(), 400);
    // Qt holds a resize to the minimum size, so asking for less must leave the window at least as
    // large as it started.
    main->resize(start.width() - 100, start.height() - 50);
    EXPECT_GE(main->width(), start.width());
    EXPECT_GE(main->height(), start.height());
    main->resize(start.width() + 200, start.height() + 100);
    EXPECT_EQ(main->size(), QSize(start.width() + 200, start.height() + 100));
}

TEST_F(MainWindowTest, AboutGoesToTheSuite) {
    Start({});
    Child<QAction>("mnuAboutSI").trigger();
    EXPECT_EQ(world->aboutShown, 1);
}

// Saves the window as a picture when SIMIMPORT_GRAB_DIR names a folder.
TEST_F(MainWindowTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save a picture";
    Start("ws");
    main->show();
    EXPECT_TRUE(main->grab().save(folder + "/frmMain.png"));
}

TEST_F(MainWindowTest, ReturnInACaseBoxKeepsTheTypedLetterCase) {
    Start("ws");
    auto& box = Child<QComboBox>("cmbSimCase");
    box.setFocus();
    // The typing goes through real key events because an editable box completes without regard to
    // case by default, and Return could turn "base" into the listed "Base". setCurrentText would
    // bypass that.
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), "base");
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(main->SimCaseName(), "base");
    // "base" is therefore a new name and not case 12.
    EXPECT_EQ(main->SimCaseID(), -1);
}

TEST_F(MainWindowTest, FlagsReadBeforeAFailedListingStay) {
    world->settings = std::make_shared<MemorySettings>();
    // The store has the two switches but no simulator, so loading fails at the listing. The
    // switches are read before that step and must survive it.
    world->settings->Set(1, kSims, "EchoToFile", "1");
    world->settings->Set(1, kSims, "ShowReportDialog", "1");
    Start({});
    EXPECT_EQ(world->errors.size(), 1u);
    EXPECT_TRUE(main->EchoFileEnabled());
    EXPECT_TRUE(main->ShowReportDialog());
}
