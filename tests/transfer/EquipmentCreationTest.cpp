/*
 * Tests how equipment is proposed for simulation objects, accepted, and created in a fake
 * workspace. Populate turns the source lists of the stream and block tabs into items and fills the
 * class lookup; AcceptItems reads that lookup to turn items into collections of new objects, so it
 * has to come second. CreateEquipment then creates the objects, links sub-blocks to their parent
 * and reads the ports again. The fake world records the calls, which the tests check together with
 * the mapper's tabs and the report.
 */
#include "transfer/EquipmentCreation.h"

#include "external/DataService.h"
#include "external/ObjectService.h"
#include "external/WorkspaceConnection.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/MappingModel.h"
#include "support/FakeWorkspace.h"
#include "support/StrictReporter.h"
#include "transfer/MappingDataLoad.h"

#include <gtest/gtest.h>

namespace {

// The parent is the OID of the enclosing block, as 30 for C1 and C2 below P; objects without one
// keep 0. Database name and display name start out equal.
DbObjectPtr Obj(qint32 oid, const QString& name, const QString& cls, qint32 parent = 0) {
    auto object = std::make_shared<CDbObject>();
    object->setOID(oid);
    object->setDatabaseName(name);
    object->setDisplayName(name);
    object->setClass(cls);
    object->setCanEdit(true);
    object->setParent(parent);
    return object;
}

std::unique_ptr<DbObjectSet> Set(std::initializer_list<DbObjectPtr> objects) {
    auto set = std::make_unique<DbObjectSet>();
    for (const DbObjectPtr& o : objects) set->Add(o, o->DisplayName());
    return set;
}

class EquipmentCreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = FakeDataService(world.World());
        connection = FakeOpenConnection(world.World());
        objects = External().CreateObjectService();
        // services borrows these pointers; the fixture's unique_ptr members keep ownership and,
        // being declared earlier, are destroyed after it.
        services = {connection.get(), data.get(), objects.get(), nullptr, 2};
        mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
        // Streams: Process Stream (derived: Primary Stream, Utility Stream);
        // a second source class offering "Primary Streams" only.
        auto stream = std::make_shared<CQuillonClass>("Simulation Stream", false, "Sim Stream");
        // Database names and display names differ on purpose of the checks below: items offer
        // "Primary Stream", while the accepted object carries the class "PRI".
        stream->AddMappableClass("PS", false, "Process Stream")
            .AddDerivedClasses({{"PRI", "Primary Stream"}, {"UT", "Utility Stream"}});
        mapper.QuillonClasses->Add(stream, stream->Name());
        auto other = std::make_shared<CQuillonClass>("Odd Stream", false, "Odd");
        other->AddMappableClass("PS", false, "Process Stream")
            .AddDerivedClasses({{"PRIS", "Primary Streams"}});
        mapper.QuillonClasses->Add(other, other->Name());
        auto drum = std::make_shared<CQuillonClass>("Sim Flash Drum", false, "Drum");
        // The order of these calls is the order in which the classes are offered, so "Vessel"
        // becomes the proposal for a drum.
        drum->AddMappableClass("Vessel", false, "Vessel");
        drum->AddMappableClass("Equipment", false, "Equipment");
        mapper.QuillonClasses->Add(drum, drum->Name());
        auto single = std::make_shared<CQuillonClass>("Sim Pump", false, "Pump");
        single->AddMappableClass("Pump", false, "Pump");
        mapper.QuillonClasses->Add(single, single->Name());
    }

    TabModel& Tab(TabKind kind, std::unique_ptr<DbObjectSet> sources,
                  std::unique_ptr<DbObjectSet> targets) {
        // The tab belongs to mapper, so the returned reference stays usable for the whole test.
        // Both sets go in before FillTab builds the lists from them; targets may be null.
        TabModel& tab = mapper.Tab(kind);
        tab.SetSources(std::move(sources));
        tab.SetTargets(std::move(targets));
        FillTab(tab);
        return tab;
    }

    ScopedFakeWorkspace world;
    std::unique_ptr<DataService> data;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<ObjectService> objects;
    TransferServices services;
    StrictReporter reporter;
    MapperModel mapper{reporter};
    ClassLookupTable lookup;
};

