/*
 * Drives the flowsheet window that the mapper opens, and checks that drawings and mapping tabs
 * stay in step in both directions. The fixture puts two diagrams into a fake workspace and fills
 * the tabs with objects whose OIDs match those drawn, since the OID is what ties a drawing to its
 * tab entry. Tests open the window through the menu action, then map, unmap, click or switch tabs
 * and look at the marks, selections and notes that result. One drawn object has no tab entry,
 * which covers the case outside the mapper.
 */
#include "MappingFixture.h"
#include "diagram/FlowsheetPanel.h"
#include "diagram/FlowsheetView.h"
#include "mapping/MapperFlowsheet.h"
#include "mapping/frmMapper.h"
#include "mapping/frmMapperFlowsheet.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using flowsheet::MapMark;

namespace {

// The simulation case the fake workspace holds the diagrams of.
constexpr qint32 kSimCase = 7;

// Symbols sit on the line Y = 0 with the label slightly off it, so a test places them by X alone.
// The spacing of 0.2 used in the main sheet keeps them apart for clicking.
DiagramSymbolRecord Symbol(qint32 oid, const QString& name, double x) {
    DiagramSymbolRecord s;
    s.ObjectOID = oid;
    s.ObjectName = name;
    s.Symbol = QStringLiteral("DRUM2");
    s.X = x;
    s.Y = 0;
    s.LabelX = x;
    s.LabelY = -0.04;
    return s;
}

// The connector is a straight, level line of two points with its label centred on it: from 0.2 to
// 0.4 the label is at 0.3. Only the object at its end is recorded, here as the OID it runs to.
DiagramConnectorRecord Line(qint32 oid, const QString& name, double x0, double x1, qint32 to) {
    DiagramConnectorRecord c;
    c.ObjectOID = oid;
    c.ObjectName = name;
    c.Points = {DiagramPoint{x0, 0.1}, DiagramPoint{x1, 0.1}};
    c.LabelX = (x0 + x1) / 2;
    c.LabelY = 0.12;
    c.ToOID = to;
    return c;
}

// OIDs are handed out in list order from firstOid, so the order of the names matters: blocks
// starting at 300 make E-101 300, T-100 301 and V-100 302, the numbers the diagrams use.
std::unique_ptr<DbObjectSet> Objects(std::initializer_list<std::pair<QString, QString>> objects,
                                     qint32 firstOid) {
    auto set = std::make_unique<DbObjectSet>();
    for (const auto& [name, cls] : objects) {
        auto object = std::make_shared<CDbObject>();
        object->setDisplayName(name);
        object->setClass(cls);
        object->setClassDisplayName(cls);
        object->setOID(firstOid++);
        set->Add(object, name);
    }
    return set;
}

// Each test gets a loaded and visible mapper on its own fake workspace. The flowsheet window is
// not open yet; a test calls Open when it wants one.
class MapperFlowsheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiagramRecord main;
        main.OID = 50;
        main.Name = QStringLiteral("Run 5 -12:00");
        main.RunDescription = QStringLiteral("Run 5");
        // X-9 with OID 999 is drawn but is not given to any tab in Fill, so it is the object the
        // mapper does not know.
        main.Symbols = {Symbol(300, "E-101", 0), Symbol(301, "T-100", 0.2),
                        Symbol(302, "V-100", 0.4), Symbol(999, "X-9", 0.6)};
        main.Connectors = {Line(100, "FEED", -0.1, 0.0, 300), Line(101, "GAS1", 0.2, 0.4, 302)};
        DiagramRecord h1;
        h1.OID = 51;
        h1.Name = QStringLiteral("Run 5.H1 -12:01");
        h1.RunDescription = QStringLiteral("Run 5");
        h1.Symbols = {Symbol(301, "T-100", 0)};
        // The main sheet goes in last, because one test removes the last diagram to see the window
        // read afresh.
        world->caseDiagrams[kSimCase] = {h1, main};

