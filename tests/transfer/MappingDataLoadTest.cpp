/*
 * Tests LoadDatabaseObjects, which fills the stream, block and port tabs of a mapper from a
 * workspace. In the fixture a fake workspace answers reads from a queue, so rows must be queued in
 * the order the load asks for them: stream and block sources, stream and block targets, then port
 * sources and port targets. The tests check the resulting lists, rows, locked targets, failure
 * texts and class table, and what a second load does. The last test runs the same load on a
 * workspace file built from a seed, after writing and mapping objects through the data service.
 */
#include "transfer/MappingDataLoad.h"

#include "external/DataService.h"
#include "external/WorkspaceConnection.h"
#include "import/DbConnection.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"
#include "model/CSimCase.h"
#include "support/FakeWorkspace.h"
#include "support/StrictReporter.h"
#include "support/TempDir.h"

#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// For a target, mapped holds the OIDs of the sources stored as mapped onto it, and canEdit set to
// false makes it a locked target. The class name doubles as its display name.
WorkspaceObjectRecord Obj(qint32 oid, const QString& name, const QString& cls,
                          std::vector<qint32> mapped = {}, bool canEdit = true) {
    WorkspaceObjectRecord row;
    row.OID = oid;
    row.Name = name;
    row.Class = cls;
    row.ClassDisplayName = cls;
    row.CanEdit = canEdit;
    row.MappedOIDs = WorkspaceList<qint32>(std::move(mapped));
    return row;
}

QStringList Texts(const MapList& list) {
    return list.Entries();
}

// Table rows count from 1. Column 0 holds the source side and column 1 the target side.
QStringList Row(const TabModel& tab, int row) {
    return {tab.Table().Cell(row, 0), tab.Table().Cell(row, 1)};
}

// The load on the fake workspace: the six reads answer in the order the
// load asks them.
class MappingDataLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = FakeDataService(world.World());
        connection = FakeOpenConnection(world.World());
        // source only borrows the connection and the data service; the fixture owns both. The case
        // number 2 and the name "Base" set below come back in the recorded reads as the case OID
        // of the targets and the filter of the sources.
        source.Connection = connection.get();
        source.Data = data.get();
        source.ProcessCaseID = 2;
        source.SimCaseName = "Base";
    }

    // Appends to the queue, one list of rows per read, so a test that loads twice has to queue its
    // answers twice.
    void Answer(std::initializer_list<std::vector<WorkspaceObjectRecord>> reads) {
        for (const auto& rows : reads)
            world->nextObjects.push_back(WorkspaceList<WorkspaceObjectRecord>(rows));
    }

    // Streams: three simulation streams; P1 maps two of them, P2 two that
    // are missing, P3 none. Equipment: E1 maps three unit operations, the
    // locked E2 the fourth. Ports: one stored mapping.
    void Plant() {
        // The numbers in braces on a target are OIDs from the matching source read: 10 and 11 are
        // S1 and S2, 22 is P3, while 98 and 99 match no row. P1 and P3 appear as stream targets
        // and again, with the same OIDs, as port sources.
        Answer({
            {Obj(10, "S1", "Simulation Stream"), Obj(11, "S2", "Simulation Stream"),
             Obj(12, "S3", "Simulation Stream")},
            {Obj(30, "U1", "Sim Flash Drum"), Obj(31, "U2", "Sim Flash Drum"),
             Obj(32, "U3", "Sim Flash Drum"), Obj(33, "U4", "Sim Flash Drum")},
            {Obj(20, "P1", "Process Stream", {10, 11}), Obj(21, "P2", "Process Stream", {98, 99}),
             Obj(22, "P3", "Process Stream")},
            {Obj(40, "E1", "Vessel", {30, 31, 32}), Obj(41, "E2", "Vessel", {33}, false),
             Obj(42, "E3", "Vessel")},
            {Obj(20, "P1", "Process Stream"), Obj(22, "P3", "Process Stream")},
            {Obj(50, "E1 IN", "Material Port", {22}), Obj(51, "E1 OUT", "Material Port")},
        });
    }

    // Declared first and so destroyed last, after the service and the connection made from it. For
    // the same reason reporter stands before mapper, which is constructed with it.
    ScopedFakeWorkspace world;
    std::unique_ptr<DataService> data;
    std::unique_ptr<WorkspaceConnection> connection;
    MapperLoadSource source;
    StrictReporter reporter;
    MapperModel mapper{reporter};
};

}  // namespace

