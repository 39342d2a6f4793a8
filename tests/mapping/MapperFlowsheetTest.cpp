// What the flowsheet view reads of the tabs and does to them, without a window.
#include "MappingFixture.h"
#include "app/RunSession.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "mapping/MapperFlowsheet.h"
#include "support/FakeWorkspace.h"

#include <gtest/gtest.h>

namespace {

class MapperFlowsheetLogicTest : public ::testing::Test, public MappingFixture {
protected:
    void SetUp() override {
        // Columns may share one tower: such a row is keyed by its target.
        Allow("Col", "Tower", true);
        Allow("Drum", "Vessel");
        Fill(TabKind::Block, {{"C-1", "Col"}, {"C-2", "Col"}, {"C-3", "Col"}, {"V-1", "Drum"}},
             {{"T-1", "Tower"}, {"V-1", "Vessel"}});
    }
    qint32 Oid(const QString& name) { return Tab(TabKind::Block).SourceObject(name)->OID(); }
};

TEST_F(MapperFlowsheetLogicTest, RowsKeyedEitherWayNameTheirSources) {
    TabModel& tab = Tab(TabKind::Block);
    Select(tab.SourceList(), {"C-1", "C-2"});
    Select(tab.TargetList(), {"T-1"});
    MappingActions::MapSelected(tab);
    Select(tab.SourceList(), {"V-1"});
    Select(tab.TargetList(), {"V-1"});
    MappingActions::MapSelected(tab);
    ASSERT_EQ(tab.Table().Rows(), 2);
    ASSERT_EQ(tab.Table().RowKeyColumn(1), 1);
    // In the order Map recorded them (it walks the selection from the bottom).
    EXPECT_EQ(RowSources(tab, 1), (QStringList{"C-2", "C-1"}));
    EXPECT_EQ(RowSources(tab, 2), QStringList{"V-1"});
    EXPECT_TRUE(RowSources(tab, 3).isEmpty());
    EXPECT_EQ(RowSourceOids(tab, 1), (std::vector<qint32>{Oid("C-2"), Oid("C-1")}));

    const QHash<qint32, bool> mapped = SourceMapping(tab);
    EXPECT_EQ(mapped.size(), 4);
    EXPECT_TRUE(mapped.value(Oid("C-2")));
    EXPECT_TRUE(mapped.value(Oid("V-1")));
    EXPECT_FALSE(mapped.value(Oid("C-3"), true));

    // A click on a mapped source selects its row and shows the row's items.
    MappingActions::SelectGridRow(tab, 2);
    EXPECT_TRUE(SelectSourceOnTab(tab, Oid("C-2")));
    EXPECT_EQ(tab.SelectedRow(), 1);
    EXPECT_EQ(Texts(tab.RemoveList()), (QStringList{"C-1", "C-2"}));
    // An unmapped one its list entry; an OID of no source nothing.
    EXPECT_TRUE(SelectSourceOnTab(tab, Oid("C-3")));
    EXPECT_EQ(SelectedSourceOids(tab), std::vector<qint32>{Oid("C-3")});
    EXPECT_FALSE(SelectSourceOnTab(tab, 424242));
    EXPECT_EQ(SelectedSourceOids(tab), std::vector<qint32>{Oid("C-3")});
    EXPECT_EQ(TabDrawingObject(mapper, Oid("V-1")), &tab);
    EXPECT_EQ(TabDrawingObject(mapper, 424242), nullptr);
}

TEST(ReadSimCaseDiagrams, ReadsTheActiveCaseThroughTheDataService) {
    ScopedFakeWorkspace world;
    StrictReporter reporter;
    RunSession session{&reporter};
    EXPECT_THROW(ReadSimCaseDiagrams(session), Failure);
    DbConnection::ConnectWorkspace(session, QStringLiteral("plant.qws"));
    DiagramRecord diagram;
    diagram.OID = 60;
    world->caseDiagrams[12] = {diagram};
    // No case chosen: no diagrams, and nothing asked.
    EXPECT_TRUE(ReadSimCaseDiagrams(session).IsEmpty());
    EXPECT_TRUE(world->diagramReads.empty());
    session.SetChosenCases(QStringLiteral("Base"), 11, QStringLiteral("Design"), 7);
    EXPECT_TRUE(ReadSimCaseDiagrams(session).IsEmpty());
    auto active = std::make_shared<CSimCase>();
    active->setOID(12);
    session.setActiveSimCase(active);
    const auto diagrams = ReadSimCaseDiagrams(session);
    ASSERT_EQ(diagrams.Count(), 1);
    EXPECT_EQ(diagrams.Item(1).OID, 60);
    EXPECT_EQ(world->diagramReads, (std::vector<qint32>{11, 12}));
}

}  // namespace