        MapperStartup startup;
        startup.Caption = QStringLiteral("Tarnwell Simulation Importer");
        startup.SimCaseName = QStringLiteral("Base");
        startup.IsWorkspaceOpen = [] { return true; };
        startup.LoadDatabaseObjects = [](frmMapper& window) { Fill(window.Model()); };
        // The callback reads through data and connection each time it is called, so both must stay
        // alive as long as the mapper does.
        startup.ReadDiagrams = [this] { return data->GetDiagrams(*connection, kSimCase); };
        startup.EndProgram = [] {};
        mapper = std::make_unique<frmMapper>(std::move(startup), &reporter);
        mapper->Load();
        mapper->show();
    }
    void TearDown() override {
        // The mapper is destroyed before the reporter is questioned, so anything it reports while
        // closing is included, and its pointer to the reporter is gone before the fixture's
        // members are.
        mapper.reset();
        reporter.VerifyAllShown();
    }

    // Also serves as the reload: RefreshCommand reaches it through the startup callback, and it
    // builds new sets that know nothing of earlier mappings.
    static void Fill(MapperModel& model) {
        model.QuillonClasses = std::make_unique<QuillonClassSet>();
        // Adds one rule saying which target class a source class may be mapped to. Without a
        // matching rule a pair of selected objects could not be joined.
        auto allow = [&](const QString& source, const QString& target) {
            auto entry = std::make_shared<CQuillonClass>(source, false, source);
            entry->AddMappableClass(target, false, target);
            model.QuillonClasses->Add(entry, source);
        };
        allow("Sim Stream", "Process Stream");
        allow("Sim Drum", "Vessel");
        auto fill = [](TabModel& tab, std::unique_ptr<DbObjectSet> sources,
                       std::unique_ptr<DbObjectSet> targets) {
            // The names are collected first because the sets are moved into the tab below, after
            // which these pointers are empty.
            std::vector<QString> s, t;
            sources->ForEach([&](const DbObjectPtr& o) { s.push_back(o->DisplayName()); });
            targets->ForEach([&](const DbObjectPtr& o) { t.push_back(o->DisplayName()); });
            tab.SetSources(std::move(sources));
            tab.SetTargets(std::move(targets));
            tab.SourceList().SetEntries(s);
            tab.TargetList().SetEntries(t);
        };
        fill(model.Tab(TabKind::Stream),
             Objects({{"FEED", "Sim Stream"}, {"GAS1", "Sim Stream"}}, 100),
             Objects({{"FEED", "Process Stream"}, {"GAS1", "Process Stream"}}, 200));
        fill(model.Tab(TabKind::Block),
             Objects({{"E-101", "Sim Drum"}, {"T-100", "Sim Drum"}, {"V-100", "Sim Drum"}}, 300),
             Objects({{"V-100", "Vessel"}, {"V-101", "Vessel"}}, 400));
        model.ResultsCommandsEnabled = true;
    }

    // Opens the window the way a user does and brings it into a state fit for clicking: exposed on
    // screen, on the main sheet and scaled so that the drawings lie within the view. The checks
    // are EXPECT and not ASSERT because the fatal kind can only be used in functions returning
    // void.
    frmMapperFlowsheet& Open() {
        QAction* view = mapper->findChild<QAction*>("mnuViewFlowsheet");
        EXPECT_TRUE(view);
        view->trigger();
        frmMapperFlowsheet* window = mapper->FlowsheetWindow();
        EXPECT_TRUE(window);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        window->Panel().ShowSheet("Main");
        window->Panel().View().FitToWindow();
        return *window;
    }

    // The type test comes first because only symbols and connectors are asked for their object.
    // The result is null when the object is not on the sheet being shown.
    QGraphicsItem* Drawing(frmMapperFlowsheet& window, qint32 oid) {
        for (QGraphicsItem* item : window.Panel().Scene().items())
            if ((item->type() == flowsheet::SymbolItem::Type ||
                 item->type() == flowsheet::ConnectorItem::Type) &&
                flowsheet::ObjectOf(*item) == oid)
                return item;
        return nullptr;
    }
    MapMark MarkDrawn(frmMapperFlowsheet& window, qint32 oid) {
        QGraphicsItem* item = Drawing(window, oid);
        // An object that is not drawn yields None, so a test expecting one of the other marks
        // fails on the comparison instead of crashing on a null item.
        if (!item) return MapMark::None;
        if (item->type() == flowsheet::SymbolItem::Type)
            return static_cast<flowsheet::SymbolItem*>(item)->Mark();
        return static_cast<flowsheet::ConnectorItem*>(item)->Mark();
    }
    void ClickOn(frmMapperFlowsheet& window, qint32 oid) {
        QGraphicsItem* item = Drawing(window, oid);
        ASSERT_TRUE(item) << oid;
        flowsheet::FlowsheetView& view = window.Panel().View();
        QPointF at = item->sceneBoundingRect().center();
        if (item->type() == flowsheet::ConnectorItem::Type) {
            // The point lies three tenths of the way along the line and not in its middle, where
            // the label is centred. For a line from 0.2 to 0.4 that is 0.2 * 0.7 + 0.4 * 0.3 =
            // 0.26.
            const QPolygonF& line = static_cast<flowsheet::ConnectorItem*>(item)->Line();
            at = line[0] * 0.7 + line[1] * 0.3;
        }
        // The click goes to the viewport, which is the widget that receives mouse events in a
        // graphics view, and the position is converted from scene to viewport pixels for it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.mapFromScene(at));
    }
    // Selects on both lists and then runs the mapping action directly, so it works for a tab that
    // is not the current one.
    void Map(TabKind kind, std::initializer_list<QString> sources,
             std::initializer_list<QString> targets) {
        TabModel& tab = mapper->Tab(kind);
        MappingFixture::Select(tab.SourceList(), sources);
        MappingFixture::Select(tab.TargetList(), targets);
        MappingActions::MapSelected(tab);
    }

    // Members are destroyed in reverse order, so the fake world outlives the service, the
    // connection and the mapper that were built on it.
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    std::unique_ptr<DataService> data = FakeDataService(world.World());
    std::unique_ptr<WorkspaceConnection> connection = FakeOpenConnection(world.World());
    StrictReporter reporter;
    std::unique_ptr<frmMapper> mapper;
};

