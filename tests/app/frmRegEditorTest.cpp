/*
 * Tests the editing of simulator settings, from the grid dialog down to the files written.
 * Settings have two layers, and the user's value hides the machine's; the dialog shows the merged
 * values but may write only into the user's layer. The fixture seeds both layers, opens the dialog
 * and types as a user would, then looks into each layer separately to see where a value landed.
 * Later tests run SimulatorSettingsEditor without the dialog, on real files and on a memory store,
 * and one follows the switches back to the main window.
 */
#include "app/RunSession.h"
#include "app/SimulatorSettingsEditor.h"
#include "app/WindowOptionCommands.h"
#include "app/frmMain.h"
#include "app/frmRegEditor.h"
#include "external/Failure.h"
#include "settings/SettingsStore.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"
#include "support/TempDir.h"
#include "ui/TwoColumnGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

// Gives each test two machine simulators, one user override and a dialog that is created by Open.
// Values added by a test must be set before Open, which reads them.
class RegEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Machine("Corvane", "EXTENSION", "crv,sum");
        Machine("Corvane", "SERVER", "Corvane.Results");
        Machine("Corvane", "Units", "/opt/corvane/units.txt");
        Machine("Corvane", "Precision", "6");
        Machine("Brantel", "EXTENSION", "bxml");
        // The name is spelled differently from Corvane's SERVER so that the read-only rule is
        // tried in both letter cases.
        Machine("Brantel", "Server", "Brantel.Case");
        // An empty value still gets a row, and this one is edited through the file chooser.
        Machine("Brantel", "Config", "");
        Machine("Brantel", "Note", "machine note");
        // The user has changed one of Corvane's values and names a simulator
        // the machine does not have.
        User("Corvane", "Precision", "8");
        User("Mine", "EXTENSION", "min");
    }

    void Machine(const QString& sim, const QString& name, const QString& value) {
        world->settings->Set(2, kSims + '\\' + sim, name, value);
    }
    void User(const QString& sim, const QString& name, const QString& value) {
        world->settings->Set(1, kSims + '\\' + sim, name, value);
    }
    // A value of one layer only; "" when that layer does not hold it.
    QString LayerValue(int layer, const QString& sim, const QString& name) {
        const auto& keys = world->settings->LayerOf(layer).keys;
        // Keys are held case-folded, so the path is folded before the lookup. An empty simulator
        // name means the parent key, where the switches are kept.
        const QString path = (sim.isEmpty() ? kSims : kSims + '\\' + sim).toCaseFolded();
        const auto it = keys.find(path);
        // A key that is absent and a value that is absent give the same marker, which keeps both
        // apart from a stored empty text.
        if (it == keys.end()) return "<none>";
        for (const auto& v : it->second)
            if (v.ValueName.compare(name, Qt::CaseInsensitive) == 0) return v.Value;
        return "<none>";
    }
    int LayerCount(int layer, const QString& sim) {
        const auto& keys = world->settings->LayerOf(layer).keys;
        const auto it = keys.find((kSims + '\\' + sim).toCaseFolded());
        // Counts the values the layer holds for the simulator; an absent key counts as 0. This
        // shows that nothing beyond the expected value was written.
        return it == keys.end() ? 0 : static_cast<int>(it->second.size());
    }

    frmRegEditor& Open(int echo = 0, int report = 0) {
        dialog = std::make_unique<frmRegEditor>(reporter);
        EXPECT_TRUE(dialog->Init(echo, report));
        return *dialog;
    }
    template <typename T>
    T& Child(const char* name) {
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return *child;
    }
    TwoColumnGrid& Grid() { return Child<TwoColumnGrid>("Flex1"); }
    QLineEdit& Edit() { return Child<QLineEdit>("Text1"); }
    // Most tests never show the dialog, so isVisible would be false throughout. isVisibleTo tells
    // whether the editor would appear if the dialog were shown.
    bool Editing() { return Edit().isVisibleTo(dialog.get()); }
    int RowOf(const QString& name) {
        for (int r = 0; r < Grid().rowCount(); ++r)
            if (Grid().CellText(r, 0) == name) return r;
        // Records a failure and returns -1, so a wrong name is reported by name.
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    QString ValueOf(const QString& name) { return Grid().CellText(RowOf(name), 1); }
    void Choose(const QString& simulator) {
        auto& box = Child<QComboBox>("cmbKeyNames");
        // Changing the index makes the dialog switch simulators, which also saves the edits of the
        // one being left.
        box.setCurrentIndex(box.findText(simulator));
    }
    // Types into the value cell of a row as a user does: the keys go to the grid.
    void TypeInto(const QString& name, const QString& text) {
        Grid().setCurrentCell(RowOf(name), 1);
        // The first character goes to the grid, which opens the editor with it; the rest must go
        // to the editor, as it now takes the keys. For "abc" the grid gets "a" and the editor
        // "bc".
        QTest::keyClicks(&Grid(), text.left(1));
        if (text.size() > 1) QTest::keyClicks(&Edit(), text.mid(1));
    }
    void Click(const char* button) { Child<QPushButton>(button).click(); }

    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    StrictReporter reporter;
    std::unique_ptr<frmRegEditor> dialog;
};

}  // namespace

