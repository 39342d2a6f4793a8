/*
 * Exercises the mapper window from the outside: start-up, menus, lists, grids, layout, options,
 * refresh and exit. Its surroundings are handed in as callbacks in a startup record, so the
 * fixture can supply demo objects, raise a load failure and count loads, disconnects and program
 * ends. Tests click real widgets found by object name and then read the tab models behind them,
 * where table rows count from 1 while the grid's Qt model counts from 0. Message boxes and dialogs
 * are answered by scripts queued before the action that opens them.
 */
#include "MappingFixture.h"
#include "app/SimulatorRegistry.h"
#include "external/Failure.h"
#include "mapping/MappingModel.h"
#include "mapping/frmMapper.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "transfer/MappingDataLoad.h"
#include "ui/MapGrid.h"
#include "ui/StatusPanels.h"
#include "ui/Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

// The class decides which mapping rules apply, while the display text is what the tool tip shows.
// They differ for blocks such as V-100, whose class is Sim Flash Drum and whose display text is
// Flash Drum.
struct Obj {
    QString name, cls, display;
};

// OIDs run upwards from firstOid in list order, so inserting a name in the middle shifts those
// behind it and the tests that look objects up by number.
std::unique_ptr<DbObjectSet> Objects(std::initializer_list<Obj> objects, qint32 firstOid) {
    auto set = std::make_unique<DbObjectSet>();
    for (const Obj& o : objects) {
        auto object = std::make_shared<CDbObject>();
        object->setDisplayName(o.name);
        object->setClass(o.cls);
        object->setClassDisplayName(o.display);
        object->setOID(firstOid++);
        set->Add(object, o.name);
    }
    return set;
}

class MapperWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        // There is no window when a test only calculates layouts and does not call Start, hence
        // the check. Closing before destruction lets the window go through its normal closing
        // while the counters and the fake world still exist.
        if (mapper) mapper->close();
        mapper.reset();
    }

    // Builds and loads a window but does not show it; tests that use the mouse call show
    // themselves. Calling it again replaces the previous window, so an earlier reference must not
    // be used afterwards.
    frmMapper& Start(bool workspaceOpen = false) {
        MapperStartup startup;
        startup.Caption = QStringLiteral("Tarnwell Simulation Importer");
        startup.SimCaseName = QStringLiteral("Base");
        startup.ImportCaseName = QStringLiteral("Design");
        startup.WorkspaceName = QStringLiteral("Server: demo-plant ");
        // The flag is captured by value because the callback lives on in the window after this
        // function has returned.
        startup.IsWorkspaceOpen = [workspaceOpen] { return workspaceOpen; };
        startup.OpenSimulatorsKey = [] { return OpenSimulatorsKey(); };
        startup.LoadDatabaseObjects = [this](frmMapper& window) {
            // The attempt is counted before a failure can be thrown, so loads includes the reloads
            // that went wrong.
            ++loads;
            if (loadFailure) throw Failure(*loadFailure);
            Fill(window);
        };
        startup.DisconnectWorkspace = [this] { ++disconnects; };
        startup.EndProgram = [this] { ++ends; };
        mapper = std::make_unique<frmMapper>(std::move(startup));
        mapper->Load();
        return *mapper;
    }

    // The demo plant's names, with class rules as its seed has them.
    void Fill(frmMapper& window) {
        MapperModel& model = window.Model();
        model.QuillonClasses = std::make_unique<QuillonClassSet>();
        // The multi flag marks a pair of classes that allows several partners. Only Sim Column to
        // Column has it here, which a later test sees in the key column of the mapped row.
        auto allow = [&](const QString& source, const QString& target, bool multi) {
            auto entry = std::make_shared<CQuillonClass>(source, multi, source);
            entry->AddMappableClass(target, multi, target);
            model.QuillonClasses->Add(entry, source);
        };
        allow("Simulation Stream", "Process Stream", false);
        allow("Sim Flash Drum", "Vessel", false);
        allow("Sim Column", "Column", true);
        // On the port tab the process streams are the sources, although the same class is the
        // target on the stream tab.
        allow("Process Stream", "Material Port", false);
        auto fill = [](TabModel& tab, std::unique_ptr<DbObjectSet> sources,
                       std::unique_ptr<DbObjectSet> targets) {
            // The names are read out before the sets are moved into the tab, since the pointers
            // are empty after the move.
            std::vector<QString> s, t;
            sources->ForEach([&](const DbObjectPtr& o) { s.push_back(o->DisplayName()); });
            targets->ForEach([&](const DbObjectPtr& o) { t.push_back(o->DisplayName()); });
            tab.SetSources(std::move(sources));
            tab.SetTargets(std::move(targets));
            tab.SourceList().SetEntries(s);
            tab.TargetList().SetEntries(t);
        };
        const QString ss = "Simulation Stream", ps = "Process Stream";
        fill(model.Tab(TabKind::Stream),
             Objects({{"BTMS", ss, ss},
                      {"COND1", ss, ss},
                      {"CW1", ss, ss},
                      {"FEED", ss, ss},
                      {"GAS1", ss, ss},
                      {"GAS2", ss, ss},
                      {"OIL1", ss, ss},
                      {"OIL2", ss, ss},
                      {"PROD", ss, ss},
                      {"STEAM", ss, ss},
                      {"WATER1", ss, ss}},
                     100),
             Objects({{"BTMS", ps, ps},
                      {"FEED", ps, ps},
                      {"GAS1", ps, ps},
                      {"GAS4", ps, ps},
                      {"OIL1", ps, ps},
                      {"OIL2", ps, ps},
                      {"PROD", ps, ps},
                      {"Steam Supply", ps, ps}},
                     200));
        // X-100 has the class Sim Centrifuge, for which no rule was added, so it has no permitted
        // target. Counting from 300, V-100 is 302.
        fill(model.Tab(TabKind::Block),
             Objects({{"E-101", "Sim Flash Drum", "Unit Operation"},
                      {"T-100", "Sim Column", "Column Model"},
                      {"V-100", "Sim Flash Drum", "Flash Drum"},
                      {"V-101", "Sim Flash Drum", "Flash Drum"},
                      {"X-100", "Sim Centrifuge", "Centrifuge"}},
                     300),
             Objects({{"HX-102", "Vessel", "Vessel"},
                      {"T-100", "Column", "Column"},
                      {"V-100", "Vessel", "Vessel"},
                      {"V-101", "Vessel", "Vessel"}},
                     400));
        // The sources start at 500 in this order, which makes FEED 501, the number looked up in
        // the test of the public members.
        fill(model.Tab(TabKind::Port),
             Objects({{"BTMS", ps, ps}, {"FEED", ps, ps}, {"GAS1", ps, ps}, {"OIL1", ps, ps}}, 500),
             Objects({{"T-100 BTMS", "Material Port", "Port"},
                      {"V-100 IN", "Material Port", "Port"},
                      {"V-100 VAP", "Material Port", "Port"}},
                     600));
        window.Model().ResultsCommandsEnabled = true;
    }

    // Finds a widget or action anywhere below the window by its object name, so renaming one in
    // the window means changing the tests as well. A failure prints the name that was looked for.
    template <typename T>
    T& Child(const QString& name) {
        T* child = mapper->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return *child;
    }
    QPushButton& Button(const char* name) { return Child<QPushButton>(QString::fromLatin1(name)); }
    QListView& List(const char* name) { return Child<QListView>(QString::fromLatin1(name)); }
    MapGrid& Grid(const char* name) { return Child<MapGrid>(QString::fromLatin1(name)); }

    // The centre of an entry in viewport coordinates. It is worked out anew for each click,
    // because mapping and unmapping shift the rows.
    static QPoint EntryPoint(QListView& view, int row) {
        return view.visualRect(view.model()->index(row, 0)).center();
    }
    void Click(QListView& view, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, EntryPoint(view, row));
    }
    // Looks for the exact text and gives -1 when it is absent, which tests use to show that a name
    // has left a list.
    static int RowOf(QListView& view, const QString& text) {
        for (int r = 0; r < view.model()->rowCount(); ++r)
            if (view.model()->index(r, 0).data().toString() == text) return r;
        return -1;
    }

    // The window is declared after the fake world and the modal script, so it is destroyed before
    // them if it still exists.
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    std::unique_ptr<frmMapper> mapper;
    std::optional<QString> loadFailure;
    int loads = 0, disconnects = 0, ends = 0;
};

}  // namespace

