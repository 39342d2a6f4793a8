/*
 * Drives the equipment dialog with real clicks and key presses and checks what it holds
 * afterwards. The fixture builds a mapper with three block classes and five blocks, fills the
 * dialog from it and shows it, so each test starts from the same fresh rows. Tests find a row by
 * its source name, act on that row or on the selection, then read the result back through Items(),
 * or through CreatedItems() once the dialog is closed.
 */
#include "transfer/frmEquipment.h"

#include "mapping/MapperModel.h"
#include "support/StrictReporter.h"
#include "transfer/MappingDataLoad.h"
#include "ui/Twips.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

DbObjectPtr Obj(qint32 oid, const QString& name, const QString& cls) {
    auto object = std::make_shared<CDbObject>();
    object->setOID(oid);
    object->setDatabaseName(name);
    object->setDisplayName(name);
    object->setClass(cls);
    object->setCanEdit(true);
    return object;
}

class frmEquipmentTest : public ::testing::Test {
protected:
    // Mouse clicks aim at a cell's rectangle on screen, so the window has to be exposed before a
    // test body runs; if the wait fails, the fatal assertion keeps the body from running.
    void SetUp() override {
        mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
        // The offers are chosen to overlap: Drum and Pump both include Equipment but differ in
        // their other class, and Fan has a single class. The tests on shared choices and on
        // editability depend on exactly this.
        auto drum = std::make_shared<CQuillonClass>("Drum", false, "Drum");
        drum->AddMappableClass("Vessel", false, "Vessel");
        drum->AddMappableClass("Equipment", false, "Equipment");
        mapper.QuillonClasses->Add(drum, "Drum");
        auto pump = std::make_shared<CQuillonClass>("Pump", false, "Pump");
        pump->AddMappableClass("Pump", false, "Pump");
        pump->AddMappableClass("Equipment", false, "Equipment");
        mapper.QuillonClasses->Add(pump, "Pump");
        auto single = std::make_shared<CQuillonClass>("Fan", false, "Fan");
        single->AddMappableClass("Fan", false, "Fan");
        mapper.QuillonClasses->Add(single, "Fan");
        auto set = std::make_unique<DbObjectSet>();
        for (const auto& o : {Obj(1, "D1", "Drum"), Obj(2, "D2", "Drum"), Obj(3, "D3", "Drum"),
                              Obj(4, "P1", "Pump"), Obj(5, "F1", "Fan")})
            set->Add(o, o->DisplayName());
        TabModel& blocks = mapper.Tab(TabKind::Block);
        blocks.SetSources(std::move(set));
        FillTab(blocks);
        dialog.Populate(mapper.Tab(TabKind::Stream).SourceList(), blocks.SourceList());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // The list's row of an item, as sorted.
    int RowOf(const QString& source) {
        // The "!" in front of the name anchors the match, so a key ending in "!XD1" is not taken
        // for D1. Tests cast the result to size_t and index with it, so the name must be one that
        // SetUp adds.
        for (int i = 0; i < static_cast<int>(dialog.Items().size()); ++i)
            if (dialog.Items()[static_cast<size_t>(i)].Key.endsWith("!" + source)) return i;
        return -1;
    }
    void Click(int item, int column) {
        // Item views dispose of a closed editor with deleteLater, and processEvents() outside an
        // event loop leaves such deletions pending. Flushing them here keeps an earlier editor
        // from lingering over the cell about to be clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTreeView& list = dialog.List();
        const QModelIndex index = dialog.ViewIndex(item, column);
        // A cell outside the visible area has no usable rectangle, so the scroll comes first.
        // visualRect() is in viewport coordinates, hence the click goes to the viewport and not to
        // the list.
        list.scrollTo(index);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
    }
    // Null when no editor is open and also when the open one is not a line edit, so callers check
    // it before use.
    QLineEdit* Editor() { return qobject_cast<QLineEdit*>(dialog.OpenEditor()); }

    // Declaration order matters: the mapper is built on the reporter and the dialog on the mapper,
    // and destruction runs the other way round.
    StrictReporter reporter;
    MapperModel mapper{reporter};
    frmEquipment dialog{mapper};
};

TEST_F(frmEquipmentTest, TheListAndItsModel) {
    // In Warning mode the tester only logs a broken model rule; the expectations below are what
    // can fail the test.
    QAbstractItemModelTester tester(dialog.List().model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(dialog.List().model()->rowCount(), 5);
    EXPECT_EQ(dialog.List().model()->headerData(2, Qt::Horizontal).toString(), "Equipment Class");
    EXPECT_EQ(dialog.findChild<QWidget*>("chkToggle") != nullptr, true);
    EXPECT_EQ(dialog.windowTitle(), "Equipment");
}

TEST_F(frmEquipmentTest, AnEmptiedNameKeepsItsTextAndEscapeRestores) {
    const int d1 = RowOf("D1");
    // The ASSERT inside leaves the lambda only, not the test. Qt's item delegates commit on Return
    // through a queued call, so events are processed before the caller looks at the item.
    auto edit = [&](const QString& text, Qt::Key key) {
        Click(d1, 1);
        QLineEdit* editor = Editor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, key);
        QCoreApplication::processEvents();
    };
    edit("  V-1 ", Qt::Key_Return);
    EXPECT_EQ(dialog.Items()[static_cast<size_t>(d1)].TargetName, "V-1");
    edit("", Qt::Key_Return);
    EXPECT_EQ(dialog.Items()[static_cast<size_t>(d1)].TargetName, "V-1");
    edit("X-9", Qt::Key_Escape);
    EXPECT_EQ(dialog.Items()[static_cast<size_t>(d1)].TargetName, "V-1");
}

TEST_F(frmEquipmentTest, AClassChoiceAppliesToTheSelectedRowsWithTheSameOffer) {
    // With all five rows selected, the offer alone decides who follows D1. P1 stays as it was even
    // though "Equipment" is among its classes, because the whole offer has to match.
    dialog.List().selectAll();
    dialog.ApplyClassToSelection(RowOf("D1"), "Equipment");
    for (const char* drum : {"D1", "D2", "D3"})
        EXPECT_EQ(dialog.Items()[static_cast<size_t>(RowOf(drum))].EquipmentClass, "Equipment");
    // The pump's offer differs (Pump, Equipment): it keeps its class.
    EXPECT_EQ(dialog.Items()[static_cast<size_t>(RowOf("P1"))].EquipmentClass, "Pump");
}

TEST_F(frmEquipmentTest, ASingleClassOpensNoEditor) {
    EXPECT_FALSE(dialog.List().model()->flags(dialog.ViewIndex(RowOf("F1"), 2)) &
                 Qt::ItemIsEditable);
    EXPECT_TRUE(dialog.List().model()->flags(dialog.ViewIndex(RowOf("D1"), 2)) &
                Qt::ItemIsEditable);
}

TEST_F(frmEquipmentTest, TheColumnsShareTheExtraWidth) {
    // Widths are taken before the resize; 300 extra twips over three columns must give exactly 100
    // to each.
    const int before[] = {dialog.ColumnWidthTwips(0), dialog.ColumnWidthTwips(1),
                          dialog.ColumnWidthTwips(2)};
    dialog.resize(dialog.width() + TwipsToPixels(300), dialog.height());
    QApplication::processEvents();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dialog.ColumnWidthTwips(c), before[c] + 100) << c;
}