TEST_F(RegEditorTest, ListsTheMachinesSimulatorsWithTheUsersValuesOverThem) {
    Open();
    auto& box = Child<QComboBox>("cmbKeyNames");
    EXPECT_FALSE(box.isEditable());
    ASSERT_EQ(box.count(), 2);  // a simulator only the user names is not offered
    // The names keep the order in which the store holds them and are not sorted.
    EXPECT_EQ(box.itemText(0), "Corvane");
    EXPECT_EQ(box.itemText(1), "Brantel");
    EXPECT_EQ(dialog->CurrentSimulator(), "Corvane");
    EXPECT_EQ(Grid().horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(Grid().horizontalHeaderItem(1)->text(), "Value");
    // The user's Precision replaces the machine's in its row and does not add a fifth one.
    ASSERT_EQ(Grid().rowCount(), 4);
    EXPECT_EQ(ValueOf("EXTENSION"), "crv,sum");
    EXPECT_EQ(ValueOf("Precision"), "8");
    // Units, whose value is a path, carries tag 1, and Precision, a plain number, carries 0.
    EXPECT_EQ(Grid().RowTag(RowOf("Units")), 1);
    EXPECT_EQ(Grid().RowTag(RowOf("Precision")), 0);
    // The grid starts on the first value cell, so typing can begin at once.
    EXPECT_EQ(Grid().currentRow(), 0);
    EXPECT_EQ(Grid().currentColumn(), 1);
}

TEST_F(RegEditorTest, ServerRowsAreGreyAndReadOnlyInAnyLetterCase) {
    Open();
    const QColor grey(192, 192, 192);
    EXPECT_EQ(Grid().CellBackground(RowOf("SERVER"), 0), grey);
    EXPECT_EQ(Grid().CellBackground(RowOf("SERVER"), 1), grey);
    EXPECT_NE(Grid().CellBackground(RowOf("EXTENSION"), 1), grey);
    Grid().setCurrentCell(RowOf("SERVER"), 1);
    QTest::keyClicks(&Grid(), "x");
    EXPECT_FALSE(Editing());
    // The grid's signal is emitted directly in place of a mouse double-click, which would need the
    // cell's position on screen.
    emit Grid().cellDoubleClicked(RowOf("SERVER"), 1);
    EXPECT_FALSE(Editing());

    Choose("Brantel");
    EXPECT_EQ(Grid().CellBackground(RowOf("Server"), 1), grey);
    Grid().setCurrentCell(RowOf("Server"), 1);
    QTest::keyClick(&Grid(), Qt::Key_Space);
    EXPECT_FALSE(Editing());
    Click("cmdOK");
    // Nothing in this row was changed, so OK must not copy the machine's server into the user's
    // layer.
    EXPECT_EQ(LayerValue(1, "Brantel", "Server"), "<none>");
}

TEST_F(RegEditorTest, TypingStartsWithTheCharacterEnterKeepsEscapeDrops) {
    Open();
    TypeInto("EXTENSION", "abc");
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Edit().text(), "abc");
    // The caret stands after the typed text, so the next key would continue it.
    EXPECT_EQ(Edit().cursorPosition(), 3);
    QTest::keyClick(&Edit(), Qt::Key_Return);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(ValueOf("EXTENSION"), "abc");
    EXPECT_TRUE(dialog->isVisible() || !dialog->result());  // Enter did not press OK

    TypeInto("EXTENSION", "xyz");
    QTest::keyClick(&Edit(), Qt::Key_Escape);
    EXPECT_FALSE(Editing());
    // Escape brings back the value kept by the last Enter, "abc", not the one the dialog was
    // opened with.
    EXPECT_EQ(ValueOf("EXTENSION"), "abc");
    EXPECT_EQ(dialog->result(), 0);  // Escape in the editor does not cancel the dialog

    // Space and double-click edit the cell's own text, the caret at its start.
    Grid().setCurrentCell(RowOf("Precision"), 1);
    QTest::keyClick(&Grid(), Qt::Key_Space);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Edit().text(), "8");
    EXPECT_EQ(Edit().cursorPosition(), 0);
    QTest::keyClick(&Edit(), Qt::Key_Escape);
    emit Grid().cellDoubleClicked(RowOf("Precision"), 1);
    ASSERT_TRUE(Editing());
    EXPECT_EQ(Edit().text(), "8");
}

