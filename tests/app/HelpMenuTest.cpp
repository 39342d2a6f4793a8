/*
 * Triggers the main window's Help menu actions and looks at what they open or report. Actions are
 * found by object name, help windows among the window's children, and failures and the About box
 * in what the fake workspace recorded. The fixture loads the window before a test and shuts it
 * down afterwards.
 */
#include "app/RunSession.h"
#include "app/frmHelpViewer.h"
#include "app/frmMain.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: the fakes are in place before frmMain is built, and since
// destruction runs backwards, the window goes before the session it was given.
class HelpMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        world->settings->Set(2, "Software\\Tarnwell\\Simulators\\Corvane", "EXTENSION", "crv");
        main.Load({});
    }
    void TearDown() override { main.ShutDown(); }
    // A missing action fails the test but ends only this helper, so the caller's next line still
    // runs.
    void Trigger(const char* action) {
        QAction* a = main.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }

    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    RunSession session;
    frmMain main{session};
};

}  // namespace

TEST_F(HelpMenuTest, HelpAndContactSupportOpenTheViewerOwnedByTheWindow) {
    EXPECT_EQ(main.findChild<QAction*>("mnuHelpContents")->shortcut(), QKeySequence(Qt::Key_F1));
    Trigger("mnuHelpContents");
    Trigger("mnuHelpContactSupport");
    const auto viewers = main.findChildren<frmHelpViewer*>();
    ASSERT_EQ(viewers.size(), 2);
    QStringList pages;
    // The names are collected and sorted so that the result does not depend on the order in which
    // findChildren lists the windows.
    for (const frmHelpViewer* v : viewers) pages << QFileInfo(v->CurrentPage()).fileName();
    pages.sort();
    EXPECT_EQ(pages, (QStringList{"index.md", "support.md"}));
    EXPECT_TRUE(modal->shown.empty());
}

// The program ships no training and support component: both commands show
// the failure of its creation, naming it.
TEST_F(HelpMenuTest, TrainingAndSupportWithoutTheComponentShowTheFailure) {
    Trigger("mnuHelpTraining");
    Trigger("mnuHelpSupportWeb");
    ASSERT_EQ(world->errors.size(), 2u);
    const QString expected =
        QStringLiteral("No plugin in %1 provides the component TesselTraining.TesselTrainingDoc")
            .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + "/plugins"));
    for (const auto& error : world->errors) {
        EXPECT_EQ(error.text, expected);
        EXPECT_EQ(error.title, "Kelvo Simulation Importer");
    }
}

TEST_F(HelpMenuTest, AboutShowsTheSuitesAboutBox) {
    Trigger("mnuAboutSI");
    EXPECT_EQ(world->aboutShown, 1);
}