TEST_F(MapperFlowsheetTest, ViewFlowsheetOpensTheCaseSheetsInAWindowThatDoesNotBlock) {
    EXPECT_EQ(mapper->FlowsheetWindow(), nullptr);
    frmMapperFlowsheet& window = Open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isModal());
    // The mapper is the parent, which ties the window's lifetime to it, yet it must be a separate
    // top-level window and not be embedded in the mapper.
    EXPECT_TRUE(window.isWindow());
    EXPECT_EQ(window.parent(), mapper.get());
    EXPECT_EQ(window.windowTitle(), "Flowsheet - Base");
    EXPECT_EQ(world->diagramReads, (std::vector<qint32>{kSimCase}));
    auto* sheets = window.findChild<QComboBox*>("cmbSheet");
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->count(), 2);
    // Sheet names come out shortened: the diagram Run 5.H1 of the run Run 5 is listed as H1, and
    // the one without a suffix as Main.
    EXPECT_EQ(sheets->itemText(0), "H1");
    EXPECT_EQ(sheets->itemText(1), "Main");
    EXPECT_TRUE(Drawing(window, 999));
    EXPECT_TRUE(window.NoteText().isEmpty());

    // Asked again: the same window, read afresh.
    world->caseDiagrams[kSimCase].pop_back();
    mapper->findChild<QAction*>("mnuViewFlowsheet")->trigger();
    EXPECT_EQ(mapper->FlowsheetWindow(), &window);
    EXPECT_EQ(world->diagramReads.size(), 2u);
    // The main diagram was removed from the workspace, so only H1 is left. The same combo box is
    // refilled, which is why the pointer taken earlier can still be used.
    EXPECT_EQ(sheets->count(), 1);
}

TEST_F(MapperFlowsheetTest, AFailedReadIsReportedAndACaseWithoutDiagramsSaysSo) {
    // The failure is set up before Open because the diagrams are read when the action is
    // triggered. The reporter must also be told in advance which message to expect.
    world->diagramsFailure = QStringLiteral("the diagram table is locked");
    reporter.ExpectFailure("the diagram table is locked");
    frmMapperFlowsheet& window = Open();
    EXPECT_EQ(window.findChild<QComboBox*>("cmbSheet")->count(), 0);
    // The window still opens after the failed read, and its note speaks of the case as one without
    // diagrams.
    EXPECT_EQ(window.NoteText(), "The simulation case Base holds no diagrams");
}

TEST_F(MapperFlowsheetTest, MappedAndUnmappedObjectsAreDrawnApartAndFollowMapAndUnMap) {
    frmMapperFlowsheet& window = Open();
    EXPECT_EQ(MarkDrawn(window, 302), MapMark::Unmapped);
    EXPECT_EQ(MarkDrawn(window, 101), MapMark::Unmapped);
    EXPECT_EQ(MarkDrawn(window, 999), MapMark::Outside);
    // The totals cover what the tabs hold, so the drawn but unknown X-9 does not count among the
    // three unit operations.
    EXPECT_EQ(window.CountsText(), "Unit Ops: 0 of 3 mapped   Simulation Streams: 0 of 2 mapped");

    Map(TabKind::Block, {"V-100"}, {"V-100"});
    EXPECT_EQ(MarkDrawn(window, 302), MapMark::Mapped);
    EXPECT_EQ(MarkDrawn(window, 300), MapMark::Unmapped);
    Map(TabKind::Stream, {"GAS1"}, {"GAS1"});
    EXPECT_EQ(MarkDrawn(window, 101), MapMark::Mapped);
    EXPECT_EQ(MarkDrawn(window, 100), MapMark::Unmapped);
    EXPECT_EQ(window.CountsText(), "Unit Ops: 1 of 3 mapped   Simulation Streams: 1 of 2 mapped");
    // The same marks on a sheet shown later.
    window.Panel().ShowSheet("H1");
    EXPECT_EQ(MarkDrawn(window, 301), MapMark::Unmapped);
    window.Panel().ShowSheet("Main");
    EXPECT_EQ(MarkDrawn(window, 302), MapMark::Mapped);

    TabModel& blocks = mapper->Tab(TabKind::Block);
    // V-100 is the only mapped block, so it is in row 1. The row has to be selected first, since
    // the unmap action works on the selected row.
    MappingActions::SelectGridRow(blocks, 1);
    MappingActions::UnMapRow(blocks);
    EXPECT_EQ(MarkDrawn(window, 302), MapMark::Unmapped);
    // A reload starts from the workspace again.
    Map(TabKind::Block, {"T-100"}, {"V-101"});
    EXPECT_EQ(MarkDrawn(window, 301), MapMark::Mapped);
    mapper->RefreshCommand();
    // The refresh ran Fill again and dropped the mapping of T-100. The drawing must follow a
    // reload as well as single changes.
    EXPECT_EQ(MarkDrawn(window, 301), MapMark::Unmapped);
}