TEST_F(RegEditorTest, ArrowKeysKeepTheEditAndMoveARow) {
    Open();
    TypeInto("EXTENSION", "e1");
    // Down first stores the text in its cell and then moves, so a column of values can be filled
    // in without Enter.
    QTest::keyClick(&Edit(), Qt::Key_Down);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(ValueOf("EXTENSION"), "e1");
    EXPECT_EQ(Grid().currentRow(), RowOf("EXTENSION") + 1);
    // The arrows are sent to the editor, so it has to be opened again after each move.
    QTest::keyClick(&Grid(), Qt::Key_Space);
    QTest::keyClick(&Edit(), Qt::Key_Up);
    EXPECT_EQ(Grid().currentRow(), RowOf("EXTENSION"));
    // Up on the first row and Down on the last stay where they are.
    QTest::keyClick(&Grid(), Qt::Key_Space);
    QTest::keyClick(&Edit(), Qt::Key_Up);
    EXPECT_EQ(Grid().currentRow(), 0);
    Grid().setCurrentCell(Grid().rowCount() - 1, 1);
    QTest::keyClick(&Grid(), Qt::Key_Space);
    QTest::keyClick(&Edit(), Qt::Key_Down);
    EXPECT_EQ(Grid().currentRow(), Grid().rowCount() - 1);
}

TEST_F(RegEditorTest, FileValuesGoThroughTheChooserAndCancelKeepsTheText) {
    TempDir dir;
    const QString existing = dir.File("run.cfg");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Open();
    Choose("Brantel");
    modal->fileAnswers.push_back(QStringLiteral("/cfg/run.cfg"));
    Grid().setCurrentCell(RowOf("Config"), 1);
    // In a file row any typed key opens the chooser instead of the editor. The "q" itself is
    // dropped, and the chosen path becomes the value.
    QTest::keyClicks(&Grid(), "q");
    EXPECT_FALSE(Editing());
    EXPECT_EQ(ValueOf("Config"), "/cfg/run.cfg");
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].kind, "open");
    EXPECT_EQ(modal->shown[0].title, "Select file");
    EXPECT_EQ(modal->shown[0].folder, "");  // the text names no existing file
    EXPECT_EQ(modal->shown[0].fileName, "");

    // Double-click on a file that exists starts in its folder; cancel keeps it.
    Grid().SetCellText(RowOf("Config"), 1, existing);
    // No answer is queued this time, which the scripted chooser takes as cancel.
    emit Grid().cellDoubleClicked(RowOf("Config"), 1);
    ASSERT_EQ(modal->shown.size(), 2u);
    // The existing path is split for the chooser into a folder with its closing slash and the file
    // name.
    EXPECT_EQ(modal->shown[1].folder, dir.Path() + "/");
    EXPECT_EQ(modal->shown[1].fileName, "run.cfg");
    EXPECT_EQ(ValueOf("Config"), existing);
}

