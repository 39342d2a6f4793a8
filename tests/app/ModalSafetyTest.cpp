// A test never blocks on a modal window, and one it did not expect fails it
// with what the window would have said.
#include "app/RunSession.h"
#include "app/WindowReporter.h"
#include "app/frmMain.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"
#include "ui/ModalUi.h"
#include "ui/StatusPanels.h"

#include <QDialog>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(ModalSafety, AnUnscriptedBoxFailsWithItsText) {
    ScopedScriptedModal modal;
    // EXPECT_NONFATAL_FAILURE passes when the statement causes exactly one non-fatal failure whose
    // message contains the given text, so a box that was answered silently would fail the test
    // here.
    EXPECT_NONFATAL_FAILURE(
        Modal().MessageBox(nullptr, QStringLiteral("Disk full on /data"), QStringLiteral("Error"),
                           MsgButtons::Ok, MsgIcon::Error),
        "Disk full on /data");
    // An answer queued beforehand makes the next box an expected one: it returns No and adds no
    // failure.
    modal->messageAnswers.push_back(MsgAnswer::No);
    EXPECT_EQ(Modal().MessageBox(nullptr, QStringLiteral("Go on?"), QStringLiteral("Q"),
                                 MsgButtons::YesNo, MsgIcon::Question),
              MsgAnswer::No);
}

TEST(ModalSafety, WithoutAScriptNoRealModalWindowOpens) {
    // This test creates no ScopedScriptedModal, so it shows what Modal() does by default: it fails
    // with the text and does not wait for a click.
    EXPECT_NONFATAL_FAILURE(
        Modal().MessageBox(nullptr, QStringLiteral("Cannot open the echo file"),
                           QStringLiteral("Error"), MsgButtons::Ok, MsgIcon::Error),
        "Cannot open the echo file");
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Report"));
    // The inner EXPECT_EQ guards the return value: anything but Rejected would add a second
    // failure, and the outer macro accepts just one.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(Modal().Exec(dialog), int(QDialog::Rejected)), "\"Report\"");
    EXPECT_NONFATAL_FAILURE(Modal().SaveFileName(nullptr, QStringLiteral("Echo file name"), {},
                                                 QStringLiteral("/tmp"), {}, true),
                            "Echo file name");
}

// Logic's messages reach the test through the reporter: an error nobody
// announced fails the test with its text, in a window and without one.
TEST(ModalSafety, AnUnexpectedErrorFromLogicFailsWithTheBoxText) {
    const auto withStrictReporter = [] {
        // The reporter is declared before the session that gets its address, so it is destroyed
        // after it. The lambda keeps both lifetimes inside the checked statement, so a failure
        // raised during their destruction would count too.
        StrictReporter reporter;
        RunSession session(&reporter);
        session.Reports().Error(QStringLiteral("Cannot open the echo file /x: denied"),
                                QStringLiteral("Error"));
    };
    EXPECT_NONFATAL_FAILURE(withStrictReporter(), "Cannot open the echo file /x: denied");

    const auto inTheWindow = [] {
        ScopedFakeWorkspace world;
        ScopedScriptedModal modal;
        RunSession session;
        // The session was built without a reporter and gets the window's own from this
        // constructor.
        frmMain window(session);
        session.Reports().Error(QStringLiteral("Cannot open the echo file /y: denied"),
                                QStringLiteral("Error"));
    };
    EXPECT_NONFATAL_FAILURE(inTheWindow(), "Cannot open the echo file /y: denied");
}

TEST(ModalSafety, TheMainWindowSpeaksForTheSessionWhileItLives) {
    ScopedFakeWorkspace world;
    RunSession session;
    {
        frmMain window(session);
        EXPECT_EQ(session.InstalledReporter(), &window.Reports());
        EXPECT_EQ(session.WindowHandle(), &window);
        session.SetStatusMessage(QStringLiteral("Opening workspace...Please wait"));
        EXPECT_EQ(window.StatusBar().PanelText(1),
                  QStringLiteral("Opening workspace...Please wait"));
    }
    // The window must take both pointers back when it is destroyed, because the session outlives
    // it and would otherwise keep addresses of a dead object.
    EXPECT_EQ(session.InstalledReporter(), nullptr);
    EXPECT_EQ(session.WindowHandle(), nullptr);
}

}  // namespace