// Three streams and two blocks give five items, blocks first although the stream tab is filled
// first. A stream that is offered exactly "Primary Stream" is proposed that class even when it is
// not the first one offered; S2 lacks it and falls back to its first class.
TEST_F(EquipmentCreationTest, TheOfferedClassesAndTheProposals) {
    Tab(TabKind::Stream,
        Set({Obj(10, "S1", "Simulation Stream"), Obj(11, "S2", "Odd Stream"),
             Obj(12, "S3", "Unknown")}),
        nullptr);
    Tab(TabKind::Block, Set({Obj(30, "U1", "Sim Flash Drum"), Obj(31, "U2", "Sim Pump")}), nullptr);
    const auto items = Populate(mapper, mapper.Tab(TabKind::Stream).SourceList(),
                                mapper.Tab(TabKind::Block).SourceList(), lookup);
    ASSERT_EQ(items.size(), 5u);
    // Unit operations first, each proposed its first mappable class.
    EXPECT_EQ(items[0].Key, "30!U1");
    EXPECT_EQ(items[0].Text, "U1 <Sim Flash Drum>");
    EXPECT_EQ(items[0].Usage, "Block");
    EXPECT_EQ(items[0].EquipmentClass, "Vessel");
    EXPECT_EQ(items[0].OfferedClasses, (QStringList{"Vessel", "Equipment"}));
    EXPECT_EQ(items[1].OfferedClasses, (QStringList{"Pump"}));
    EXPECT_EQ(items[2].TargetName, "S1");
    EXPECT_EQ(items[2].OfferedClasses,
              (QStringList{"Process Stream", "Primary Stream", "Utility Stream"}));
    EXPECT_EQ(items[2].EquipmentClass, "Primary Stream");
    // "Primary Streams" is no "Primary Stream".
    EXPECT_EQ(items[3].EquipmentClass, "Process Stream");
    // No class entry: nothing offered, and OK refuses it when ticked.
    EXPECT_EQ(items[4].EquipmentClass, "");
    EXPECT_TRUE(items[4].OfferedClasses.isEmpty());
    EXPECT_EQ(*lookup.Find("Primary Stream"), "PRI");
    // The lookup ignores case: "vessel" finds the entry for "Vessel".
    EXPECT_EQ(*lookup.Find("vessel"), "Vessel");

    // Items arrive ticked, so S3, which has no class, makes AcceptItems refuse the whole list
    // instead of skipping that one item.
    const AcceptResult refused = AcceptItems(mapper, items, lookup);
    EXPECT_FALSE(refused.Created);
    EXPECT_EQ(refused.Failure, "Failed to find suitable class for mapping ");
    auto unticked = items;
    unticked[4].Ticked = false;
    const AcceptResult accepted = AcceptItems(mapper, unticked, lookup);
    ASSERT_TRUE(accepted.Created);
    ASSERT_EQ(accepted.Created->Streams.Items.size(), 2u);
    CDbObject& s1 = *accepted.Created->Streams.Items[0];
    EXPECT_EQ(s1.DatabaseName(), "S1");
    EXPECT_EQ(s1.DisplayName(), "S1");
    EXPECT_EQ(s1.Class(), "PRI");
    // The object is not in the workspace yet, so its OID is -1. Its reference to 10 ties it to the
    // simulation stream S1 that it was made from.
    EXPECT_EQ(s1.OID(), -1);
    EXPECT_EQ(s1.References().Items(), std::vector<qint32>{10});
    // The result points into Created itself, so it is valid only as long as that object lives; an
    // unknown usage gives null.
    EXPECT_EQ(accepted.Created->CreatedItems("Port"), &accepted.Created->Ports);
    EXPECT_EQ(accepted.Created->CreatedItems("Other"), nullptr);
}

TEST_F(EquipmentCreationTest, AParentAndTwoSubBlocksAreLinkedByOneCall) {
    // C1 and C2 are sub-blocks of P; E-1 already exists as equipment.
    TabModel& blocks = Tab(TabKind::Block,
                           Set({Obj(31, "C1", "Sim Flash Drum", 30), Obj(32, "C2", "Sim Pump", 30),
                                Obj(30, "P", "Sim Flash Drum")}),
                           Set({Obj(40, "E-1", "Vessel")}));
    std::vector<EquipmentItem> items =
        Populate(mapper, mapper.Tab(TabKind::Stream).SourceList(), blocks.SourceList(), lookup);
    ASSERT_EQ(items.size(), 3u);
    // This name collides with the existing target E-1. The object is still created as "E-1", but
    // the tab shows it as "E-1 <F-500>", with its new OID, to keep the two apart.
    items[2].TargetName = "E-1";  // P
    const AcceptResult accepted = AcceptItems(mapper, items, lookup);
    ASSERT_TRUE(accepted.Created);
    // The parent comes first.
    EXPECT_EQ(accepted.Created->Blocks.Items.front()->DatabaseName(), "P");
    // OIDs are handed out in creation order: P takes 500, C2 501 and C1 502. The source and
    // targets of the transfer and the "502" that C1 refers to below all follow from this.
    world->nextOid = 500;
    world->transferReply = "<WriteView OID=\"501\" Name=\"C1\"></WriteView>";
    const TransferReport report =
        CreateEquipment(mapper, services, &*accepted.Created, MapperLoadSource{});
    ASSERT_EQ(world->createdObjects.size(), 3u);
    EXPECT_EQ(world->createdObjects[0], std::make_pair(QString("Vessel"), QString("E-1")));
    ASSERT_EQ(world->transfers.size(), 1u);
    EXPECT_EQ(world->transfers[0].view, "XREFERENCE");
    EXPECT_EQ(world->transfers[0].sources, std::vector<qint32>{500});
    EXPECT_EQ(world->transfers[0].targets, (std::vector<qint32>{501, 502}));
    EXPECT_TRUE(world->methods.empty());
    // The new objects sit in rows keyed by their sources and in the target set.
    EXPECT_NE(blocks.TargetObject("E-1 <F-500>"), nullptr);
    EXPECT_GT(blocks.Table().FindKeyRow("P", 0), 0);
    EXPECT_EQ(blocks.Table().Cell(blocks.Table().FindKeyRow("P", 0), 1), "E-1 <F-500>");
    // All three sources now have a row, so none is left to map.
    EXPECT_EQ(blocks.SourceList().ListCount(), 0);
    // Sub-blocks go before the last one: P, C2, C1.
    EXPECT_TRUE(blocks.SourceObject("C1")->References().Contains("502"));
    EXPECT_TRUE(report.ErrorXml.contains(world->transferReply));
    // The port tab was read again.
    EXPECT_EQ(world->objectReads.size(), 2u);
}