// Several sources on one target are laid out differently per tab. P1 with two streams takes two
// rows, keyed by the source in column 0; E1 with three blocks takes one row, "U1; U2; U3", keyed
// by the target in column 1.
TEST_F(MappingDataLoadTest, StoredMappingsBecomeTheFirstRows) {
    Plant();
    // Set beforehand so that the check below proves the load clears it.
    mapper.MappingsModified = true;
    EXPECT_EQ(LoadDatabaseObjects(mapper, source), "");
    EXPECT_TRUE(mapper.ResultsCommandsEnabled);
    EXPECT_FALSE(mapper.MappingsModified);

    TabModel& streams = mapper.Tab(TabKind::Stream);
    EXPECT_EQ(Texts(streams.SourceList()), QStringList{"S3"});
    // P2 stays available because neither of its stored OIDs, 98 and 99, belongs to a loaded
    // source.
    EXPECT_EQ(Texts(streams.TargetList()), (QStringList{"P2", "P3"}));
    ASSERT_EQ(streams.Table().Rows(), 2);
    EXPECT_EQ(Row(streams, 1), (QStringList{"S1", "P1"}));
    EXPECT_EQ(Row(streams, 2), (QStringList{"S2", "P1"}));
    EXPECT_EQ(KeyColumn(streams, 2), 0);

    TabModel& blocks = mapper.Tab(TabKind::Block);
    // U4 is mapped only onto the locked E2, which gets no row, so U4 remains in the source list.
    EXPECT_EQ(Texts(blocks.SourceList()), QStringList{"U4"});
    EXPECT_EQ(Texts(blocks.TargetList()), QStringList{"E3"});
    ASSERT_EQ(blocks.Table().Rows(), 1);
    EXPECT_EQ(Row(blocks, 1), (QStringList{"U1; U2; U3", "E1"}));
    EXPECT_EQ(KeyColumn(blocks, 1), 1);
    ASSERT_EQ(blocks.LockedTargets().size(), 1u);
    EXPECT_EQ(blocks.LockedTargets()[0]->DisplayName(), "E2");
    // A locked target is kept out of the list and the table but can still be looked up by name.
    EXPECT_NE(blocks.TargetObject("E2"), nullptr);

    TabModel& ports = mapper.Tab(TabKind::Port);
    EXPECT_EQ(Row(ports, 1), (QStringList{"P3", "E1 IN"}));
    EXPECT_EQ(Texts(ports.SourceList()), QStringList{"P1"});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(mapper.Tab(i).IsIncomplete());

    // The reads: sources of the simulation case, targets of the process case.
    ASSERT_EQ(world->objectReads.size(), 6u);
    EXPECT_EQ(world->objectReads[0].access, "R");
    // Sources are picked by the name of the simulation case in the filter, with -1 as the case
    // OID. Targets are read with access "W" under the process case, 2.
    EXPECT_EQ(world->objectReads[0].caseOid, -1);
    EXPECT_EQ(world->objectReads[0].filter, std::vector<QString>{"Base"});
    EXPECT_EQ(world->objectReads[3].kind, "Block");
    EXPECT_EQ(world->objectReads[3].access, "W");
    EXPECT_EQ(world->objectReads[3].caseOid, 2);
    EXPECT_EQ(world->objectReads[5].association, "Stream Port Transfer");
    EXPECT_EQ(reporter.statusTexts.front(), "Retrieving database objects...Please wait");
    // The load ends with an empty status, so the waiting text does not stay behind.
    EXPECT_EQ(reporter.statusTexts.back(), "");
}

