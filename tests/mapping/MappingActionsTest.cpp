/*
 * Drives the mapping actions as a user would: select entries in the source and target lists, run
 * Map, Add, Remove or UnMap, then compare the grid row, the lists and the buttons. Mapped entries
 * leave their lists and become a grid row, keyed by the source (column 0) or by the target (column
 * 1) when the class pair is multi-mappable. The remove list shows the items on the side opposite
 * the key. Selecting is enough to refresh the buttons, so the tests call no update after it.
 * Errors have to be announced to the fixture before the action that raises them.
 */
#include "MappingFixture.h"
#include "mapping/MapList.h"
#include "mapping/MappingModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace MappingActions;

namespace {

// Holds one mapper model and watches the models of its three tabs during the whole test.
class MappingActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            TabModel& tab = f.mapper.Tab(i);
            // Each tab has four item models. A tester in Fatal mode aborts as soon as one of them
            // breaks the rules for inserting, removing or changing rows, even when the final
            // contents would be right.
            for (QAbstractItemModel* model : std::initializer_list<QAbstractItemModel*>{
                     &tab.SourceList(), &tab.TargetList(), &tab.RemoveList(), &tab.Table()})
                testers.push_back(std::make_unique<QAbstractItemModelTester>(
                    model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        }
    }

    // Equipment: unit operations U1..U5 (Reactor) onto E1..E5 (Vessel).
    TabModel& Equipment(bool multi = false) {
        // Five sources and five targets, one class on each side. With multi false a row is keyed
        // by its source and takes several targets; with multi true it is keyed by its target and
        // takes several sources.
        f.Fill(TabKind::Block,
               {{"U1", "Reactor"},
                {"U2", "Reactor"},
                {"U3", "Reactor"},
                {"U4", "Reactor"},
                {"U5", "Reactor"}},
               {{"E1", "Vessel"},
                {"E2", "Vessel"},
                {"E3", "Vessel"},
                {"E4", "Vessel"},
                {"E5", "Vessel"}});
        f.Allow("Reactor", "Vessel", multi);
        return f.Tab(TabKind::Block);
    }

    // Must stay declared before the testers: members are destroyed in reverse order, so the
    // testers go while the models they watch still exist.
    MappingFixture f;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

}  // namespace

TEST_F(MappingActionsTest, OneSourceOntoOneTargetMakesARowKeyedByTheSource) {
    TabModel& tab = Equipment();
    f.Select(tab.SourceList(), {"U2"});
    f.Select(tab.TargetList(), {"E4"});
    EXPECT_TRUE(tab.Buttons().Map);
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U2", "E4"}));
    // The pair is not multi-mappable, so the source is the key and E4 is the row's item. That is
    // why the remove list offers E4 and not U2.
    EXPECT_EQ(KeyColumn(tab, 1), 0);
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U1", "U3", "U4", "U5"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"E1", "E2", "E3", "E5"}));
    EXPECT_EQ(f.Texts(tab.RemoveList()), QStringList{"E4"});
    EXPECT_TRUE(f.mapper.MappingsModified);
    EXPECT_TRUE(tab.Buttons().UnMap);
    EXPECT_FALSE(tab.Buttons().Map);
}

