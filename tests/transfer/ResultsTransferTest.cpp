/*
 * Runs TransferResults on an in-memory mapper against a fake workspace and checks the transfers,
 * follow-up methods, mapping clears, deletions and report that come out. A test gives a tab its
 * sources and targets, lets FillTab turn their references into rows, changes the pairs, sets the
 * option bits and then transfers. The results are read from the lists the fake keeps, and from the
 * objects' own references, which have to agree with the workspace after a commit as well as after
 * a rollback. GetMappedNames and LinkPair are also tested directly.
 */
#include "transfer/ResultsTransfer.h"

#include "app/ErrorDocument.h"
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

#include <memory>

namespace {

// The references are OIDs of objects on the other side, as a load would have stored them. With
// canEdit false the object counts as locked.
DbObjectPtr Obj(qint32 oid, const QString& name, std::vector<qint32> references = {},
                bool canEdit = true) {
    auto object = std::make_shared<CDbObject>();
    object->setOID(oid);
    object->setDatabaseName(name);
    object->setDisplayName(name);
    object->setClass(QStringLiteral("C"));
    object->setCanEdit(canEdit);
    for (qint32 r : references) object->AddReference(r);
    return object;
}

// The display name is the key, so the tests can look objects up by the same text that the table
// cells and lists show.
std::unique_ptr<DbObjectSet> Set(std::initializer_list<DbObjectPtr> objects) {
    auto set = std::make_unique<DbObjectSet>();
    for (const DbObjectPtr& o : objects) set->Add(o, o->DisplayName());
    return set;
}

// EXPECT_EQ is a template and cannot deduce a type from a bare braced list, so this helper gives
// the list one.
std::vector<qint32> Oids(std::initializer_list<qint32> oids) {
    return oids;
}

class ResultsTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = FakeDataService(world.World());
        connection = FakeOpenConnection(world.World());
        objects = External().CreateObjectService();
        services.Connection = connection.get();
        services.Data = data.get();
        services.Objects = objects.get();
        services.ProcessCaseID = 2;
        // Has the fake write BeginBatch, CommitBatch and RollbackBatch into calls, where the
        // commit and rollback tests look for them.
        world->recordUnitsOfWork = true;
        // Bit 2 runs the Stream tab, 4 the Block tab and 8 the Port tab. SetOptions replaces the
        // whole value, so a later SetOptions(2) turns the other two off.
        mapper.SetOptions(2 | 4 | 8);
    }

    // Sets the tab's objects and fills it as the load does.
    TabModel& Tab(TabKind kind, std::unique_ptr<DbObjectSet> sources,
                  std::unique_ptr<DbObjectSet> targets) {
        // Both sets must be in place before FillTab, which makes rows from the references between
        // them: S1 holding 20 and P1 holding 10 become the row S1 to P1. Sources without a shown
        // target go to the source list.
        TabModel& tab = mapper.Tab(kind);
        tab.SetSources(std::move(sources));
        tab.SetTargets(std::move(targets));
        FillTab(tab);
        return tab;
    }

    TransferReport Transfer() { return TransferResults(mapper, services); }

    ScopedFakeWorkspace world;
    std::unique_ptr<DataService> data;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<ObjectService> objects;
    TransferServices services;
    StrictReporter reporter;
    MapperModel mapper{reporter};
};

TEST_F(ResultsTransferTest, AllFlagsOffWritesNothingAndShowsNoReport) {
    mapper.SetOptions(32);
    Tab(TabKind::Stream, Set({Obj(10, "S1")}), Set({Obj(20, "P1")}));
    MappingActions::AddPair(mapper.Tab(TabKind::Stream), "S1", "P1", 0);
    // Set by hand to show that a transfer resets the flag even when no tab is switched on.
    mapper.MappingsModified = true;
    const TransferReport report = Transfer();
    EXPECT_EQ(report.ErrorXml.size(), 38);
    EXPECT_EQ(report.ErrorXml, ErrorDocument::OpeningText() + ErrorDocument::ClosingText());
    // Bit 32 asks for the report, but with no tab transferred there is nothing to show.
    EXPECT_FALSE(report.ShowReport);
    EXPECT_FALSE(mapper.MappingsModified);
    EXPECT_TRUE(world->calls.isEmpty());
    EXPECT_EQ(mapper.ErrorXML().Text(), "");
}

