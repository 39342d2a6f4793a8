/*
 * Tests deleting and creating workspace objects, with most of the weight on what a deletion takes
 * along. Objects are written and tied together through the data interface, deleted through the
 * objects interface, and the tables are then queried directly for leftovers. Rows that belong to a
 * deleted object must go, while objects that merely refer to it stay and lose the reference.
 * Refused calls and a list larger than one internal group are covered as well.
 */
#include "EngineFixture.h"

namespace {

// Binds the OID to a single placeholder, so the query on object_mappings, which needs it twice,
// calls Scalar itself.
int Count(quillon::WorkspaceDatabase& db, const QString& sql, qint32 oid) {
    return db.Scalar(sql, {oid}).toInt();
}

TEST_F(EngineTest, DeletingAnObjectRemovesEverythingThatHangsOnIt) {
    const qint32 design = CaseOid("Design");
    const qint32 block = WriteSim("Block", "DRUM3", "V-100", {{"DUTY", "5", ""}}, design);
    const qint32 child = WriteSim("Block", "DRUM2", "V-100A", {{"DUTY", "1", ""}}, design);
    const qint32 s1 = WriteSim("Stream", "Stream", "FEED", {{"TEMP", "300", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "GAS1", {{"TEMP", "300", ""}}, design);
    // This ties the two blocks together, so that deleting V-100 has to clear the parent of V-100A
    // without deleting it.
    data->TransferObjectResults(*connection, "XREFERENCE", "Block", "Uo Equipment Transfer", -1, -1,
                                {block}, {child});
    data->TransferObjectResults(*connection, "ObjectMapping", "Block", "Uo Equipment Transfer",
                                design, design, {block}, {ObjectOid("V-100")});
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {ObjectOid("FEED")});
    // A 0 stands for an open end: s1 enters the block from nowhere and s2 leaves it to nowhere.
    data->SetConnectivity(*connection, s1, 0, block, "", "IN");
    data->SetConnectivity(*connection, s2, block, 0, "VAP", "");
    data->LinkStreams(*connection, s1, s2, "Tie");
    const qint32 diagram = data->CreateDiagram(*connection, "D", design, 4, 0);
    data->CreateSymbolGraphic(*connection, diagram, block, 0, 0, 1, 0, 0, "DRUM3", 0, 0);
    data->CreateConnectorGraphic(*connection, diagram, s1, 0, 0,
                                 {ConnectorPoint{0, 0}, ConnectorPoint{1, 1}});
    // Two of the four members are about to be deleted and two stay, which shows whether the order
    // of the rest is kept.
    data->SaveSimulationCase(*connection, -1, "Base", {block, s1, s2, diagram});

    // The -1, the 0 and the unknown 987654 are passed over and do not stop the deletion of the
    // real objects around them.
    objects->DeleteWorkspaceObjects(*connection, {-1, block, s1, 0, 987654});

    for (qint32 oid : {block, s1}) {
        EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM objects WHERE oid = ?", oid), 0);
        EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM results WHERE oid = ?", oid), 0);
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings WHERE source_oid = ? OR"
                              " target_oid = ?",
                              {oid, oid})
                      .toInt(),
                  0);
        EXPECT_EQ(
            Count(Db(), "SELECT COUNT(*) FROM simulation_case_members WHERE member_oid = ?", oid),
            0);
        EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM diagram_symbols WHERE object_oid = ?", oid), 0);
        EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM diagram_connectors WHERE object_oid = ?", oid),
                  0);
        EXPECT_EQ(Count(Db(), "SELECT COUNT(*) FROM stream_links WHERE first_oid = ?", oid), 0);
    }
    // The points are not tied to the stream directly but to its connector. It was the only
    // connector drawn, so the whole table must be empty.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM connector_points").toInt(), 0);
    EXPECT_EQ(
        Db().Scalar("SELECT COUNT(*) FROM stream_connectivity WHERE stream_oid = ?", {s1}).toInt(),
        0);
    // What stays keeps its own data, without the links to the deleted ones.
    EXPECT_TRUE(Db().Scalar("SELECT from_oid FROM stream_connectivity WHERE stream_oid = ?", {s2})
                    .isNull());
    // The child outlives its parent and becomes an object without one.
    EXPECT_TRUE(Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {child}).isNull());
    EXPECT_EQ(Result(s2, design, "TEMP"), "300");
    // From block, s1, s2, diagram the case keeps s2, diagram, in that order.
    EXPECT_EQ(data->GetSimulationCases(*connection).Item(1).Associations.Items(),
              (std::vector<qint32>{s2, diagram}));
    ExpectClean();

    // A diagram is deleted by its OID like any other object, and its own row in diagrams has to go
    // with it.
    objects->DeleteWorkspaceObjects(*connection, {diagram});
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM diagrams").toInt(), 0);
    ExpectClean();
}