TEST_F(MapperWindowTest, StartUpShowsTheCasesTabsAndMenus) {
    Start(true);
    EXPECT_EQ(mapper->windowTitle(), "Tarnwell Simulation Importer");
    EXPECT_EQ(mapper->StatusBar().PanelText(2), "Base");
    EXPECT_EQ(mapper->StatusBar().PanelText(3), "Design");
    EXPECT_EQ(mapper->StatusBar().PanelText(4), "Design");
    // The trailing blank of the workspace name is kept as given and not trimmed.
    EXPECT_EQ(mapper->StatusBar().PanelText(5), "Server: demo-plant ");
    EXPECT_EQ(mapper->StatusBar().PanelToolTip(3), "From Case");
    EXPECT_EQ(mapper->StatusBar().PanelToolTip(4), "To Case");
    QTabWidget& tabs = mapper->TabControl();
    ASSERT_EQ(tabs.count(), 3);
    EXPECT_EQ(tabs.tabText(0), "Streams");
    EXPECT_EQ(tabs.tabText(1), "Equipment");
    EXPECT_EQ(tabs.tabText(2), "Material Ports");
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(Child<QLabel>("BlockLabel1").text(), "Unit Ops");
    EXPECT_EQ(Child<QLabel>("PortLabel2").text(), "Equipment Ports");
    EXPECT_EQ(Button("StreamAutoMapButton").text(), "Au&to Map>");
    // Automatic mapping needs no selection and is ready after loading, whereas Map stays off until
    // both a source and a target are chosen.
    EXPECT_TRUE(Button("StreamAutoMapButton").isEnabled());
    EXPECT_FALSE(Button("StreamMapButton").isEnabled());
    EXPECT_EQ(Child<QAction>("mnuFileRefresh").text(), "&Refres&h Workspace");
    EXPECT_EQ(Child<QAction>("mnuFileRefresh").shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_GT(mapper->ItemHeight(), 0);
    EXPECT_EQ(Grid("StreamMapGrid").model()->headerData(0, Qt::Horizontal).toString(), "Source");
    EXPECT_EQ(Grid("StreamMapGrid").model()->headerData(1, Qt::Horizontal).toString(), "Target");
}

TEST_F(MapperWindowTest, WithoutAWorkspaceNothingLoadsAndTransferIsOff) {
    Start(false);
    // The load callback is not called at all without an open workspace, as opposed to being called
    // and finding nothing.
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(Child<QAction>("mnuResultsTransfer").isEnabled());
    EXPECT_FALSE(Button("StreamAutoMapButton").isEnabled());
}

TEST_F(MapperWindowTest, TransferOptionsFromTheSetting) {
    struct Case {
        QString stored;
        qint16 flags;
        bool streams, unitOps, ports, deleteUnmapped, report;
    };
    // Empty text, 0 and text that is no number all fall back to 30. From there 12 lacks 18, which
    // switches off the streams and the deletion of unmapped objects, and 62 adds 32, which
    // switches on the report.
    const Case cases[] = {
        {"", 30, true, true, true, true, false},
        {"12", 12, false, true, true, false, false},
        {"0", 30, true, true, true, true, false},
        {"not a number", 30, true, true, true, true, false},
        {"62", 62, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The setting is stored before Start because the options are checked straight after
        // start-up. No workspace is needed for them.
        world->settings->Set(1, kSims, "EquipmentFlags", c.stored);
        Start();
        const TransferOptions& o = mapper->Options();
        EXPECT_EQ(o.OptionFlags, c.flags) << c.stored.toStdString();
        EXPECT_EQ(o.TransferStreams, c.streams);
        EXPECT_EQ(o.TransferUnitOps, c.unitOps);
        EXPECT_EQ(o.TransferPorts, c.ports);
        EXPECT_EQ(o.DeleteUnmapped, c.deleteUnmapped);
        EXPECT_EQ(o.ShowReport, c.report);
        mapper->close();
    }
}

TEST_F(MapperWindowTest, ClicksEnableMapAndMapMakesARow) {
    Start(true);
    // The window has to be shown so that the lists are laid out and their entries have real
    // positions to click.
    mapper->show();
    QListView& sources = List("StreamSourceList");
    QListView& targets = List("StreamTargetList");
    Click(sources, RowOf(sources, "FEED"));
    // A source alone is not enough; the button comes on only once a target that suits it is
    // selected too.
    EXPECT_FALSE(Button("StreamMapButton").isEnabled());
    Click(targets, RowOf(targets, "FEED"));
    EXPECT_TRUE(Button("StreamMapButton").isEnabled());
    QTest::mouseClick(&Button("StreamMapButton"), Qt::LeftButton);
    const MapTable& table = mapper->Tab(TabKind::Stream).Table();
    EXPECT_EQ(table.Cell(1, 0), "FEED");
    EXPECT_EQ(table.Cell(1, 1), "FEED");
    // The class pair allows one partner only, so the mapped source disappears from the list.
    EXPECT_EQ(RowOf(sources, "FEED"), -1);
    EXPECT_TRUE(Button("StreamUnMapButton").isEnabled());
    EXPECT_TRUE(mapper->MappingsModified());
    // A double-click on the grid unmaps the row.
    MapGrid& grid = Grid("StreamMapGrid");
    const QPoint cell = grid.visualRect(grid.model()->index(0, 0)).center();
    // The click selects the row and the double-click then unmaps it. Grid row 0 is table row 1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
    // With the only pair removed, the table still has a first row, which is blank. An empty table
    // is recognised by that and not by a row count of zero.
    EXPECT_TRUE(table.IsBlankRow(1));
    EXPECT_NE(RowOf(sources, "FEED"), -1);
}

TEST_F(MapperWindowTest, ADoubleClickWhileMapIsOffOnlyRecomputesTheButtons) {
    Start(true);
    mapper->show();
    QListView& sources = List("StreamSourceList");
    const int row = RowOf(sources, "GAS1");
    Click(sources, row);
    QTest::mouseDClick(sources.viewport(), Qt::LeftButton, {}, EntryPoint(sources, row));
    EXPECT_TRUE(mapper->Tab(TabKind::Stream).Table().IsBlankRow(1));
    // The entry must stay at its old position, so a double-click that cannot map has no side
    // effect on the list.
    EXPECT_EQ(RowOf(sources, "GAS1"), row);
    EXPECT_FALSE(Button("StreamMapButton").isEnabled());
    // With a target selected, a double-click on the source maps.
    QListView& targets = List("StreamTargetList");
    Click(targets, RowOf(targets, "GAS1"));
    QTest::mouseDClick(sources.viewport(), Qt::LeftButton, {}, EntryPoint(sources, row));
    EXPECT_EQ(mapper->Tab(TabKind::Stream).Table().Cell(1, 0), "GAS1");
}

TEST_F(MapperWindowTest, TheStreamsTabRefusesTwoSourcesWithAnErrorBox) {
    Start(true);
    mapper->show();
    QListView& sources = List("StreamSourceList");
    QListView& targets = List("StreamTargetList");
    Click(sources, RowOf(sources, "FEED"));
    // Ctrl adds GAS1 to the selection; a plain click would replace FEED.
    Click(sources, RowOf(sources, "GAS1"), Qt::ControlModifier);
    Click(targets, RowOf(targets, "FEED"));
    // The answer is queued first because the box is answered from this script while the action
    // runs.
    modal->messageAnswers.push_back(MsgAnswer::Ok);
    // Calls the action itself and not the button, so the rule is checked where the mapping is done
    // and does not rest on a button being disabled.
    MappingActions::MapSelected(mapper->Tab(TabKind::Stream));
    const auto shown = modal->Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Only one source piping-system can be mapped");
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(shown[0].icon, MsgIcon::Error);
    // The refusal leaves the table untouched, with no half-made row for the first of the two
    // sources.
    EXPECT_TRUE(mapper->Tab(TabKind::Stream).Table().IsBlankRow(1));
}

TEST_F(MapperWindowTest, KeyboardSelectAllAndGridRows) {
    Start(true);
    mapper->show();
    mapper->TabControl().setCurrentIndex(1);
    QListView& sources = List("BlockSourceList");
    QListView& targets = List("BlockTargetList");
    // Ctrl+A goes to the list as a key event, so the list is given the focus first.
    sources.setFocus();
    Click(sources, 0);
    QTest::keyClick(&sources, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(mapper->Tab(TabKind::Block).SourceList().SelCount(), 5);
    Click(targets, RowOf(targets, "T-100"));
    // Five sources of different classes onto one target: Map stays off.
    EXPECT_FALSE(Button("BlockMapButton").isEnabled());
    // A click without a modifier replaces the five selected entries by T-100 alone, whose class
    // Sim Column may be mapped to Column.
    Click(sources, RowOf(sources, "T-100"));
    EXPECT_TRUE(Button("BlockMapButton").isEnabled());
    QTest::mouseClick(&Button("BlockMapButton"), Qt::LeftButton);
    Click(sources, RowOf(sources, "V-100"));
    Click(targets, RowOf(targets, "V-100"));
    QTest::mouseClick(&Button("BlockMapButton"), Qt::LeftButton);
    TabModel& tab = mapper->Tab(TabKind::Block);
    ASSERT_EQ(tab.Table().Rows(), 2);
    EXPECT_EQ(KeyColumn(tab, 1), 1);  // the column: a multi-mappable pair
    MapGrid& grid = Grid("BlockMapGrid");
    grid.setFocus();
    // Selecting grid row 0 means table row 1. The Down key then leads to grid row 1, which the tab
    // reports as row 2.
    grid.selectRow(0);
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(tab.SelectedRow(), 2);
    QTest::mouseClick(&Button("BlockUnMapButton"), Qt::LeftButton);
    EXPECT_EQ(tab.Table().Rows(), 1);
    // The second row was selected when it was unmapped and no longer exists, so the selection has
    // to fall back to the row that is left.
    EXPECT_EQ(tab.SelectedRow(), 1);
    EXPECT_NE(RowOf(sources, "V-100"), -1);
}

TEST_F(MapperWindowTest, AGridClickShowsTheRowsItemsInTheRemovableList) {
    Start(true);
    mapper->show();
    TabModel& tab = mapper->Tab(TabKind::Stream);
    // The pairs are added directly to the table. The two for OIL1 share one row, so the table
    // holds FEED in row 1 and OIL1 with two targets in row 2.
    MappingActions::AddPair(tab, "FEED", "FEED", 0);
    MappingActions::AddPair(tab, "OIL1", "OIL1", 0);
    MappingActions::AddPair(tab, "OIL1", "OIL2", 0);
    MapGrid& grid = Grid("StreamMapGrid");
    // Clicks grid row 1 in the target column, which is table row 2. The column matters because it
    // decides whose items are offered for removal.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(1, 1)).center());
    EXPECT_EQ(tab.SelectedRow(), 2);
    EXPECT_EQ(tab.RemoveList().Entries(), (QStringList{"OIL1", "OIL2"}));
    QListView& removable = List("StreamRemoveList");
    Click(removable, 1);
    EXPECT_TRUE(Button("StreamRemoveButton").isEnabled());
    // Entry 1 is OIL2. Removing it shortens the cell to OIL1 and keeps the row, since one target
    // remains.
    QTest::mouseDClick(removable.viewport(), Qt::LeftButton, {}, EntryPoint(removable, 1));
    EXPECT_EQ(tab.Table().Cell(2, 1), "OIL1");
}

TEST_F(MapperWindowTest, ToolTipsOfListsAndGrid) {
    Start(true);
    mapper->show();
    QListView& sources = List("BlockSourceList");
    mapper->TabControl().setCurrentIndex(1);
    QTest::mouseMove(sources.viewport(), EntryPoint(sources, RowOf(sources, "V-100")));
    // Over an entry the tip joins the name and the class display text, so the class Sim Flash Drum
    // itself does not appear.
    EXPECT_EQ(sources.toolTip(), "V-100 - Flash Drum");
    // A point just above the bottom edge lies below the five entries, so the tip goes back to the
    // general one for the list.
    QTest::mouseMove(sources.viewport(), QPoint(5, sources.viewport()->height() - 3));
    EXPECT_EQ(sources.toolTip(), "List of Source Objects");
    mapper->TabControl().setCurrentIndex(0);
    QListView& streams = List("StreamSourceList");
    QTest::mouseMove(streams.viewport(), QPoint(5, streams.viewport()->height() - 3));
    EXPECT_EQ(streams.toolTip(), "List of Source Streams");
    QListView& removable = List("StreamRemoveList");
    QTest::mouseMove(removable.viewport(), QPoint(5, 5));
    EXPECT_EQ(removable.toolTip(), "List of Removable Streams");
    TabModel& tab = mapper->Tab(TabKind::Stream);
    QStringList many;
    // Twelve names of 16 or 17 characters make the cell too long to be written out in full, which
    // is what brings up the shortened form with its dots.
    for (int i = 0; i < 12; ++i) many << QStringLiteral("PROCESS-STREAM-%1").arg(i);
    for (const QString& t : many) MappingActions::AddPair(tab, "FEED", t, 0);
    // Rebuilds the text of the target cell for FEED in row 1 before the tip is compared with it.
    RefreshListCell(tab, 1, "FEED", 1);
    MapGrid& grid = Grid("StreamMapGrid");
    QTest::mouseMove(grid.viewport(), grid.visualRect(grid.model()->index(0, 1)).center());
    EXPECT_TRUE(grid.toolTip().contains("... ..."));
    EXPECT_EQ(grid.toolTip(), tab.Table().Cell(1, 1));
    QTest::mouseMove(grid.viewport(), QPoint(5, grid.viewport()->height() - 3));
    EXPECT_EQ(grid.toolTip(), "List of Mapped Streams");
    // The header counts as outside the rows, so the tip must change back from the long cell text
    // to the general one.
    QTest::mouseMove(grid.horizontalHeader(), QPoint(5, 5));
    EXPECT_EQ(grid.toolTip(), "List of Mapped Streams");
}

TEST_F(MapperWindowTest, RowHeightsFollowTheirWidestCell) {
    struct Case {
        double ratio;
        int lines;
    };
    // The first text is measured against a column of 1000, while the second, at 10, is far too
    // narrow to decide. 990 still fits on one line, exactly 1000 already takes two, and 1300 takes
    // three, which is also what 2000 gets.
    for (const Case c : {Case{0.5, 1}, Case{0.99, 1}, Case{1.0, 2}, Case{1.3, 3}, Case{2.0, 3}})
        EXPECT_EQ(MapGrid::RowLines(static_cast<int>(1000 * c.ratio), 10, 1000, 1000), c.lines)
            << c.ratio;
    Start(true);
    mapper->show();
    TabModel& tab = mapper->Tab(TabKind::Stream);
    MapGrid& grid = Grid("StreamMapGrid");
    MappingActions::AddPair(tab, "FEED", "FEED", 0);
    EXPECT_EQ(grid.RowLinesShown(1), 1);
    QString items;
    // Adds targets until their joined text is about 1.3 times as wide as the column, so the test
    // reaches three lines whatever font or column width is in use.
    for (int i = 0; tab.Table().TextWidth(1, 1) < grid.ColumnWidth(1) * 13 / 10; ++i) {
        MappingActions::AddPair(tab, "FEED", QStringLiteral("S%1").arg(i), 0);
    }
    const double ratio = static_cast<double>(tab.Table().TextWidth(1, 1)) / grid.ColumnWidth(1);
    // The source text is passed as 0 because FEED is short; the wide target cell alone sets the
    // height of the row.
    EXPECT_EQ(grid.RowLinesShown(1), MapGrid::RowLines(tab.Table().TextWidth(1, 1), 0,
                                                       grid.ColumnWidth(0), grid.ColumnWidth(1)))
        << ratio;
    EXPECT_GE(grid.RowLinesShown(1), 3);
    // A row is as high as its number of lines times the height of the header, so the header serves
    // as the unit for one line.
    EXPECT_EQ(grid.rowHeight(0), grid.RowLinesShown(1) * grid.HeaderHeight());
}

TEST_F(MapperWindowTest, ResizeSharesTheExtraWidthAmongTheFourColumns) {
    const MapperLayout start = DesignLayout();
    // The metrics are taken from the starting layout and describe its proportions. Later sizes are
    // worked out from the start and these metrics, not from the size before, so rounding does not
    // add up over repeated resizing.
    const MapperLayoutMetrics m = CaptureLayout(start);
    // The 800 extra units are split evenly, 200 for each of the four columns. A column moves right
    // by what the columns before it have gained: 200 for the targets, 400 for the removable list
    // and 600 for the grid.
    const MapperLayout wider = ResizedLayout(start, m, start.Width + 800, start.Height + 300);
    EXPECT_EQ(wider.Tab.SourceList.Width, start.Tab.SourceList.Width + 200);
    EXPECT_EQ(wider.Tab.TargetList.Width, start.Tab.TargetList.Width + 200);
    EXPECT_EQ(wider.Tab.RemoveList.Width, start.Tab.RemoveList.Width + 200);
    EXPECT_EQ(wider.Tab.Grid.Width, start.Tab.Grid.Width + 200);
    EXPECT_EQ(wider.Tab.TargetList.Left, start.Tab.TargetList.Left + 200);
    EXPECT_EQ(wider.Tab.Label2.Left, start.Tab.TargetList.Left + 200);
    EXPECT_EQ(wider.Tab.RemoveList.Left, start.Tab.RemoveList.Left + 400);
    EXPECT_EQ(wider.Tab.Grid.Left, start.Tab.Grid.Left + 600);
    EXPECT_EQ(wider.Tab.SourceList.Height, start.Tab.SourceList.Height + 300);
    // The last button follows the lower edge while the first keeps its distance from the top, so
    // only the former moves with the added height.
    EXPECT_EQ(wider.Tab.Buttons[4].Top, start.Tab.Buttons[4].Top + 300);
    EXPECT_EQ(wider.Tab.Buttons[0].Top, start.Tab.Buttons[0].Top);
    // The buttons are centred on the removable list: its left edge plus half its width, less half
    // the button width of 1125. That half is 562.5, so the way of rounding matters.
    for (const LayoutRect& b : wider.Tab.Buttons)
        EXPECT_EQ(b.Left, RoundHalfEven(wider.Tab.RemoveList.Left +
                                        wider.Tab.RemoveList.Width / 2.0 - 1125 / 2.0));
    EXPECT_EQ(wider.StatusBar.Top, start.StatusBar.Top + 300);
    EXPECT_EQ(wider.TabControl.Width, start.TabControl.Width + 800);
    // A size below the starting one is raised to it, in width and height separately, and gives the
    // same layout as the starting size itself.
    const MapperLayout smaller = ResizedLayout(start, m, 100, 100);
    EXPECT_EQ(smaller.Width, start.Width);
    EXPECT_EQ(smaller.Height, start.Height);
    EXPECT_TRUE(smaller.Tab == ResizedLayout(start, m, start.Width, start.Height).Tab);
    EXPECT_EQ(smaller.Tab.Grid, start.Tab.Grid);
    // Halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, unlike the usual
    // rounding away from zero.
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
}

TEST_F(MapperWindowTest, TheWindowSpringsBackAndLaysEveryTabOutAlike) {
    Start(true);
    mapper->show();
    const QSize startSize = mapper->size();
    mapper->resize(100, 100);
    // The window corrects its size while handling events, so the queue has to be worked off before
    // the size is read.
    QCoreApplication::processEvents();
    EXPECT_GE(mapper->width(), startSize.width());
    EXPECT_GE(mapper->height(), startSize.height());
    mapper->TabControl().setCurrentIndex(1);
    mapper->resize(startSize + QSize(60, 40));
    QCoreApplication::processEvents();
    // The expected layout is calculated from the size the window actually has, since a window
    // system may not grant exactly the size requested.
    const MapperLayout shown = mapper->CurrentLayout();
    const MapperLayout expected =
        ResizedLayout(DesignLayout(), mapper->LayoutMetrics(), shown.Width, shown.Height);
    // Layouts are in twips and widget geometry is in pixels. Both sides must go through the same
    // conversion, or rounding would make them differ.
    auto px = [](const LayoutRect& r) { return TwipsRect(r.Left, r.Top, r.Width, r.Height); };
    EXPECT_EQ(List("BlockSourceList").geometry(), px(expected.Tab.SourceList));
    EXPECT_EQ(Grid("BlockMapGrid").geometry(), px(expected.Tab.Grid));
    EXPECT_EQ(Button("BlockRemoveButton").geometry(), px(expected.Tab.Buttons[4]));
    // The other two tabs are compared with the Equipment tab while hidden, which shows that a
    // resize reaches the tabs that are not in front.
    for (const char* prefix : {"Stream", "Port"}) {
        EXPECT_EQ(Child<QListView>(QString::fromLatin1(prefix) + "RemoveList").geometry(),
                  List("BlockRemoveList").geometry());
        EXPECT_EQ(Child<MapGrid>(QString::fromLatin1(prefix) + "MapGrid").geometry(),
                  Grid("BlockMapGrid").geometry());
    }
    mapper->TabControl().setCurrentIndex(2);
    EXPECT_TRUE(List("PortSourceList").isVisible());
    EXPECT_FALSE(List("BlockSourceList").isVisible());
    // The grids' columns fill them again.
    MapGrid& grid = Grid("PortMapGrid");
    // The two columns and the room for the scroll bar add up to the grid's width exactly, leaving
    // neither a gap nor a need to scroll sideways.
    EXPECT_EQ(grid.ColumnWidth(0) + grid.ColumnWidth(1) + grid.ScrollBarWidth(), grid.GridWidth());
}

TEST_F(MapperWindowTest, RefreshReportsALoadFailureOnceAndExitEndsTheProgram) {
    Start(true);
    TabModel& tab = mapper->Tab(TabKind::Stream);
    MappingActions::AddPair(tab, "FEED", "FEED", 0);
    // Set after Start, so the first load succeeds and only the refresh fails.
    loadFailure = QStringLiteral("The stream targets could not be read");
    Child<QAction>("mnuFileRefresh").trigger();
    EXPECT_EQ(loads, 2);
    ASSERT_EQ(world->errors.size(), 1u);
    EXPECT_EQ(world->errors[0].message, "The stream targets could not be read");
    EXPECT_TRUE(tab.Table().IsBlankRow(1));
    // The callback throws before it fills anything, so the empty list shows that the refresh
    // clears the tabs before it loads. Old mappings do not survive a failed reload.
    EXPECT_EQ(tab.SourceList().ListCount(), 0);
    Child<QAction>("mnuFileExit").trigger();
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(Child<QAction>("mnuResultsTransfer").isEnabled());
    mapper->close();
    // Leaving through the menu has already ended the program once. Closing the window afterwards
    // must not end it a second time.
    EXPECT_EQ(ends, 1);
}

TEST_F(MapperWindowTest, PublicMembers) {
    Start(true);
    EXPECT_FALSE(mapper->RemovePrefixes());
    // The lookup by name ignores letter case: v-100 finds V-100, the third block counted from 300.
    EXPECT_EQ(mapper->SourceObject("v-100", "Block")->OID(), 302);
    // The port targets are V-100 IN and V-100 VAP. A name that merely begins with the text asked
    // for does not count as found.
    EXPECT_EQ(mapper->TargetObject("V-100", "Port"), nullptr);
    EXPECT_EQ(mapper->FindSource(501, "Port")->DisplayName(), "FEED");
    EXPECT_EQ(mapper->FindSource(12345, "Stream"), nullptr);
    mapper->SetStatusMessage("Loading...Please wait");
    EXPECT_EQ(mapper->StatusBar().PanelText(1), "Loading...Please wait");
    mapper->FormatXMLError("", Failure("it broke"), "WriteView", "12", "E-101", "Not transferred");
    EXPECT_TRUE(mapper->ErrorXML().startsWith("<WriteView OID=\"12\" Name=\"E-101\">"));
    EXPECT_TRUE(mapper->ErrorXML().endsWith("</Att></WriteView>"));
    // With true as its argument the call empties the port tab and leaves the streams alone, as the
    // two checks below show.
    mapper->ClearTabs(true);
    EXPECT_EQ(mapper->Tab(TabKind::Port).SourceList().ListCount(), 0);
    EXPECT_GT(mapper->Tab(TabKind::Stream).SourceList().ListCount(), 0);
}

// Saves the window as a picture when SIMIMPORT_GRAB_DIR names a folder.
TEST_F(MapperWindowTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    // Skips instead of passing, so an ordinary run shows that no picture was made.
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save a picture";
    Start(true);
    mapper->show();
    auto map = [this](TabKind kind, std::initializer_list<QString> sources,
                      std::initializer_list<QString> targets) {
        TabModel& tab = mapper->Tab(kind);
        MappingFixture::Select(tab.SourceList(), sources);
        MappingFixture::Select(tab.TargetList(), targets);
        MappingActions::MapSelected(tab);
    };
    map(TabKind::Stream, {"FEED"}, {"FEED"});
    map(TabKind::Stream, {"STEAM"}, {"Steam Supply"});
    // One source with two targets gives the picture a row with a joined cell. It is the third pair
    // mapped, hence row 3 below.
    map(TabKind::Stream, {"OIL1"}, {"OIL1", "OIL2"});
    map(TabKind::Block, {"T-100"}, {"T-100"});
    map(TabKind::Block, {"V-100"}, {"V-100", "V-101"});
    map(TabKind::Port, {"FEED"}, {"V-100 IN"});
    TabModel& streams = mapper->Tab(TabKind::Stream);
    MappingActions::SelectGridRow(streams, 3);
    MappingActions::ShowRemovable(streams, 1);
    // Selects a pair that is not mapped yet, so the picture also shows highlighted entries in both
    // lists.
    MappingFixture::Select(streams.SourceList(), {"GAS1"});
    MappingFixture::Select(streams.TargetList(), {"GAS1"});
    const char* names[] = {"Streams", "Equipment", "Ports"};
    for (int i = 0; i < 3; ++i) {
        mapper->TabControl().setCurrentIndex(i);
        // The change of tab is processed before the picture is taken, or it could still show the
        // previous page.
        QCoreApplication::processEvents();
        EXPECT_TRUE(mapper->grab().save(folder + "/frmMapper-" + names[i] + ".png"));
    }
    // The Ports tab is still in front here, so the wide picture shows that page.
    mapper->resize(mapper->size() + QSize(240, 120));
    QCoreApplication::processEvents();
    EXPECT_TRUE(mapper->grab().save(folder + "/frmMapper-wide.png"));
}

TEST_F(MapperWindowTest, ResultsOptionsShowsTheFlagsAndOkSetsThem) {
    Start(true);
    ASSERT_EQ(mapper->Options().OptionFlags, 30);
    QStringList ticked;
    // The script is queued before the action is triggered, since the dialog runs while the trigger
    // call is still in progress. It notes the ticked boxes first and only then changes one, so the
    // list shows the state in which the dialog opened.
    modal->dialogScripts.push_back([&ticked](QDialog& dialog) {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->isChecked()) ticked << box->objectName();
        dialog.findChild<QCheckBox*>("chkReport")->click();
        dialog.findChild<QPushButton*>("cmdOK")->click();
        return static_cast<int>(dialog.result());
    });
    Child<QAction>("mnuResultsOptions").trigger();
    // The boxes are found in the order of the widget tree, so the names are sorted to make the
    // comparison independent of the dialog's layout.
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"chkDeleteUO", "chkMPs", "chkOPs", "chkPS"}));
    // Ticking the report box adds 32 to the 30 from before. The new value must reach the window's
    // options and also the stored setting, where it is kept as text.
    EXPECT_EQ(mapper->Options().OptionFlags, 62);
    EXPECT_TRUE(mapper->Options().ShowReport);
    EXPECT_EQ(OpenSimulatorsKey()->GetValue("EquipmentFlags"), "62");
}