// When P cannot be created there is no parent object to link to, so no transfer is sent and the
// report says why. The failure does not stop the rest: C1 is still created.
TEST_F(EquipmentCreationTest, AParentThatWasNotCreatedLinksNothing) {
    Tab(TabKind::Block, Set({Obj(31, "C1", "Sim Pump", 30), Obj(30, "P", "Sim Pump")}), nullptr);
    auto items = Populate(mapper, mapper.Tab(TabKind::Stream).SourceList(),
                          mapper.Tab(TabKind::Block).SourceList(), lookup);
    world->failCreateNames = {"P"};
    const AcceptResult accepted = AcceptItems(mapper, items, lookup);
    const TransferReport report =
        CreateEquipment(mapper, services, &*accepted.Created, MapperLoadSource{});
    EXPECT_TRUE(world->transfers.empty());
    EXPECT_TRUE(report.ErrorXml.contains("Failed to create P of class Pump"));
    EXPECT_TRUE(report.ErrorXml.contains("Sub-blocks not linked"));
    // C1 has left the list because it was mapped; P stays available.
    EXPECT_EQ(mapper.Tab(TabKind::Block).SourceList().Entries(), (QStringList{"P"}));
}

// A null collection stands for Cancel and differs from an empty one, which still reloads the
// ports, as the next test shows.
TEST_F(EquipmentCreationTest, CancelCreatesAndReloadsNothing) {
    const TransferReport report = CreateEquipment(mapper, services, nullptr, MapperLoadSource{});
    EXPECT_TRUE(world->calls.isEmpty());
    // The text is not empty even here, so its emptiness cannot tell a caller that nothing
    // happened.
    EXPECT_EQ(report.ErrorXml.size(), 38);
    EXPECT_FALSE(report.ShowReport);
}

TEST_F(EquipmentCreationTest, OkWithNothingTickedStillReloadsThePortsAndDropsTheirSet) {
    TabModel& ports = Tab(TabKind::Port, Set({Obj(20, "P1", "PS")}), Set({Obj(50, "IN", "MP")}));
    // Puts P1 and IN into the mapping set before the reload. The workspace then reports the same
    // pair, so a set that survived the reload would list IN twice under P1.
    MappingActions::AddPair(ports, "P1", "IN", 0);
    // Now the workspace has IN mapped onto P1, keyed by the target.
    WorkspaceObjectRecord source;
    source.OID = 20;
    source.Name = "P1";
    source.CanEdit = true;
    WorkspaceObjectRecord target = source;
    target.OID = 50;
    target.Name = "IN";
    target.MappedOIDs = WorkspaceList<qint32>({20});
    // Reads are answered in queue order, and the port sources are asked for before the port
    // targets.
    world->nextObjects.push_back(WorkspaceList<WorkspaceObjectRecord>({source}));
    world->nextObjects.push_back(WorkspaceList<WorkspaceObjectRecord>({target}));
    const CreatedCollections none;
    CreateEquipment(mapper, services, &none, MapperLoadSource{});
    EXPECT_TRUE(world->createdObjects.empty());
    ASSERT_EQ(world->objectReads.size(), 2u);
    EXPECT_EQ(world->objectReads[0].association, "Stream Port Transfer");
    EXPECT_EQ(world->objectReads[1].access, "W");
    EXPECT_EQ(world->objectReads[1].caseOid, -1);
    // One row, recorded once.
    EXPECT_EQ(ports.Table().Rows(), 1);
    EXPECT_EQ(ports.Table().Cell(1, 0), "P1");
    const CGridMapping* set = mapper.MappingSet(ports.GridName());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(*set->Item("P1", 0), QStringList{"IN"});
}

}  // namespace