TEST_F(MappingActionsTest, AMultiMappablePairIsKeyedByTheTargetAndTakesMoreSourcesWithAdd) {
    TabModel& tab = Equipment(true);
    f.Select(tab.SourceList(), {"U1"});
    f.Select(tab.TargetList(), {"E1"});
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1", "E1"}));
    // The same selection as in a plain pair, but the multi flag moves the key to the target.
    EXPECT_EQ(KeyColumn(tab, 1), 1);
    f.Select(tab.SourceList(), {"U3"});
    EXPECT_TRUE(tab.Buttons().Add);
    // The row is keyed by E1, so Add takes the selected source. It goes to the end of the cell:
    // "U1" becomes "U1; U3".
    AddToRow(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1; U3", "E1"}));
    EXPECT_EQ(f.Texts(tab.RemoveList()), (QStringList{"U1", "U3"}));
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U2", "U4", "U5"}));
}

TEST_F(MappingActionsTest, ThreeSourcesOntoOneTargetListBottomEntryFirst) {
    TabModel& tab = Equipment(true);
    f.Select(tab.SourceList(), {"U1", "U2", "U4"});
    f.Select(tab.TargetList(), {"E2"});
    EXPECT_TRUE(tab.Buttons().Map);
    MapSelected(tab);
    // Map walks the selection from the bottom, so the rows of U4, U2 and U1 are recorded in that
    // order, although they were selected from the top.
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U4; U2; U1", "E2"}));
    EXPECT_EQ(KeyColumn(tab, 1), 1);
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U3", "U5"}));
}

TEST_F(MappingActionsTest, SeveralSourcesNeedAMultiMappablePairOfOneClassForMap) {
    struct Case {
        bool multi;
        QString secondClass;
        bool mapEnabled;
    };
    // The third case fails although both classes are multi-mappable onto Vessel: the selected
    // sources must also be of one class.
    const Case cases[] = {
        {true, "Reactor", true}, {false, "Reactor", false}, {true, "Mixer", false}};
    for (const Case& c : cases) {
        // A new fixture for each case keeps the class flags and selections of the previous one out
        // of the result.
        MappingFixture g;
        g.Fill(TabKind::Block, {{"U1", "Reactor"}, {"U2", c.secondClass}}, {{"E1", "Vessel"}});
        g.Allow("Reactor", "Vessel", c.multi);
        g.Allow("Mixer", "Vessel", c.multi);
        TabModel& tab = g.Tab(TabKind::Block);
        g.Select(tab.SourceList(), {"U1", "U2"});
        g.Select(tab.TargetList(), {"E1"});
        EXPECT_EQ(tab.Buttons().Map, c.mapEnabled) << c.multi << c.secondClass.toStdString();
    }
}

TEST_F(MappingActionsTest, AnIncompatibleTargetStopsTheWalkWithOneMessage) {
    f.Fill(TabKind::Block, {{"U1", "Reactor"}},
           {{"E1", "Vessel"}, {"E2", "Vessel"}, {"E3", "Column"}, {"E4", "Vessel"}});
    f.Allow("Reactor", "Vessel");
    TabModel& tab = f.Tab(TabKind::Block);
    f.Select(tab.SourceList(), {"U1"});
    f.Select(tab.TargetList(), {"E1", "E2", "E3", "E4"});
    // The walk starts at E4, which is mapped, and then meets E3, whose class Column is not allowed
    // for Reactor. It stops there, so E2 and E1 stay unmapped although their class fits, and only
    // one message appears.
    f.ExpectError("Cannot map U1<Reactor> to E3<Column>");
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1", "E4"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"E1", "E2", "E3"}));
    // What was not mapped stays selected: rows 0 to 2 are E1, E2 and E3 now that E4 has gone.
    EXPECT_EQ(tab.TargetList().SelectedRows(), (std::vector<int>{0, 1, 2}));
    // One successful pair is enough to take the source out of its list, even though the walk was
    // cut short.
    EXPECT_TRUE(f.Texts(tab.SourceList()).isEmpty());
}

TEST_F(MappingActionsTest, TooManySelectedEntriesAreRefusedWithTheirMessage) {
    struct Case {
        TabKind kind;
        std::initializer_list<QString> sources, targets;
        QString message;
    };
    // Two sources onto two targets are refused on the Block and Port tabs, with different
    // messages. On the Stream tab two sources are refused even for a single target.
    const Case cases[] = {
        {TabKind::Block, {"A1", "A2"}, {"B1", "B2"}, kOnlyOneItem},
        {TabKind::Stream, {"A1", "A2"}, {"B1"}, kOnlyOnePipingSystem},
        {TabKind::Port, {"A1", "A2"}, {"B1", "B2"}, kOnlyOnePipingSystem},
    };
    for (const Case& c : cases) {
        MappingFixture g;
        g.Fill(c.kind, {{"A1", "S"}, {"A2", "S"}}, {{"B1", "T"}, {"B2", "T"}});
        // The pair is multi-mappable, so the refusal comes from the number of selected entries and
        // not from the classes.
        g.Allow("S", "T", true);
        TabModel& tab = g.Tab(c.kind);
        g.Select(tab.SourceList(), c.sources);
        g.Select(tab.TargetList(), c.targets);
        // Here the button is on and yet the action refuses, so the check in MapSelected cannot be
        // replaced by the state of the button.
        if (c.kind == TabKind::Stream) {
            EXPECT_TRUE(tab.Buttons().Map);
        }
        g.ExpectError(c.message);
        MapSelected(tab);
        // A refusal comes before any change: the grid is still blank, both lists are complete and
        // the model is not marked as modified.
        EXPECT_TRUE(tab.Table().IsBlankRow(1));
        EXPECT_EQ(tab.SourceList().ListCount(), 2);
        EXPECT_EQ(tab.TargetList().ListCount(), 2);
        EXPECT_FALSE(g.mapper.MappingsModified);
    }
}

TEST_F(MappingActionsTest, MapTakesTheSelectedKeyNotAnUnselectedCurrentEntry) {
    TabModel& tab = Equipment();
    MapList& sources = tab.SourceList();
    sources.SelectOnly(0);
    // Ctrl+click on U3 twice: current, but no longer selected.
    sources.Selection().setCurrentIndex(sources.index(2, 0), QItemSelectionModel::Toggle);
    sources.Selection().setCurrentIndex(sources.index(2, 0), QItemSelectionModel::Toggle);
    // These two checks make sure that the current row and the selected row really differ. If they
    // were the same, the test could not tell which of them Map reads.
    ASSERT_EQ(sources.CurrentRow(), 2);
    ASSERT_EQ(sources.SelectedRows(), std::vector<int>{0});
    f.Select(tab.TargetList(), {"E1"});
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1", "E1"}));
    EXPECT_EQ(f.Texts(sources), (QStringList{"U2", "U3", "U4", "U5"}));
}

TEST_F(MappingActionsTest, AMissingObjectStopsSilently) {
    TabModel& tab = Equipment();
    // The entry is only in the list, not in the tab's set of targets, so the look-up by name finds
    // no object. No error is announced to the reporter, because none may come.
    tab.TargetList().Append("Ghost");
    f.Select(tab.SourceList(), {"U1"});
    f.Select(tab.TargetList(), {"Ghost"});
    MapSelected(tab);
    EXPECT_TRUE(tab.Table().IsBlankRow(1));
    EXPECT_EQ(tab.SourceList().ListCount(), 5);
}

namespace {
// Maps each source onto the target with its number.
void MapPairs(MappingFixture& f, TabModel& tab, std::initializer_list<int> numbers) {
    // Each pair is mapped by itself and makes its own row, so for {1, 2, 3, 4, 5} row n holds Un
    // and En.
    for (int n : numbers) {
        f.Select(tab.SourceList(), {QStringLiteral("U%1").arg(n)});
        f.Select(tab.TargetList(), {QStringLiteral("E%1").arg(n)});
        MapSelected(tab);
    }
}
}  // namespace

TEST_F(MappingActionsTest, UnMapOfTheOnlyRowBlanksItAndSortsBothLists) {
    TabModel& tab = Equipment();
    f.Select(tab.SourceList(), {"U3"});
    // The order of the names here has no effect on the row: the walk from the bottom gives "E5;
    // E1".
    f.Select(tab.TargetList(), {"E5", "E1"});
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U3", "E5; E1"}));
    UnMapRow(tab);
    EXPECT_TRUE(tab.Table().IsBlankRow(1));
    // The grid keeps one blank row instead of going down to none.
    EXPECT_EQ(tab.Table().Rows(), 1);
    // U3 returns between U2 and U4, not at the end of the list; the same goes for E1 and E5.
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U1", "U2", "U3", "U4", "U5"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"E1", "E2", "E3", "E4", "E5"}));
    EXPECT_TRUE(f.Texts(tab.RemoveList()).isEmpty());
    EXPECT_FALSE(tab.Buttons().UnMap);
    // Again on the blank row: nothing.
    UnMapRow(tab);
    EXPECT_EQ(tab.SourceList().ListCount(), 5);
}

TEST_F(MappingActionsTest, UnMapOfRowThreeOfFiveSelectsRowTwo) {
    TabModel& tab = Equipment();
    MapPairs(f, tab, {1, 2, 3, 4, 5});
    ASSERT_EQ(tab.Table().Rows(), 5);
    SelectGridRow(tab, 3);
    UnMapRow(tab);
    EXPECT_EQ(tab.Table().Rows(), 4);
    // The selection moves to the row above the removed one, 3 - 1 = 2, and the remove list follows
    // with that row's item.
    EXPECT_EQ(tab.SelectedRow(), 2);
    EXPECT_EQ(f.Row(tab, 3), (QStringList{"U4", "E4"}));
    EXPECT_EQ(f.Texts(tab.RemoveList()), QStringList{"E2"});
    EXPECT_EQ(f.Texts(tab.SourceList()), QStringList{"U3"});
    // Removing row 3 moves U5 from row 5 to row 4, and the look-up by key has to follow the shift.
    EXPECT_EQ(tab.Table().FindKeyRow("U5", 0), 4);
}

TEST_F(MappingActionsTest, RemoveTwoOfFiveKeepsTheRestInTheReverseOfTheirOrder) {
    f.Allow("Sim", "Proc");
    TabModel& tab = f.Tab(TabKind::Stream);
    f.Fill(TabKind::Stream, {{"S", "Sim"}},
           {{"P1", "Proc"},
            {"P2", "Proc"},
            {"P3", "Proc"},
            {"P4", "Proc"},
            {"P5", "Proc"},
            {"Q", "Proc"}});
    f.Select(tab.SourceList(), {"S"});
    f.Select(tab.TargetList(), {"P1", "P2", "P3", "P4", "P5"});
    MapSelected(tab);
    // The remove list is in ascending order while the row was recorded from the bottom as P5 to
    // P1, so positions in the one are not positions in the other.
    EXPECT_EQ(f.Texts(tab.RemoveList()), (QStringList{"P1", "P2", "P3", "P4", "P5"}));
    f.Select(tab.RemoveList(), {"P2", "P4"});
    EXPECT_TRUE(tab.Buttons().Remove);
    RemoveFromRow(tab);
    // Taking P2 and P4 out of P5, P4, P3, P2, P1 leaves P5, P3, P1. The removed items go back to
    // their places before Q.
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"S", "P5; P3; P1"}));
    EXPECT_EQ(tab.SelectedRow(), 1);
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"P2", "P4", "Q"}));
    // The recorded mapping must agree with the cell in content and order, since the cell text is
    // only a view of it.
    EXPECT_EQ(*f.mapper.MappingSet("StreamMapGrid")->Item("S", 0), (QStringList{"P5", "P3", "P1"}));
}