TEST_F(MappingDataLoadTest, OneFailingReadIsReportedOnceAndMarksItsTab) {
    Plant();
    // Reads are counted from 1 here, so 4 is the read of the block targets, which is
    // objectReads[3] in the test above.
    world->failObjectReadAt = {4};
    world->failObjectReadText = "the equipment table is locked";
    reporter.ExpectFailure("<KelvoError Desc=\"Unable to retrieve Equipment objects\"/>");
    const QString collected = LoadDatabaseObjects(mapper, source);
    // The returned text holds the description and then the detail, each ended by a carriage return
    // and line feed.
    EXPECT_EQ(collected,
              "<KelvoError Desc=\"Unable to retrieve Equipment objects\"/>\r\n"
              "the equipment table is locked\r\n");
    ASSERT_EQ(reporter.failures.size(), 1u);
    TabModel& blocks = mapper.Tab(TabKind::Block);
    EXPECT_TRUE(blocks.IsIncomplete());
    EXPECT_TRUE(blocks.LoadFailure().contains("Unable to retrieve Equipment objects"));
    // A failed read leaves the target set null, not empty. With no stored mappings to apply, all
    // four sources stay listed, and the port reads that follow still run.
    EXPECT_EQ(blocks.Targets(), nullptr);
    EXPECT_EQ(Texts(blocks.SourceList()), (QStringList{"U1", "U2", "U3", "U4"}));
    EXPECT_EQ(blocks.TargetList().ListCount(), 0);
    EXPECT_FALSE(mapper.Tab(TabKind::Stream).IsIncomplete());
    EXPECT_FALSE(mapper.Tab(TabKind::Port).IsIncomplete());
    EXPECT_EQ(mapper.Tab(TabKind::Port).Table().Cell(1, 1), "E1 IN");
    EXPECT_TRUE(mapper.ResultsCommandsEnabled);
}