TEST_F(EngineTest, TheRunDataObjectCannotBeDeletedAndARefusalDeletesNothing) {
    const qint32 feed = ObjectOid("FEED");
    EXPECT_TRUE(FailureOf([&] {
                    // The deletable object stands before the refused one, so a call that deleted
                    // as it went would already have removed FEED.
                    objects->DeleteWorkspaceObjects(*connection, {feed, 1});
                }).startsWith("<KelvoError"));
    EXPECT_EQ(ObjectOid("FEED"), feed);
}

// Deletion works on groups of OIDs: a call larger than one group, with
// repeats, removes every object and what hangs on it, and nothing else.
TEST_F(EngineTest, ManyObjectsAreDeletedInOneCallAcrossGroups) {
    const qint32 design = CaseOid("Design");
    const qint32 block = WriteSim("Block", "DRUM3", "D", {{"DUTY", "1", ""}}, design);
    std::vector<qint32> doomed;
    // Each stream brings a result and a connection to the shared block, so leftovers can be
    // counted by table.
    for (int i = 0; i < 450; ++i) {
        const qint32 oid = WriteSim("Stream", "Stream", QStringLiteral("S%1").arg(i),
                                    {{"TEMP", "300", ""}}, design);
        data->SetConnectivity(*connection, oid, block, 0, "OUT", "");
        doomed.push_back(oid);
    }
    // The last stream is taken off the list to be the survivor, which leaves 449 to delete.
    const qint32 kept = doomed.back();
    doomed.pop_back();
    data->SaveSimulationCase(*connection, -1, "Base", {doomed.front(), kept, block});
    doomed.push_back(doomed.front());  // a repeat is passed over
    objects->DeleteWorkspaceObjects(*connection, doomed);
    // The block and the kept stream remain. The condition on the application leaves out the
    // objects that came with the seed.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM objects WHERE application = 'Corvane'").toInt(), 2);
    // The one connection left is that of the kept stream, whose block was not deleted.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM stream_connectivity").toInt(), 1);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM results WHERE oid = ?", {kept}).toInt(), 1);
    EXPECT_EQ(data->GetSimulationCases(*connection).Item(1).Associations.Items(),
              (std::vector<qint32>{kept, block}));
    ExpectClean();
}

TEST_F(EngineTest, CreateWorkspaceObjectUsesTheClassAndRefusesAnUnknownOne) {
    // Only the class and the name are given: the usage "Stream" follows from the class, and the
    // object starts out editable with an empty application.
    const qint32 oid = objects->CreateWorkspaceObject(*connection, "Primary Stream", "NEW-1");
    const auto row = Db().Row(
        "SELECT class_name, usage, editable, application FROM objects WHERE"
        " oid = ?",
        {oid});
    EXPECT_EQ((*row)[0].toString(), "Primary Stream");
    EXPECT_EQ((*row)[1].toString(), "Stream");
    EXPECT_EQ((*row)[2].toInt(), 1);
    EXPECT_EQ((*row)[3].toString(), "");
    // An unknown class is refused with its name in the message.
    EXPECT_TRUE(FailureOf([&] {
                    objects->CreateWorkspaceObject(*connection, "Gizmo", "G");
                }).contains("Gizmo"));
}

}  // namespace
