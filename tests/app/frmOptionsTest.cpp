/*
 * Tests the transfer options dialog, which turns one number of bit flags into five check boxes and
 * back. Init ticks the boxes from the number; OK combines them again, stores the result as text
 * under EquipmentFlags and emits optionsChosen, while Cancel does neither. The fixture works on a
 * dialog directly and collects the emitted flags in chosen. One test goes through
 * ShowTransferOptionsDialog instead, with a script playing the user.
 */
#include "app/EquipmentFlags.h"
#include "app/SimulatorRegistry.h"
#include "app/WindowOptionCommands.h"
#include "app/frmOptions.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");
// Ticked returns names in this order, so the expected lists must follow it.
const char* const kBoxes[] = {"chkPS", "chkOPs", "chkMPs", "chkDeleteUO", "chkReport"};

class OptionsDialogTest : public ::testing::Test {
protected:
    QCheckBox& Box(const char* name) {
        auto* box = dialog.findChild<QCheckBox*>(QString::fromLatin1(name));
        EXPECT_NE(box, nullptr) << name;
        return *box;
    }
    QStringList Ticked() {
        QStringList out;
        for (const char* name : kBoxes)
            if (Box(name).isChecked()) out << name;
        return out;
    }
    QString Stored() { return OpenSimulatorsKey()->GetValue("EquipmentFlags"); }
    void ClickOK() {
        connect();
        dialog.findChild<QPushButton*>("cmdOK")->click();
    }
    // Kept apart from ClickOK so that the Cancel test can listen as well. A test that calls both
    // would record each emission twice.
    void connect() {
        QObject::connect(&dialog, &frmOptions::optionsChosen,
                         [this](int flags) { chosen.push_back(flags); });
    }

    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    StrictReporter reporter;
    // The dialog holds the reporter given here, so the reporter is declared before it.
    frmOptions dialog{reporter};
    std::vector<int> chosen;
};

}  // namespace

TEST_F(OptionsDialogTest, EachBoxShowsItsBit) {
    EXPECT_EQ(Ticked().size(), 5);  // all ticked before Init
    // 30 is 2 + 4 + 8 + 16, which ticks every box but the report one; that has 32. 12 is 4 + 8 and
    // leaves the two middle boxes.
    dialog.Init(30);
    EXPECT_EQ(Ticked(), (QStringList{"chkPS", "chkOPs", "chkMPs", "chkDeleteUO"}));
    dialog.Init(12);
    EXPECT_EQ(Ticked(), (QStringList{"chkOPs", "chkMPs"}));
    dialog.Init(kNoTransferOptions);
    EXPECT_TRUE(Ticked().isEmpty());
    EXPECT_EQ(Box("chkReport").text(), "&Show report dialog");
}

TEST_F(OptionsDialogTest, OkStoresTheFlagsAndHandsThemToTheMapper) {
    dialog.Init(30);
    Box("chkReport").click();
    ClickOK();
    // Ticking the report box adds 32 to 30, giving 62.
    EXPECT_EQ(Stored(), "62");
    EXPECT_EQ(chosen, std::vector<int>{62});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// "0" reads back as the default 30, which has "Delete unmapped" on again:
// every option off is kept as a number that is not 0 and has no option bit.
TEST_F(OptionsDialogTest, EveryBoxClearedReadsBackAsEveryOptionOff) {
    dialog.Init(30);
    for (const char* name : {"chkPS", "chkOPs", "chkMPs", "chkDeleteUO"}) Box(name).click();
    ClickOK();
    EXPECT_EQ(Stored(), "1");
    const int read = ReadEquipmentFlags(*OpenSimulatorsKey());
    for (int bit : {kTransferStreamsBit, kTransferUnitOpsBit, kTransferPortsBit, kDeleteUnmappedBit,
                    kShowReportBit})
        EXPECT_FALSE(read & bit) << bit;
    // Listeners get the same nonzero number that is stored, not 0.
    EXPECT_EQ(chosen, std::vector<int>{kNoTransferOptions});
    // Settings written before keep their meaning.
    world->settings->Set(1, kSims, "EquipmentFlags", "0");
    EXPECT_EQ(ReadEquipmentFlags(*OpenSimulatorsKey()), 30);
}

TEST_F(OptionsDialogTest, CancelStoresAndChangesNothing) {
    dialog.Init(30);
    Box("chkReport").click();
    connect();
    dialog.findChild<QPushButton*>("cmdCancel")->click();
    // A value that was never written reads as empty text.
    EXPECT_EQ(Stored(), "");
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(OptionsDialogTest, AStoreThatRefusesTheWriteIsSaidAndTheOptionsStillApply) {
    world->settings->failWrites = true;
    reporter.ExpectFailure("Settings store is read-only");
    dialog.Init(30);
    ClickOK();
    // The failed write is reported, but the flags are still emitted, so the choice holds for this
    // run though it is not saved.
    EXPECT_EQ(chosen, std::vector<int>{30});
}

TEST(TransferOptionsCommand, ResultsOptionsRunsTheDialogModally) {
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    std::vector<int> applied;
    // The script runs while the dialog is open modally, so it must be queued before the command is
    // called.
    modal->dialogScripts.push_back([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Options");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("chkPS")->isChecked());
        dialog.findChild<QCheckBox*>("chkPS")->click();
        dialog.findChild<QPushButton*>("cmdOK")->click();
        return dialog.result();
    });
    ShowTransferOptionsDialog(nullptr, 12, [&](int flags) { applied.push_back(flags); });
    // 12 with the bit 2 of chkPS added gives 14, both for the callback and in the store.
    EXPECT_EQ(applied, std::vector<int>{14});
    EXPECT_EQ(OpenSimulatorsKey()->GetValue("EquipmentFlags"), "14");
}

TEST_F(OptionsDialogTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save a picture";
    dialog.Init(30);
    dialog.show();
    EXPECT_TRUE(dialog.grab().save(folder + "/frmOptions.png"));
}