TEST_F(ResultsTransferTest, ASourceOntoTwoTargetsIsOneCallThenTwoSums) {
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1")}), Set({Obj(20, "P1"), Obj(21, "P2")}));
    MappingActions::AddPair(tab, "S1", "P1", 0);
    MappingActions::AddPair(tab, "S1", "P2", 0);
    // Column 0 holds the key S1 and column 1 both targets, so the two pairs share one row and lead
    // to one transfer call.
    ASSERT_EQ(tab.Table().Cell(1, 1), "P1; P2");
    world->transferReply = "<WriteView OID=\"20\" Name=\"P1\"></WriteView>";
    mapper.SetOptions(2 | 32);
    const TransferReport report = Transfer();

    ASSERT_EQ(world->transfers.size(), 1u);
    const auto& call = world->transfers[0];
    EXPECT_EQ(call.view, "ObjectMapping");
    EXPECT_EQ(call.kind, "Stream");
    EXPECT_EQ(call.association, "Uo Equipment Transfer");
    EXPECT_EQ(call.sourceCase, 2);
    EXPECT_EQ(call.targetCase, 2);
    EXPECT_EQ(call.sources, Oids({10}));
    EXPECT_EQ(call.targets, Oids({20, 21}));
    // The follow-up runs once for each target of the row, in the order of the cell, although the
    // transfer itself was a single call.
    EXPECT_EQ(world->methods, (std::vector<std::pair<QString, qint32>>{{"SumComponents", 20},
                                                                       {"SumComponents", 21}}));
    EXPECT_EQ(world->methodCases, Oids({2, 2}));
    std::vector<QString> expected{"Transferring Streams...", "Transferring S1 to P1",
                                  "Transferring S1 to P2"};
    std::vector<QString> seen;
    // The reporter also receives empty status texts. They are skipped so that only the order of
    // the real messages counts.
    for (const QString& text : reporter.statusTexts)
        if (!text.isEmpty()) seen.push_back(text);
    EXPECT_EQ(seen, expected);
    // The unit of work wraps the tab.
    EXPECT_EQ(world->calls.first(), "BeginBatch");
    EXPECT_EQ(world->calls.last(), "CommitBatch");
    EXPECT_TRUE(report.ShowReport);
    // The workspace's reply has to reach the report word for word.
    EXPECT_TRUE(report.ErrorXml.contains(world->transferReply));
    // The objects now hold what the row linked.
    EXPECT_TRUE(tab.SourceObject("S1")->References().Contains("21"));
    EXPECT_TRUE(tab.TargetObject("P2")->References().Contains("10"));
}

TEST_F(ResultsTransferTest, AnEquipmentRowKeyedByItsTargetRunsConditionCurves) {
    TabModel& tab =
        Tab(TabKind::Block, Set({Obj(30, "U1"), Obj(31, "U2")}), Set({Obj(40, "E", {30, 31})}));
    // Two sources share the target E, so the row is keyed by the target and KeyColumn gives 1
    // instead of 0. The transfer must then take its sources from the list cell.
    ASSERT_EQ(KeyColumn(tab, 1), 1);
    mapper.SetOptions(4);
    Transfer();
    ASSERT_EQ(world->transfers.size(), 1u);
    EXPECT_EQ(world->transfers[0].kind, "Block");
    EXPECT_EQ(world->transfers[0].sources, Oids({30, 31}));
    EXPECT_EQ(world->transfers[0].targets, Oids({40}));
    EXPECT_EQ(world->methods, (std::vector<std::pair<QString, qint32>>{{"ConditionCurves", 40}}));
}

TEST_F(ResultsTransferTest, APortsRowRunsNoFollowUp) {
    TabModel& tab = Tab(TabKind::Port, Set({Obj(20, "P1")}), Set({Obj(50, "E1 IN")}));
    MappingActions::AddPair(tab, "P1", "E1 IN", 0);
    mapper.SetOptions(8 | 16);
    Transfer();
    ASSERT_EQ(world->transfers.size(), 1u);
    EXPECT_EQ(world->transfers[0].association, "Stream Port Transfer");
    // The Port tab's sources are process streams, so the call names the kind Stream and only the
    // association tells it from the Stream tab's call.
    EXPECT_EQ(world->transfers[0].kind, "Stream");
    EXPECT_TRUE(world->methods.empty());
    EXPECT_TRUE(world->deletions.empty());  // process streams are never deleted
}