TEST_F(MappingActionsTest, RemoveOfEveryItemRemovesTheRowOrBlanksTheOnlyOne) {
    TabModel& tab = Equipment();
    MapPairs(f, tab, {1, 2});
    SelectGridRow(tab, 2);
    // The 1 goes with the column of the items, not with a row: the next line picks E2, which
    // belongs to row 2.
    ShowRemovable(tab, 1);
    f.Select(tab.RemoveList(), {"E2"});
    RemoveFromRow(tab);
    // E2 was the only item of its row, so removing it unmaps the whole row and gives the key U2
    // back to the source list as well.
    EXPECT_EQ(tab.Table().Rows(), 1);
    EXPECT_EQ(tab.SelectedRow(), 1);
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U2", "U3", "U4", "U5"}));
    EXPECT_EQ(f.Texts(tab.RemoveList()), QStringList{"E1"});
    f.Select(tab.RemoveList(), {"E1"});
    RemoveFromRow(tab);
    // The same step on the last remaining row blanks it, because the grid keeps one row.
    EXPECT_TRUE(tab.Table().IsBlankRow(1));
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"U1", "U2", "U3", "U4", "U5"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"E1", "E2", "E3", "E4", "E5"}));
    EXPECT_TRUE(f.Texts(tab.RemoveList()).isEmpty());
}