TEST_F(MappingDataLoadTest, EveryFailureIsCollectedIntoOneText) {
    world->failGetObjects = true;
    // Only one failure is announced, so a second dialog would fail the test: the first failure is
    // shown, while all six, one per read, end up in the returned text.
    reporter.ExpectFailure("Unable to retrieve UO Stream objects");
    const QString collected = LoadDatabaseObjects(mapper, source);
    EXPECT_EQ(collected.count("<KelvoError"), 6);
    EXPECT_TRUE(
        collected.startsWith("<KelvoError Desc=\"Unable to retrieve UO Stream objects\"/>"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(mapper.Tab(i).IsIncomplete());
}

TEST_F(MappingDataLoadTest, WithoutAWorkspaceTheTabsStayEmptyAndNothingIsSaid) {
    source.Connection = nullptr;
    source.Data = nullptr;
    // The empty result is the same as after a successful load; the commands staying disabled is
    // what tells the two apart. An unannounced message would fail the test through the reporter.
    EXPECT_EQ(LoadDatabaseObjects(mapper, source), "");
    EXPECT_TRUE(world->objectReads.empty());
    EXPECT_FALSE(mapper.ResultsCommandsEnabled);
    EXPECT_EQ(mapper.Tab(TabKind::Stream).SourceList().ListCount(), 0);
}

TEST_F(MappingDataLoadTest, ClassMappingsFillTheClassTable) {
    // The class name is listed twice, and two records below share the name "Sim Column", to check
    // that duplicates collapse into one entry.
    world->mappedClassNames["Block"] = WorkspaceList<QString>({"Sim Column", "Sim Column"});
    ClassMappingRecord column;
    column.Name = "Sim Column";
    column.DisplayName = "Column Model";
    MappableClassRecord target;
    target.Name = "Column";
    target.DisplayName = "Column";
    target.IsMultiMappable = true;
    target.DerivedClasses = WorkspaceList<DerivedClassRecord>(
        std::vector<DerivedClassRecord>{{"Packed Column", "Packed"}});
    column.Mappable = WorkspaceList<MappableClassRecord>({target});
    ClassMappingRecord again = column;
    again.DisplayName = "second";
    world->classMappings = WorkspaceList<ClassMappingRecord>({column, again});
    LoadDatabaseObjects(mapper, source);
    ASSERT_TRUE(mapper.QuillonClasses);
    ASSERT_EQ(mapper.QuillonClasses->Count(), 1);
    // Find ignores case and yields a pointer to the stored shared pointer, hence the two
    // dereferences. The first record wins: the display name is "Column Model", not "second".
    const CQuillonClass& entry = **mapper.QuillonClasses->Find("sim column");
    EXPECT_EQ(entry.DisplayName(), "Column Model");
    // The entry itself was given no such flag; it counts as multi-mappable through its mappable
    // class.
    EXPECT_TRUE(entry.IsMultiMappable());
    ASSERT_NE(entry.MappableClass(QStringLiteral("Column")), nullptr);
    EXPECT_EQ(entry.MappableClass(QStringLiteral("Column"))->DerivedClasses().size(), 1u);
    EXPECT_TRUE(IsMultiMappablePair(mapper.QuillonClasses.get(), "Column", "Sim Column"));
}

TEST_F(MappingDataLoadTest, AReloadDropsUntransferredChanges) {
    Plant();
    LoadDatabaseObjects(mapper, source);
    TabModel& streams = mapper.Tab(TabKind::Stream);
    // Adds a third row that exists only in the mapper. The reload has to bring the table back to
    // two rows, put S3 back in the source list and drop its key from the mapping set.
    MappingActions::AddPair(streams, "S3", "P3", 0);
    mapper.MappingsModified = true;
    // The first load used up all six queued answers, so the second needs its own.
    Plant();
    LoadDatabaseObjects(mapper, source);
    EXPECT_EQ(streams.Table().Rows(), 2);
    EXPECT_EQ(Texts(streams.SourceList()), QStringList{"S3"});
    EXPECT_FALSE(IsMappingKey("S3", mapper.MappingSet("StreamMapGrid"), 0));
}

namespace {

// The environment variable wins when set. Otherwise the root is two folders above the one holding
// this source file; a relative __FILE__ would be resolved against the working directory.
QDir SourceDir() {
    const QString named = qEnvironmentVariable("SIMIMPORT_SOURCE_DIR");
    if (!named.isEmpty()) return QDir(named);
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    dir.cd(QStringLiteral("../.."));
    return dir;
}

}  // namespace

// The load on a workspace file made from the demo plant's seed, with a few
// simulation objects written and mapped as an import and a transfer would.
TEST(MappingDataLoadOnWorkspace, TheDemoPlantsTabs) {
    // Declared before the connection, so the folder is removed only after the connection is gone,
    // also when an ASSERT leaves the test early.
    TempDir folder;
    const QString path = folder.File("plant.qws");
    quillon::CreateWorkspaceFromSeed(SourceDir().filePath("examples/plant/seed.json"), path);
    // Kept under its concrete type until the path and the application name are set and the
    // workspace is open, then handed over as the general interface that the load takes.
    auto quillonConnection = std::make_unique<quillon::QuillonConnection>();
    quillonConnection->SetWorkspacePath(path);
    quillonConnection->SetApplicationName("Simulation Importer");
    quillonConnection->OpenWorkspace();
    std::unique_ptr<WorkspaceConnection> connection = std::move(quillonConnection);
    std::unique_ptr<DataService> data = CreateQuillonDataService();
    qint32 design = -1;
    for (const ProcessCaseRecord& row : data->GetProcessCases(*connection))
        if (row.Name == "Design") design = row.OID;
    // Stops here if the seed has no case named "Design", since the writes and reads below all use
    // its OID.
    ASSERT_GT(design, 0);
    auto write = [&](const QString& usage, const QString& appClass, const QString& name) {
        QString reply;
        return data->WriteView(*connection, "Corvane", usage, appClass, -1, design,
                               {{"RefName", name, ""}, {"DbName", name, ""}}, reply);
    };
    std::vector<qint32> members;
    // The order matters: members[0] is FEED and members[2] is STEAM in the transfers below.
    for (const char* name : {"FEED", "GAS1", "STEAM", "OIL9"})
        members.push_back(write("Stream", "Stream", QString::fromLatin1(name)));
    members.push_back(write("Block", "DRUM3", "V-100"));
    members.push_back(write("Block", "TRAYCOL", "T-100"));
    const qint32 simCase = data->SaveSimulationCase(*connection, -1, "Base", members);
    // FEED was transferred onto the process stream FEED, STEAM onto the
    // locked Steam Supply.
    qint32 feed = -1, steamSupply = -1;
    // Looks up the process streams by name to get their OIDs. FEED exists on both sides, and the
    // one found here is the target, not the simulation stream written above. The read also returns
    // the locked Steam Supply.
    for (const WorkspaceObjectRecord& row : data->GetObjects(
             *connection, "ObjectMapping", "Stream", "W", design, "Uo Equipment Transfer", {})) {
        if (row.Name == "FEED") feed = row.OID;
        if (row.Name == "Steam Supply") steamSupply = row.OID;
    }
    ASSERT_GT(feed, 0);
    ASSERT_GT(steamSupply, 0);
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {members[0]}, {feed});
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {members[2]}, {steamSupply});

    StrictReporter reporter;
    MapperModel mapper(reporter);
    // source keeps a bare pointer to this case, so objCase has to live until the load has
    // finished.
    const SimCasePtr objCase = DbConnection::MakeSimCase(simCase, "Base", members);
    MapperLoadSource source{connection.get(), data.get(), objCase.get(), "Base", design};
    EXPECT_EQ(LoadDatabaseObjects(mapper, source), "");

    TabModel& streams = mapper.Tab(TabKind::Stream);
    EXPECT_EQ(Row(streams, 1), (QStringList{"FEED", "FEED"}));
    // The locked Steam Supply is shown nowhere; the stream mapped onto it stays listed.
    EXPECT_TRUE(streams.SourceList().Entries().contains("STEAM"));
    EXPECT_FALSE(streams.TargetList().Entries().contains("Steam Supply"));
    // FindKeyRow gives 0 when no row has the key, which cannot be confused with a real row because
    // rows start at 1.
    EXPECT_EQ(streams.Table().FindKeyRow("STEAM", 0), 0);
    ASSERT_EQ(streams.LockedTargets().size() >= 1, true);
    EXPECT_TRUE(streams.TargetList().Entries().contains("GAS1"));
    EXPECT_FALSE(streams.SourceList().Entries().contains("FEED"));
    TabModel& blocks = mapper.Tab(TabKind::Block);
    // T-100 is listed before V-100 although V-100 was written first.
    EXPECT_EQ(blocks.SourceList().Entries(), (QStringList{"T-100", "V-100"}));
    EXPECT_TRUE(blocks.TargetList().Entries().contains("V-100"));
    EXPECT_FALSE(blocks.TargetList().Entries().contains("K-101"));  // locked
    // The class table answers the demo's rules.
    EXPECT_TRUE(IsMultiMappablePair(mapper.QuillonClasses.get(), "Column", "Sim Column"));
    // The argument order differs between the two helpers: IsMultiMappablePair takes the equipment
    // class before the simulation class, IsMappable takes the simulation class first.
    EXPECT_TRUE(IsMappable(mapper.QuillonClasses.get(), {}, "Sim Flash Drum", "Vessel"));
    // Closed while the folder still exists, before its destructor removes the file.
    connection->CloseWorkspace();
}