// The names come from the mapping set whenever it has the row's key: a
// shortened cell, and names that hold ";" or edge blanks, arrive whole.
TEST_F(ResultsTransferTest, TheListCellsNamesComeFromTheMappingSet) {
    auto targets = std::make_unique<DbObjectSet>();
    QStringList names;
    // Eight names of 26 characters joined by "; " come to 222 characters, enough for the cell to
    // be shortened below.
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("PROCESS-STREAM-%1-LONG-NAME").arg(i);
        names << name;
        targets->Add(Obj(100 + i, name), name);
    }
    // Splitting the cell text would turn this name into A and B, and trimming would turn the next
    // one into "edge". No target has any of those names.
    targets->Add(Obj(200, "A;B"), "A;B");
    targets->Add(Obj(201, " edge "), " edge ");
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1"), Obj(11, "S2")}), std::move(targets));
    for (const QString& name : names) MappingActions::AddPair(tab, "S1", name, 0);
    RefreshListCell(tab, 1, "S1", 1);
    ASSERT_TRUE(tab.Table().Cell(1, 1).contains(kListCellMarker));
    MappingActions::AddPair(tab, "S2", "A;B", 0);
    MappingActions::AddPair(tab, "S2", " edge ", 0);
    mapper.SetOptions(2);
    Transfer();
    ASSERT_EQ(world->transfers.size(), 2u);
    EXPECT_EQ(world->transfers[0].targets.size(), 8u);
    EXPECT_EQ(world->transfers[1].targets, Oids({200, 201}));
    // Nothing that was just transferred had its mappings cleared.
    for (const auto& clear : world->mappingClears) {
        for (qint32 oid : clear.oids) {
            EXPECT_NE(oid, 200);
            EXPECT_NE(oid, 201);
        }
    }
}