TEST_F(RegEditorTest, OkWritesOnlyChangedValuesIntoTheUsersLayer) {
    // The switches start as echo off and report on; the click below turns echo on, so both should
    // be stored as 1.
    Open(0, 1);
    TypeInto("Precision", "10");
    QTest::keyClick(&Edit(), Qt::Key_Return);
    Child<QCheckBox>("chkEcho").click();
    Click("cmdOK");
    EXPECT_EQ(LayerValue(1, "Corvane", "Precision"), "10");
    // Unchanged values stay the machine's: the user layer gained nothing else.
    EXPECT_EQ(LayerCount(1, "Corvane"), 1);
    EXPECT_EQ(LayerValue(2, "Corvane", "Precision"), "6");
    EXPECT_EQ(LayerValue(1, "", "EchoToFile"), "1");
    EXPECT_EQ(LayerValue(1, "", "ShowReportDialog"), "1");
    EXPECT_TRUE(dialog->EchoFileEnabled());
    EXPECT_TRUE(dialog->ShowReportDialog());
}

TEST_F(RegEditorTest, AMachineOnlySimulatorsChangesLandInTheUsersLayer) {
    Open();
    Choose("Brantel");
    // The user's layer has no Brantel key at all, so saving must create it and put just the
    // changed value there.
    TypeInto("Note", "mine");
    QTest::keyClick(&Edit(), Qt::Key_Return);
    Click("cmdOK");
    EXPECT_EQ(LayerValue(1, "Brantel", "Note"), "mine");
    EXPECT_EQ(LayerCount(1, "Brantel"), 1);
    EXPECT_EQ(LayerValue(2, "Brantel", "Note"), "machine note");
}