TEST_F(MapperFlowsheetTest, AClickOnADrawingSelectsItsObjectOnTheCurrentTab) {
    frmMapperFlowsheet& window = Open();
    // Index 1 is the Equipment tab. A click on a drawing is looked up on the current tab only, so
    // the tab has to be chosen before clicking.
    mapper->TabControl().setCurrentIndex(1);
    TabModel& blocks = mapper->Tab(TabKind::Block);
    ClickOn(window, 302);
    EXPECT_EQ(MappingFixture::Texts(blocks.SourceList()).value(blocks.SourceList().CurrentRow()),
              "V-100");
    // The selected row is compared with the row the text is found in, so the test does not depend
    // on how the list is ordered.
    EXPECT_EQ(blocks.SourceList().SelectedRows(),
              std::vector<int>{blocks.SourceList().FindText("V-100")});
    EXPECT_EQ(window.Panel().SelectedObjects(), std::vector<qint32>{302});

    // A mapped object is found in its row of the table.
    Map(TabKind::Block, {"E-101"}, {"V-101"});
    Map(TabKind::Block, {"V-100"}, {"V-100"});
    ClickOn(window, 302);
    // E-101 was mapped first and took row 1, so V-100 is in row 2. Its source has left the list,
    // so nothing may be selected there, and the removable list shows the target of that row
    // instead.
    EXPECT_EQ(blocks.SelectedRow(), 2);
    EXPECT_EQ(blocks.SourceList().SelCount(), 0);
    EXPECT_EQ(MappingFixture::Texts(blocks.RemoveList()), QStringList{"V-100"});
    EXPECT_EQ(window.Panel().SelectedObjects(), std::vector<qint32>{302});

    // A stream on the Equipment tab, an object on no tab: a note, no change.
    ClickOn(window, 100);
    EXPECT_EQ(window.NoteText(), "FEED is on the Streams tab");
    EXPECT_EQ(blocks.SelectedRow(), 2);
    ClickOn(window, 999);
    EXPECT_EQ(window.NoteText(), "The object drawn is not on the mapper's tabs");

    mapper->TabControl().setCurrentIndex(0);
    ClickOn(window, 100);
    TabModel& streams = mapper->Tab(TabKind::Stream);
    EXPECT_EQ(streams.SourceList().SelectedRows(),
              std::vector<int>{streams.SourceList().FindText("FEED")});
    // A click that succeeds must also clear the note left by the click before it.
    EXPECT_TRUE(window.NoteText().isEmpty());
}

TEST_F(MapperFlowsheetTest, SelectingOnTheTabSelectsTheDrawings) {
    frmMapperFlowsheet& window = Open();
    mapper->TabControl().setCurrentIndex(1);
    TabModel& blocks = mapper->Tab(TabKind::Block);
    MappingFixture::Select(blocks.SourceList(), {"E-101", "V-100"});
    // Selecting two entries in the list selects two drawings, E-101 as 300 and V-100 as 302.
    EXPECT_EQ(window.Panel().SelectedObjects(), (std::vector<qint32>{300, 302}));

    Map(TabKind::Block, {"T-100"}, {"V-101"});
    MappingFixture::Select(blocks.SourceList(), {});
    MappingActions::SelectGridRow(blocks, 2);
    MappingActions::SelectGridRow(blocks, 1);
    // The list selection was cleared, so the drawing selected now comes from the table: row 1
    // holds T-100, whose OID is 301.
    EXPECT_EQ(window.Panel().SelectedObjects(), std::vector<qint32>{301});

    // Another tab's selection is not this one's.
    TabModel& streams = mapper->Tab(TabKind::Stream);
    MappingFixture::Select(streams.SourceList(), {"GAS1"});
    EXPECT_EQ(window.Panel().SelectedObjects(), std::vector<qint32>{301});
    mapper->TabControl().setCurrentIndex(0);
    // GAS1 was selected while its tab was hidden and had no effect then. Changing to that tab must
    // bring its selection to the drawings without another click.
    EXPECT_EQ(window.Panel().SelectedObjects(), std::vector<qint32>{101});
}

}  // namespace