TEST_F(ResultsTransferTest, GetMappedNamesSplitsACellTheSetDoesNotKnow) {
    TabModel& tab = mapper.Tab(TabKind::Stream);
    // The set has no key K, so the text is cut at each ";" and the parts are trimmed. Parts that
    // end up empty are dropped, as the second case shows, and the last cell gives no names at all,
    // not even A.
    EXPECT_EQ(GetMappedNames(tab, "A; B;C", "K", 0), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(GetMappedNames(tab, "A;; ", "K", 0), (QStringList{"A"}));
    EXPECT_TRUE(GetMappedNames(tab, "A; ... ...B", "K", 0).isEmpty());
}

TEST_F(ResultsTransferTest, ABlankTableStillClearsWhatWasMappedAtLoad) {
    // P1 was mapped onto S1 at load; the row was unmapped by hand since.
    TabModel& tab =
        Tab(TabKind::Stream, Set({Obj(10, "S1", {20}), Obj(11, "S2")}), Set({Obj(20, "P1", {10})}));
    MappingActions::UnMapRow(tab);
    ASSERT_TRUE(tab.Table().IsBlankRow(1));
    mapper.SetOptions(2);
    Transfer();
    EXPECT_TRUE(world->transfers.empty());
    // The source side is cleared first, then the target side. S2 never had a reference, so it is
    // not sent.
    ASSERT_EQ(world->mappingClears.size(), 2u);
    EXPECT_EQ(world->mappingClears[0].oids, Oids({10}));
    EXPECT_EQ(world->mappingClears[0].caseOid, 2);
    EXPECT_EQ(world->mappingClears[1].oids, Oids({20}));
}

// Locked objects are shown nowhere and never unmapped: neither they nor
// the mappings onto them are cleared, and a source whose only mapping is
// onto a locked target is not deleted.
TEST_F(ResultsTransferTest, LockedObjectsKeepTheirMappingsAndTheirSourcesStay) {
    TabModel& tab =
        Tab(TabKind::Stream,
            Set({Obj(10, "S1", {29}), Obj(11, "S2", {20}), Obj(12, "S3"), Obj(13, "S4", {29, 21})}),
            Set({Obj(20, "P1", {11}), Obj(21, "P2", {13}), Obj(29, "LOCKED", {10, 13}, false)}));
    // S2 -> P1 and S4 -> P2 came from the load; the user unmaps S4 -> P2.
    const int row = tab.Table().FindKeyRow("S4", 0);
    ASSERT_GT(row, 0);
    // UnMapRow works on the selected row, so S4's row has to be selected first.
    MappingActions::SelectGridRow(tab, row);
    MappingActions::UnMapRow(tab);
    // S1 counts as unmapped in the list because its one target is not shown, yet it still holds a
    // reference. That reference is what keeps it from being deleted.
    ASSERT_TRUE(tab.SourceList().Entries().contains("S1"));
    mapper.SetOptions(2 | 16);
    Transfer();
    for (const auto& clear : world->mappingClears)
        EXPECT_EQ(std::count(clear.oids.begin(), clear.oids.end(), 29), 0);
    // S4 loses P2 but keeps the locked target; P2 loses S4.
    ASSERT_EQ(world->mappingClears.size(), 2u);
    EXPECT_EQ(world->mappingClears[0].oids, Oids({13}));
    EXPECT_EQ(world->mappingClears[1].oids, Oids({21}));
    // Only 21 goes. The remaining 29 makes S4 a mapped object still, so the deletion passes it
    // over.
    EXPECT_EQ(tab.SourceObject("S4")->References().Items(), Oids({29}));
    EXPECT_EQ(tab.TargetObject("LOCKED")->References().Items(), Oids({10, 13}));
    // Only S3 is unmapped in the workspace; S1 and S4 stay listed and stored.
    ASSERT_EQ(world->deletions.size(), 1u);
    std::vector<qint32> deleted;
    // Entries that are not positive are no OIDs of objects, so they are left out of the
    // comparison.
    for (qint32 oid : world->deletions[0])
        if (oid > 0) deleted.push_back(oid);
    EXPECT_EQ(deleted, Oids({12}));
    EXPECT_EQ(tab.SourceList().Entries(), (QStringList{"S1", "S4"}));
    EXPECT_EQ(tab.SourceObject("S3"), nullptr);
}

TEST_F(ResultsTransferTest, UnmappedStreamsAreDeletedInOneCall) {
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1"), Obj(11, "S2"), Obj(12, "S3")}),
                        Set({Obj(20, "P1")}));
    // P1 is the same process stream, OID 20, as the Stream tab's target. It is unmapped on this
    // tab, which puts it next to the deletion without being part of it.
    TabModel& ports = Tab(TabKind::Port, Set({Obj(20, "P1")}), Set({Obj(50, "E1 IN")}));
    mapper.SetOptions(2 | 8 | 16);
    Transfer();
    ASSERT_EQ(world->deletions.size(), 1u);
    EXPECT_EQ(world->deletions[0], Oids({10, 11, 12}));
    EXPECT_EQ(tab.SourceList().ListCount(), 0);
    EXPECT_EQ(tab.Sources()->Count(), 0);
    // A deleted source must be gone from the lookup by OID as well as from the list and the set.
    EXPECT_EQ(tab.FindSource(11), nullptr);
    EXPECT_EQ(ports.SourceList().Entries(), (QStringList{"P1"}));
}

TEST_F(ResultsTransferTest, AFailedDeletionIsReportedAndForgetsNothing) {
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1")}), Set({Obj(20, "P1")}));
    world->deleteFailure = QStringLiteral("V-100 is locked");
    mapper.SetOptions(2 | 16);
    const TransferReport report = Transfer();
    EXPECT_EQ(report.ErrorCount, 1);
    EXPECT_TRUE(report.ErrorXml.contains("Failed to delete unmapped simulation objects"));
    // The workspace still holds S1, so the list and the set have to keep it too.
    EXPECT_EQ(tab.SourceList().Entries(), (QStringList{"S1"}));
    EXPECT_NE(tab.SourceObject("S1"), nullptr);
}

