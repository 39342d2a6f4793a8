// The mapper's flowsheet view on the demo plant as the batch imported it:
// diagrams read through the data service, the tabs loaded from the
// workspace as the program loads them.

#include "DemoWorkspace.h"
#include "SceneItems.h"
#include "StoredDiagrams.h"
#include "diagram/FlowsheetPanel.h"
#include "diagram/FlowsheetView.h"
#include "external/DataService.h"
#include "external/WorkspaceConnection.h"
#include "mapping/MappingActions.h"
#include "mapping/frmMapper.h"
#include "mapping/frmMapperFlowsheet.h"
#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"
#include "transfer/MappingDataLoad.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace flowsheet;

namespace {

// Each test gets a mapper window over the demo workspace, with the flowsheet view already open.
// SetUp builds the chain from connection to data service to cases to mapper, and the mapper reads
// its data through callbacks that point back into this fixture. The members are therefore declared
// in order of dependence: C++ destroys them in reverse, so the mapper goes before the service,
// connection and reporter it uses.
class MapperFlowsheetDemoTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from SetUp at once, and gtest then skips the test body, so the
    // tests may rely on simCase and window being set.
    void SetUp() override {
        const DemoDiagrams& demo = DemoDiagrams::Get();
        ASSERT_TRUE(demo.Problem().isEmpty()) << demo.Problem().toStdString();
        connection = CreateQuillonConnection();
        // The path and application name are set on the concrete engine type. A reference cast
        // throws std::bad_cast if the factory returns another kind of connection, instead of
        // passing on a null.
        auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
        quillon.SetWorkspacePath(demo.Path());
        quillon.SetApplicationName(QStringLiteral("KelvoSimImporter"));
        quillon.OpenWorkspace();
        data = CreateQuillonDataService();
        // Finds the simulation case by name and rebuilds it as the shared object the mapper works
        // with, carrying over its OID, name and associations. Without a match simCase stays null,
        // which the check after the loop turns into a failure before Name() is called on it.
        for (const SimulationCaseRecord& c : data->GetSimulationCases(*connection)) {
            if (c.Name != QLatin1String("CorvaneRun")) continue;
            simCase = std::make_shared<CSimCase>();
            simCase->setOID(c.OID);
            simCase->setName(c.Name);
            for (qint32 member : c.Associations) simCase->AddAssociation(member);
        }
        ASSERT_TRUE(simCase);
        // The process case is needed by OID only; design keeps its initial -1 if no case has this
        // name.
        for (const ProcessCaseRecord& p : data->GetProcessCases(*connection))
            if (p.Name == QLatin1String("Design")) design = p.OID;

        MapperStartup startup;
        startup.Caption = QStringLiteral("Tarnwell Simulation Importer");
        startup.SimCaseName = simCase->Name();
        startup.ImportCaseName = QStringLiteral("Design");
        startup.ImportCaseID = design;
        startup.ActiveSimCase = simCase;
        startup.IsWorkspaceOpen = [] { return true; };
        // The callbacks capture this and run while the mapper is in use, so they read the
        // fixture's members at the time of the call, not copies made here.
        startup.IsDerivedClass = [this](const QString& c, const QString& b) {
            return data->IsDerivedClass(*connection, c, b);
        };
        startup.LoadDatabaseObjects = [this](frmMapper& loaded) {
            // The source borrows raw pointers; the fixture keeps ownership of the connection, the
            // service and the case.
            MapperLoadSource source{connection.get(), data.get(), simCase.get(), simCase->Name(),
                                    design};
            LoadDatabaseObjects(loaded.Model(), source);
        };
        startup.ReadDiagrams = [this] { return data->GetDiagrams(*connection, simCase->OID()); };
        startup.EndProgram = [] {};
        // The startup record is moved into the mapper, so nothing may read it after this line.
        mapper = std::make_unique<frmMapper>(std::move(startup), &reporter);
        mapper->Load();
        mapper->show();
        // The view is opened through its menu action, looked up by object name: renaming the
        // action in the mapper breaks this fixture. FlowsheetWindow() is asked only afterwards.
        mapper->findChild<QAction*>("mnuViewFlowsheet")->trigger();
        window = mapper->FlowsheetWindow();
        ASSERT_TRUE(window);
    }

    // Maps a source onto the target of the same name, as a user would.
    void MapByName(TabKind kind, const QString& name) {
        // Exactly one row must end up selected on each side before mapping, which catches a name
        // absent from either list. A failed check returns from this helper alone; the calling test
        // goes on.
        TabModel& tab = mapper->Tab(kind);
        tab.SourceList().SelectOnly(tab.SourceList().FindText(name));
        tab.TargetList().SelectOnly(tab.TargetList().FindText(name));
        ASSERT_TRUE(tab.SourceList().SelCount() == 1 && tab.TargetList().SelCount() == 1)
            << name.toStdString();
        MappingActions::MapSelected(tab);
    }