TEST_F(MapperWindowTest, ATabWhoseSetFailedIsMarkedAndF5ReloadsIt) {
    auto data = FakeDataService(world.World());
    auto connection = FakeOpenConnection(world.World());
    auto row = [](qint32 oid, const QString& name, const QString& cls) {
        WorkspaceObjectRecord r;
        r.OID = oid;
        r.Name = name;
        r.Class = cls;
        r.ClassDisplayName = cls;
        r.CanEdit = true;
        return r;
    };
    // Queues the replies for one complete load, in the order in which the reads come: stream
    // sources, equipment sources, stream targets, equipment targets and two empty lists. The
    // record of reads is cleared so that their count starts again.
    auto answer = [&] {
        world->objectReads.clear();
        for (const auto& rows :
             std::vector<std::vector<WorkspaceObjectRecord>>{{row(10, "FEED", "Simulation Stream")},
                                                             {row(30, "V-100", "Sim Flash Drum")},
                                                             {row(20, "FEED", "Process Stream")},
                                                             {row(40, "V-100", "Vessel")},
                                                             {},
                                                             {}})
            world->nextObjects.push_back(WorkspaceList<WorkspaceObjectRecord>(rows));
    };
    MapperStartup startup;
    startup.IsWorkspaceOpen = [] { return true; };
    // Uses the real loading function on the fake connection in place of the fixture's own data,
    // because the marks depend on how that function handles a failed read.
    startup.LoadDatabaseObjects = [&](frmMapper& window) {
        MapperLoadSource source{connection.get(), data.get(), nullptr, "Base", 2};
        LoadDatabaseObjects(window.Model(), source);
    };
    startup.EndProgram = [] {};
    answer();
    // Reads are counted from 1, so the fourth one, the equipment targets, is the one that fails.
    world->failObjectReadAt = {4};
    world->failObjectReadText = "the equipment table is locked";
    mapper = std::make_unique<frmMapper>(std::move(startup));
    mapper->Load();
    ASSERT_EQ(world->errors.size(), 1u);
    // The report names the set in general words, while the cause is found in the tool tip of the
    // tab.
    EXPECT_EQ(world->errors[0].message, "Unable to retrieve Equipment objects");
    QTabWidget& tabs = mapper->TabControl();
    EXPECT_FALSE(tabs.tabIcon(1).isNull());
    EXPECT_TRUE(tabs.tabToolTip(1).contains("the equipment table is locked"));
    EXPECT_TRUE(tabs.tabIcon(0).isNull());
    EXPECT_TRUE(tabs.tabToolTip(0).isEmpty());
    EXPECT_EQ(tabs.tabText(1), "Equipment");
    // One failed set marks its own tab and does not block the others: the Streams tab has no mark
    // and the transfer command stays available.
    EXPECT_TRUE(Child<QAction>("mnuResultsTransfer").isEnabled());
    EXPECT_EQ(mapper->Tab(TabKind::Block).TargetList().ListCount(), 0);

    // By hand on the Streams tab, then F5: the change is gone, the mark too.
    TabModel& streams = mapper->Tab(TabKind::Stream);
    MappingActions::AddPair(streams, "FEED", "FEED", 0);
    // The replies from the first load are used up, so a second set is queued before the refresh,
    // this time without a failing read.
    answer();
    world->failObjectReadAt.clear();
    Child<QAction>("mnuFileRefresh").trigger();
    // The count covers the whole test, so still having one error means that the reload reported
    // nothing new.
    EXPECT_EQ(world->errors.size(), 1u);
    EXPECT_TRUE(streams.Table().IsBlankRow(1));
    EXPECT_EQ(streams.SourceList().Entries(), QStringList{"FEED"});
    EXPECT_TRUE(tabs.tabIcon(1).isNull());
    EXPECT_EQ(mapper->Tab(TabKind::Block).TargetList().Entries(), QStringList{"V-100"});
}