TEST_F(ResultsTransferTest, OneFailingRowIsReportedAndTheOthersAreTransferred) {
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1"), Obj(11, "S2"), Obj(12, "S3")}),
                        Set({Obj(20, "P1"), Obj(21, "P2"), Obj(22, "P3")}));
    MappingActions::AddPair(tab, "S1", "P1", 0);
    MappingActions::AddPair(tab, "S2", "P2", 0);
    MappingActions::AddPair(tab, "S3", "P3", 0);
    // The fake refuses by target OID, so only the middle row, S2 to P2, fails. It records the
    // refused call as well, which is why three transfers are counted.
    world->failTransferTargets = {21};
    mapper.SetOptions(2);
    const TransferReport report = Transfer();
    EXPECT_EQ(world->transfers.size(), 3u);
    // The error entry carries the OID of the target that failed and the kind of its tab.
    EXPECT_TRUE(report.ErrorXml.contains(
        "<WriteView OID=\"21\" Name=\"Stream\"><Att Type=\"Object\" Name=\"Stream\">"
        "<KelvoError Desc=\"Failed to transfer object results\"/>"));
    EXPECT_TRUE(report.ErrorXml.contains("transfer refused"));
    EXPECT_GE(report.ErrorCount, 1);
    // A refused row does not undo its neighbours: the unit of work is still committed, and the
    // follow-up method is called for all three targets.
    EXPECT_EQ(world->calls.last(), "CommitBatch");
    EXPECT_EQ(world->methods.size(), 3u);
}

TEST_F(ResultsTransferTest, AStorageFailureUndoesTheTabAndStopsTheTransfer) {
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1", {20}), Obj(11, "S2")}),
                        Set({Obj(20, "P1", {10}), Obj(21, "P2")}));
    MappingActions::AddPair(tab, "S2", "P2", 0);
    Tab(TabKind::Block, Set({Obj(30, "U1")}), Set({Obj(40, "E1", {30})}));
    // Unlike a refused row, a storage failure ends the run: the tab is rolled back, later tabs are
    // not started, and the deletion asked for by bit 16 does not happen.
    world->transferStorageFailure = true;
    mapper.SetOptions(2 | 4 | 16);
    const TransferReport report = Transfer();
    EXPECT_TRUE(world->calls.contains("RollbackBatch"));
    EXPECT_FALSE(world->calls.contains("CommitBatch"));
    EXPECT_TRUE(world->deletions.empty());
    EXPECT_EQ(world->transfers.size(), 1u);  // the Equipment tab did not run
    EXPECT_TRUE(report.ErrorXml.contains("disk full"));
    // The sets say again what the workspace holds.
    EXPECT_EQ(tab.SourceObject("S2")->References().Count(), 0);
    EXPECT_EQ(tab.SourceObject("S1")->References().Items(), Oids({20}));
    EXPECT_FALSE(tab.SourceObject("S2")->Transferred());
}

TEST_F(ResultsTransferTest, AnIncompleteTabIsPassedOverAndNothingIsDeleted) {
    // The null target set stands for a side that could not be read. Without it, S1 and S2 only
    // look unmapped, and deleting or clearing on that basis would lose real mappings.
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1", {20}), Obj(11, "S2")}), nullptr);
    tab.SetLoadFailure("Unable to retrieve PFD Stream objects: read failed");
    mapper.SetOptions(2 | 16);
    const TransferReport report = Transfer();
    EXPECT_TRUE(world->calls.isEmpty());
    EXPECT_TRUE(report.ErrorXml.contains("The Streams tab was not transferred"));
    EXPECT_EQ(tab.SourceList().ListCount(), 2);
    EXPECT_EQ(tab.SourceObject("S1")->References().Items(), Oids({20}));
}

TEST_F(ResultsTransferTest, WithoutUnitsOfWorkTheRowsAreWrittenCallByCall) {
    // The transfer must still go through when the workspace offers no unit of work; it then runs
    // without a commit.
    world->noUnitsOfWork = true;
    TabModel& tab = Tab(TabKind::Stream, Set({Obj(10, "S1")}), Set({Obj(20, "P1")}));
    MappingActions::AddPair(tab, "S1", "P1", 0);
    mapper.SetOptions(2);
    Transfer();
    EXPECT_EQ(world->transfers.size(), 1u);
    EXPECT_FALSE(world->calls.contains("CommitBatch"));
}

TEST(ResultsTransferLink, LinkPairMarksAndReferencesBoth) {
    CDbObject source, target;
    source.setOID(1);
    target.setOID(2);
    LinkPair(source, target);
    // The second call must change nothing: a reference already held is not added again.
    LinkPair(source, target);
    EXPECT_TRUE(source.Transferred());
    EXPECT_TRUE(target.Transferred());
    EXPECT_EQ(source.References().Items(), Oids({2}));
    EXPECT_EQ(target.References().Items(), Oids({1}));
}

}  // namespace