    ScopedScriptedModal modal;
    StrictReporter reporter;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<DataService> data;
    SimCasePtr simCase;
    qint32 design = -1;
    std::unique_ptr<frmMapper> mapper;
    // Borrowed from the mapper; the fixture does not delete it.
    frmMapperFlowsheet* window = nullptr;
};

// The data service answers what the tool reads from the tables.
TEST_F(MapperFlowsheetDemoTest, TheViewShowsTheCaseDiagramsAsStored) {
    // The expected values come from a database handle of the test's own, read past the mapper's
    // connection and data service, so both routes have to agree.
    const auto db = DemoDiagrams::Get().Open();
    std::vector<quillon::StoredDiagram> stored;
    for (const auto& d : quillon::ListStoredDiagrams(*db))
        if (d.SimulationCases.contains(QStringLiteral("CorvaneRun"))) stored.push_back(d);
    ASSERT_EQ(stored.size(), 2u);
    auto* sheets = window->findChild<QComboBox*>("cmbSheet");
    ASSERT_EQ(sheets->count(), int(stored.size()));
    for (const auto& d : stored) {
        ASSERT_TRUE(window->Panel().ShowSheet(d.Sheet)) << d.Sheet.toStdString();
        const FlowsheetDiagram expected = quillon::ReadStoredDiagram(*db, d);
        // The scene is asked for after the sheet was switched, so the items compared belong to the
        // sheet just shown.
        QGraphicsScene& scene = window->Panel().Scene();
        // Equal counts complement the lookups below: those show that the expected objects are
        // drawn, the counts that nothing else is.
        ASSERT_EQ(ItemsOf<SymbolItem>(scene).size(), expected.Symbols.size());
        ASSERT_EQ(ItemsOf<ConnectorItem>(scene).size(), expected.Connectors.size());
        for (const FlowsheetSymbol& s : expected.Symbols) {
            const SymbolItem* item = ItemFor<SymbolItem>(scene, s.ObjectOID);
            ASSERT_TRUE(item) << s.Name.toStdString();
            // Stored positions are converted with the diagram's own YDown, because the direction
            // of the Y axis differs between simulators.
            EXPECT_EQ(item->pos(), SceneFromSheet(s.X, s.Y, expected.YDown));
            // Every block of the case is a unit op of the Equipment tab.
            EXPECT_EQ(item->Mark(), MapMark::Unmapped) << s.Name.toStdString();
        }
        for (const FlowsheetConnector& c : expected.Connectors) {
            const ConnectorItem* item = ItemFor<ConnectorItem>(scene, c.ObjectOID);
            ASSERT_TRUE(item) << c.Name.toStdString();
            // A connector may hold points without a value. They are left out of the drawn line, so
            // three stored points with one empty give a line of two.
            EXPECT_EQ(item->Line().size(),
                      qsizetype(std::count_if(c.Points.begin(), c.Points.end(),
                                              [](const auto& p) { return p.has_value(); })));
        }
    }
    // Mapping comes after the loop because it changes the mark that the loop expects to be
    // Unmapped.
    MapByName(TabKind::Block, QStringLiteral("V-100"));
    // The loop leaves the last listed sheet showing, so the sheet with V-100 is brought back
    // before its symbol is looked up in the scene.
    window->Panel().ShowSheet(QStringLiteral("Main"));
    const qint32 drum =
        mapper->SourceObject(QStringLiteral("V-100"), QStringLiteral("Block"))->OID();
    EXPECT_EQ(ItemFor<SymbolItem>(window->Panel().Scene(), drum)->Mark(), MapMark::Mapped);
}

// Saves the view with a few objects mapped, when SIMIMPORT_GRAB_DIR names a folder.
TEST_F(MapperFlowsheetDemoTest, GrabWhenAsked) {
    // An unset variable and an empty one both read as an empty string, and both skip the test.
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save pictures";
    for (const char* name : {"V-100", "T-100"})
        MapByName(TabKind::Block, QString::fromLatin1(name));
    for (const char* name : {"FEED", "GAS1", "OIL1", "BTMS"})
        MapByName(TabKind::Stream, QString::fromLatin1(name));
    mapper->TabControl().setCurrentIndex(1);
    TabModel& blocks = mapper->Tab(TabKind::Block);
    // Replaces the selection left by the mapping calls with the first source row.
    blocks.SourceList().SelectOnly(0);
    // The size is fixed before FitToWindow, since the fit depends on the space the view has.
    window->resize(1000, 680);
    window->Panel().ShowSheet(QStringLiteral("Main"));
    window->Panel().View().FitToWindow();
    // Lets pending layout and paint events run, so that the picture shows the sheet just chosen.
    QCoreApplication::processEvents();
    // Saving does not create the folder: if it does not exist, save returns false and the
    // expectation fails.
    EXPECT_TRUE(window->grab().save(folder + "/frmMapperFlowsheet-Main.png"));
    window->Panel().ShowSheet(QStringLiteral("Compression"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->grab().save(folder + "/frmMapperFlowsheet-Compression.png"));
    EXPECT_TRUE(mapper->grab().save(folder + "/frmMapper-with-flowsheet.png"));
}

}  // namespace