TEST_F(frmEquipmentTest, OkHandsBackTheTickedItemsAndCancelNothing) {
    // The toggle works on the selected rows, so the selection is first narrowed to P1.
    dialog.List().clearSelection();
    dialog.List().selectionModel()->select(dialog.ViewIndex(RowOf("P1"), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    auto* toggle = dialog.findChild<QAbstractButton*>("chkToggle");
    toggle->click();  // untick P1
    QTest::mouseClick(dialog.findChild<QWidget*>("btnOK"), Qt::LeftButton);
    ASSERT_TRUE(dialog.Accepted());
    // Five blocks less the unticked P1 leave four. The stream tab was given no sources, so its set
    // exists but is empty.
    EXPECT_EQ(dialog.CreatedItems("Block")->Items.size(), 4u);
    EXPECT_EQ(dialog.CreatedItems("Stream")->Items.size(), 0u);

    frmEquipment other(mapper);
    QTest::mouseClick(other.findChild<QWidget*>("btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(other.Accepted());
    // A cancelled dialog gives null, which callers can tell from the empty set that OK gives for
    // streams.
    EXPECT_EQ(other.CreatedItems("Block"), nullptr);
}

TEST_F(frmEquipmentTest, AClassThatIsNotOfferedKeepsTheDialogOpen) {
    // Writing to the item directly gets past the cell editor, which is how a class outside D2's
    // offer can reach the OK handler.
    dialog.Items()[static_cast<size_t>(RowOf("D2"))].EquipmentClass = "Nothing";
    // The failure is reported during the click, so it has to be announced beforehand.
    reporter.ExpectFailure("Failed to find suitable class for mapping Nothing");
    QTest::mouseClick(dialog.findChild<QWidget*>("btnOK"), Qt::LeftButton);
    EXPECT_FALSE(dialog.Accepted());
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace

TEST_F(frmEquipmentTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save a picture";
    dialog.show();
    // save() does not create folders, so the one named must already exist or the test fails.
    EXPECT_TRUE(dialog.grab().save(folder + "/frmEquipment.png"));
}