TEST_F(MappingActionsTest, AddBeforeAnyClickOnALoadedRow) {
    TabModel& tab = Equipment();
    // AddPair fills the row but leaves the lists alone, so the test takes both names out of them
    // itself and then updates the buttons.
    AddPair(tab, "U1", "E1", 0);
    tab.SourceList().RemoveText("U1");
    tab.TargetList().RemoveText("E1");
    UpdateButtons(tab);
    EXPECT_FALSE(tab.Buttons().Add);
    f.Select(tab.TargetList(), {"E3"});
    // The row is keyed by its source, so a selected target alone turns Add on. No grid row was
    // clicked before.
    EXPECT_TRUE(tab.Buttons().Add);
    AddToRow(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1", "E1; E3"}));
    EXPECT_EQ(f.Texts(tab.RemoveList()), (QStringList{"E1", "E3"}));
}

TEST_F(MappingActionsTest, AddOfASecondSourceToATargetRowNeedsAMultiMappablePair) {
    f.Fill(TabKind::Block, {{"U1", "Reactor"}, {"M1", "Mixer"}}, {{"E1", "Vessel"}});
    f.Allow("Reactor", "Vessel", true);
    f.Allow("Mixer", "Vessel", false);
    TabModel& tab = f.Tab(TabKind::Block);
    f.Select(tab.SourceList(), {"U1"});
    f.Select(tab.TargetList(), {"E1"});
    MapSelected(tab);
    ASSERT_EQ(KeyColumn(tab, 1), 1);
    f.Select(tab.SourceList(), {"M1"});
    // Mixer may be mapped onto Vessel, but not as one of several sources. The row is keyed by E1
    // and already holds U1, so a second source needs the multi flag of its own pair.
    f.ExpectError("Cannot map M1<Mixer> to E1<Vessel>");
    AddToRow(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"U1", "E1"}));
    EXPECT_EQ(f.Texts(tab.SourceList()), QStringList{"M1"});
}