TEST_F(RegEditorTest, SwitchingKeepsTheLeftSimulatorsEditsAndCancelDropsTheShownOnes) {
    Open(1, 1);
    TypeInto("Precision", "12");
    QTest::keyClick(&Edit(), Qt::Key_Return);
    // Leaving Corvane writes its edits to the store at once, which is why the later Cancel cannot
    // take back the "12".
    Choose("Brantel");
    TypeInto("Note", "dropped");
    QTest::keyClick(&Edit(), Qt::Key_Return);
    Click("cmdCancel");
    EXPECT_EQ(LayerValue(1, "Corvane", "Precision"), "12");
    EXPECT_EQ(LayerValue(1, "Brantel", "Note"), "<none>");
    // Both switches were passed as 1, but they are written by OK alone.
    EXPECT_EQ(LayerValue(1, "", "EchoToFile"), "<none>");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(RegEditorTest, AnEditStillOpenIsKeptByOkAndBySwitching) {
    Open();
    TypeInto("Precision", "9");
    ASSERT_TRUE(Editing());
    // The open edit has to be put in its cell and saved before the grid is filled with Brantel's
    // rows; otherwise the "9" would be lost.
    Choose("Brantel");
    EXPECT_FALSE(Editing());
    EXPECT_EQ(LayerValue(1, "Corvane", "Precision"), "9");
    TypeInto("Note", "kept");
    // OK closes the open edit in the same way, without Enter being pressed.
    Click("cmdOK");
    EXPECT_EQ(LayerValue(1, "Brantel", "Note"), "kept");
}

TEST_F(RegEditorTest, AValueWithATabAndALongValueAreShownWhole) {
    Machine("Corvane", "Columns", "a\tb\tc");
    Machine("Corvane", "Properties",
            "/opt/suite/share/readers/corvane/properties/a-rather-long-file-name.props");
    Open();
    // The tabs must stay inside the one cell and not be taken as column breaks.
    EXPECT_EQ(ValueOf("Columns"), "a\tb\tc");
    const int line = Grid().MinimumRowHeight();
    EXPECT_EQ(Grid().rowHeight(RowOf("Columns")), line);
    // The long path wraps onto at least two lines, while the short value keeps the height of one.
    EXPECT_GE(Grid().rowHeight(RowOf("Properties")), 2 * line);
}

TEST_F(RegEditorTest, TheStoredSwitchesWinOverThePassedOnes) {
    world->settings->Set(1, kSims, "EchoToFile", "1");
    world->settings->Set(1, kSims, "ShowReportDialog", "0");
    // The passed values are the exact opposite of the stored ones, so the boxes show which side
    // won.
    Open(0, 1);
    EXPECT_TRUE(Child<QCheckBox>("chkEcho").isChecked());
    EXPECT_FALSE(Child<QCheckBox>("chkReport").isChecked());
}

TEST(RegEditorErrors, NoMachineSimulatorOrNoKeyIsSaidAndTheDialogStaysClosed) {
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    // A simulator named by the user alone does not count, so the listing still finds none.
    world->settings->Set(1, kSims + "\\Mine", "EXTENSION", "min");
    {
        StrictReporter reporter;
        reporter.Expect(Reporter::Kind::Error, "No keys listed in HKLM\\" + kSims, "Error");
        frmRegEditor dialog(reporter);
        EXPECT_FALSE(dialog.Init(0, 0));
    }
    {
        StrictReporter reporter;
        reporter.Expect(Reporter::Kind::Error, "Unable to retrieve settings for key - Simulators",
                        "Error");
        // The third argument opens the settings key. Throwing from it plays a store that fails,
        // and Init must turn the exception into a report and return false.
        frmRegEditor dialog(reporter, nullptr, []() -> std::unique_ptr<SettingsKey> {
            throw Failure("the store is gone");
        });
        EXPECT_FALSE(dialog.Init(0, 0));
    }
}

TEST(RegEditorCommand, ToolsOptionsSetsTheMainWindowsSwitches) {
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    // One machine simulator is enough to let both the window's Load and the dialog's Init succeed.
    world->settings->Set(2, kSims + "\\Corvane", "EXTENSION", "crv");
    RunSession session;
    frmMain main(session);
    main.Load({});
    ASSERT_FALSE(main.EchoFileEnabled());
    modal->dialogScripts.push_back([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Options");
        dialog.findChild<QCheckBox*>("chkEcho")->click();
        dialog.findChild<QCheckBox*>("chkReport")->click();
        dialog.findChild<QPushButton*>("cmdOK")->click();
        return dialog.result();
    });
    // The action returns after the script has finished and closed the dialog, so the switches can
    // be checked straight away.
    main.findChild<QAction*>("mnuToolsOptions")->trigger();
    EXPECT_TRUE(main.EchoFileEnabled());
    EXPECT_TRUE(main.ShowReportDialog());
    // Cancel leaves them as they were.
    modal->dialogScripts.push_back([](QDialog& dialog) {
        dialog.findChild<QCheckBox*>("chkEcho")->click();
        dialog.findChild<QPushButton*>("cmdCancel")->click();
        return dialog.result();
    });
    main.findChild<QAction*>("mnuToolsOptions")->trigger();
    // The script cleared the echo box before cancelling, so a value of false here would mean that
    // Cancel had been applied.
    EXPECT_TRUE(main.EchoFileEnabled());
    main.ShutDown();
}

// The editor over the suite's own store: the machine's file is never
// written, and the user's file gets only what was changed.
TEST(SimulatorSettingsEditor, OnTheSuitesStoreOnlyChangesReachTheUsersFile) {
    TempDir dir;
    const QString machine = dir.File("machine.ini");
    const QString user = dir.File("user.ini");
    // Kept as bytes so the file can be compared exactly at the end; even a rewrite with the same
    // meaning would show.
    const QByteArray machineText =
        "[Software\\Tarnwell\\Simulators\\Corvane]\nEXTENSION=crv\nSERVER=Corvane.Results\n"
        "Units=/opt/u.txt\n"
        "[Software\\Tarnwell\\Simulators\\Pellora]\nEXTENSION=pel\nUnits=/opt/p.txt\n";
    {
        // The inner scope closes both files, which flushes them to disk before the store opens
        // them.
        QFile f(machine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(machineText);
        QFile u(user);
        ASSERT_TRUE(u.open(QIODevice::WriteOnly));
        u.write("[Software\\Tarnwell\\Simulators\\Corvane]\nUnits=/home/me/u.txt\n");
    }
    auto store = std::make_shared<quillon::SettingsStore>(user, machine);
    // The editor gets a function rather than a key, and every call opens the key anew from the
    // shared store.
    SimulatorSettingsEditor editor(
        [store] { return quillon::OpenSettingsTop(store)->OpenSubKey(kSims); });
    StrictReporter reporter;
    int echo = 0, report = 0;
    ASSERT_TRUE(editor.LoadSettings(reporter, echo, report));
    EXPECT_EQ(editor.MachineSimulators(), (QStringList{"Corvane", "Pellora"}));
    // The lookup ignores letter case. Pellora is in the machine's file alone, so the answer for it
    // is no.
    EXPECT_TRUE(editor.UserHasSimulator("corvane"));
    EXPECT_FALSE(editor.UserHasSimulator("Pellora"));

    auto rows = [&](const QString& sim) {
        std::vector<SettingsGridRow> out;
        for (const auto& v : editor.SimulatorValues(sim)) out.push_back({v.ValueName, v.Value});
        return out;
    };
    auto corvane = rows("Corvane");
    ASSERT_EQ(corvane.size(), 3u);
    // The user's Units takes the place of the machine's, third after EXTENSION and SERVER.
    EXPECT_EQ(corvane[2].value, "/home/me/u.txt");
    // The outer spaces are trimmed on saving and the inner one is kept: "crv, sum" reaches the
    // file.
    corvane[0].value = " crv, sum ";
    editor.SaveSimulator("Corvane", corvane);

    auto pellora = rows("Pellora");
    ASSERT_EQ(pellora.size(), 2u);
    pellora[1].value = "/home/me/p.txt";
    // The store has no value of this name for Pellora, so the row is skipped rather than added.
    pellora.push_back({"Unknown", "skipped"});
    editor.SaveSimulator("Pellora", pellora);
    editor.SaveSwitches(1, 0);

    // The store is still open and nothing flushes it here, so each save must have reached the file
    // by itself.
    QFile m(machine);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), machineText);
    QFile u(user);
    ASSERT_TRUE(u.open(QIODevice::ReadOnly));
    // New values follow those already in a section, and new sections go to the end. SERVER and
    // Pellora's EXTENSION are absent because they were not changed.
    EXPECT_EQ(
        u.readAll().toStdString(),
        "[Software\\Tarnwell\\Simulators\\Corvane]\nUnits=/home/me/u.txt\nEXTENSION=crv, sum\n"
        "\n[Software\\Tarnwell\\Simulators\\Pellora]\nUnits=/home/me/p.txt\n"
        "\n[Software\\Tarnwell\\Simulators]\nShowReportDialog=0\nEchoToFile=1\n");
}