// The two names differ only in letter case, and mapping keys are compared without it. Only the
// side tells them apart.
TEST_F(MappingActionsTest, ASourceAndATargetOfOneNameKeepTheirSides) {
    f.Fill(TabKind::Block, {{"FEED", "Reactor"}, {"U2", "Reactor"}}, {{"Feed", "Vessel"}});
    f.Allow("Reactor", "Vessel", true);
    TabModel& tab = f.Tab(TabKind::Block);
    f.Select(tab.SourceList(), {"FEED"});
    f.Select(tab.TargetList(), {"Feed"});
    MapSelected(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"FEED", "Feed"}));
    EXPECT_EQ(KeyColumn(tab, 1), 1);
    EXPECT_EQ(f.Texts(tab.RemoveList()), QStringList{"FEED"});
    UnMapRow(tab);
    // Each name returns to the list of its own side and in its own spelling.
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"FEED", "U2"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), QStringList{"Feed"});
}

TEST_F(MappingActionsTest, ActionsWithoutAMappingSetOrARowDoNothing) {
    TabModel& tab = Equipment();
    f.Select(tab.SourceList(), {"U1"});
    f.Select(tab.TargetList(), {"E1"});
    // One entry is selected on each side, which is enough for Map, but none of these three actions
    // has a row to work on. They return without a message and without marking the model as
    // modified.
    UnMapRow(tab);
    AddToRow(tab);
    RemoveFromRow(tab);
    EXPECT_TRUE(tab.Table().IsBlankRow(1));
    EXPECT_EQ(tab.SourceList().ListCount(), 5);
    EXPECT_FALSE(f.mapper.MappingsModified);
}

TEST_F(MappingActionsTest, ButtonRules) {
    TabModel& tab = Equipment();
    struct Case {
        std::initializer_list<QString> sources, targets;
        TabButtons expected;
    };
    // No row is mapped: only Map and Auto Map can be on.
    const Case cases[] = {
        {{}, {}, {false, false, true, false, false}},
        {{"U1"}, {}, {false, false, true, false, false}},
        {{"U1"}, {"E1"}, {true, false, true, false, false}},
        {{"U1"}, {"E1", "E2"}, {true, false, true, false, false}},
        {{"U1", "U2"}, {"E1"}, {false, false, true, false, false}},
        {{"U1", "U2"}, {"E1", "E2"}, {false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        // Each selection replaces the one before, and an empty list clears it, so the cases can
        // share one tab.
        f.Select(tab.SourceList(), c.sources);
        f.Select(tab.TargetList(), c.targets);
        EXPECT_EQ(tab.Buttons(), c.expected) << c.sources.size() << " " << c.targets.size();
    }
}

TEST_F(MappingActionsTest, AddPairGrowsTheRowOfItsKeyWithoutTheLimit) {
    TabModel& tab = Equipment();
    const QString longItem(100, 'x');
    // AddPair returns the number of the row. The second call for U1 returns 1 again, as the key
    // already has a row.
    EXPECT_EQ(AddPair(tab, "U1", longItem, 0), 1);
    EXPECT_EQ(AddPair(tab, "U2", "E2", 0), 2);
    EXPECT_EQ(AddPair(tab, "U1", longItem, 0), 1);
    // The cell holds 100 + 2 + 100 = 202 characters: AddPair appends without shortening.
    EXPECT_EQ(tab.Table().Cell(1, 1), longItem + "; " + longItem);
    // A target key of the same text is another row.
    EXPECT_EQ(AddPair(tab, "U1", "S9", 1), 3);
    // Writing the cell anew applies the limit, and the text becomes the last item, the marker and
    // the first item.
    RefreshListCell(tab, 1, "U1", 1);
    EXPECT_EQ(tab.Table().Cell(1, 1), longItem + "... ..." + longItem);
}