// Compare off writes every row into a key the user holds, and only changed
// rows into a key only the machine holds.
TEST(SimulatorSettingsEditor, SaveGridWithCompareOnAndOff) {
    auto settings = std::make_shared<MemorySettings>();
    settings->Set(2, "S\\A", "One", "1");
    settings->Set(2, "S\\A", "Two", "2");
    settings->Set(1, "S\\A", "Two", "2");
    // The spaces around One and 1 are trimmed before comparing, so both rows equal what the key
    // already holds.
    const std::vector<SettingsGridRow> rows{{" One ", " 1 "}, {"Two", "2"}};
    struct Case {
        bool compare;
        bool userHolds;
        int writes;
    };
    for (const Case c : {Case{true, true, 0}, Case{false, true, 2}, Case{false, false, 0}}) {
        // Every pass starts with just Two in the user's layer. A count of 1 therefore means that
        // nothing was added, and 2 that One was written as well.
        settings->user.keys.clear();
        settings->user.order.clear();
        settings->Set(1, "S\\A", "Two", "2");
        auto key = settings->Top()->OpenSubKey("S\\A");
        SimulatorSettingsEditor::SaveGrid(*key, rows, c.compare, c.userHolds);
        // The memory store folds its key names, hence the lower-case path.
        const auto& values = settings->user.keys[QStringLiteral("s\\a")];
        EXPECT_EQ(static_cast<int>(values.size()), c.writes == 2 ? 2 : 1)
            << c.compare << c.userHolds;
    }
    // A write that fails is passed over.
    settings->failWrites = true;
    auto key = settings->Top()->OpenSubKey("S\\A");
    // The value differs from the stored one, so a write is really attempted and its failure must
    // not leave SaveGrid.
    EXPECT_NO_THROW(SimulatorSettingsEditor::SaveGrid(*key, {{"One", "new"}}, true, true));
}

TEST_F(RegEditorTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save a picture";
    // The long path makes the picture show a wrapped row.
    Machine("Corvane", "Properties",
            "/opt/suite/share/readers/corvane/properties/a-rather-long-file-name.props");
    Open(1, 0);
    dialog->show();
    EXPECT_TRUE(dialog->grab().save(folder + "/frmRegEditor.png"));
    // Leaves the editor open, so the second picture shows it over its cell.
    TypeInto("Precision", "12");
    EXPECT_TRUE(dialog->grab().save(folder + "/frmRegEditor-editing.png"));
}
