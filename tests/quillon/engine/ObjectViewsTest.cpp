/*
 * Exercises GetObjects through the engine fixture, checking which rows come back for a given view,
 * usage, access code, association and case list. Some tests read only what the workspace already
 * holds; others first store simulation objects with WriteSim, then link them with
 * TransferObjectResults or group them with SaveSimulationCase, and read the lists afterwards. The
 * order matters because the later calls take the oids that WriteSim returns.
 */
#include "EngineFixture.h"

#include <QSet>

namespace {

// Keeps the order of the rows, so comparing the result with a QStringList checks the order of the
// answer as well as its content.
QStringList Names(const WorkspaceList<WorkspaceObjectRecord>& rows) {
    QStringList names;
    for (const auto& row : rows) names << row.Name;
    return names;
}

// Gives the first row of that name, or null when there is none. The pointer leads into the list
// passed in, so callers hold the list in a local variable for as long as they use the row.
const WorkspaceObjectRecord* Named(const WorkspaceList<WorkspaceObjectRecord>& rows,
                                   const QString& name) {
    for (const auto& row : rows)
        if (row.Name == name) return &row;
    return nullptr;
}

TEST_F(EngineTest, WriteSideOfStreamsAnswersProcessStreamsWithDerivedClasses) {
    const auto rows = data->GetObjects(*connection, "ObjectMapping", "Stream", "W",
                                       CaseOid("Design"), "Uo Equipment Transfer", {});
    EXPECT_EQ(rows.Count(), 25);
    const auto* feed = Named(rows, "FEED");
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->Class, "Primary Stream");
    EXPECT_EQ(feed->ClassDisplayName, "Primary Stream");
    EXPECT_TRUE(feed->CanEdit);
    // A parent of 0 means the stream belongs to no other object; a port, by contrast, carries the
    // oid of its block, as the next test checks with V-100.
    EXPECT_EQ(feed->Parent, 0);
    EXPECT_TRUE(feed->MappedOIDs.IsEmpty());
    ASSERT_TRUE(Named(rows, "Steam Supply"));
    EXPECT_FALSE(Named(rows, "Steam Supply")->CanEdit);
}

TEST_F(EngineTest, WriteSideOfBlocksAnswersEquipmentAndPortsAnswerPortTargets) {
    const qint32 design = CaseOid("Design");
    const auto equipment = data->GetObjects(*connection, "ObjectMapping", "Block", "W", design,
                                            "Uo Equipment Transfer", {});
    EXPECT_EQ(equipment.Count(), 15);
    EXPECT_TRUE(Names(equipment).contains("TK-100"));  // Tank derives from Vessel
    const auto ports = data->GetObjects(*connection, "ObjectMapping", "Stream", "W", design,
                                        "Stream Port Transfer", {});
    ASSERT_TRUE(Named(ports, "V-100 IN"));
    EXPECT_EQ(Named(ports, "V-100 IN")->Parent, ObjectOid("V-100"));
    const auto portSources = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                              "Stream Port Transfer", {"Base"});
    EXPECT_EQ(portSources.Count(), 25);  // engineering objects: never narrowed by the case
}

TEST_F(EngineTest, ReadSideIsNarrowedToTheNamedSimulationCaseAndItsChildren) {
    const qint32 design = CaseOid("Design");
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design);
    const qint32 h1 = WriteSim("Block", "HIERARCHY", "H1", {{"DUTY", "1", ""}}, design);
    const qint32 b1 = WriteSim("Block", "DRUM2", "B1", {{"DUTY", "1", ""}}, design);
    // Linking H1 to B1 under XREFERENCE is what makes B1 a child of H1: the block row further down
    // has H1's oid as its Parent.
    data->TransferObjectResults(*connection, "XREFERENCE", "Block", "Uo Equipment Transfer", -1, -1,
                                {h1}, {b1});
    // Base is given H1 but not B1, so B1 can reach the list for Base only as a child of H1. S2
    // goes into another case and must stay out.
    data->SaveSimulationCase(*connection, -1, "Base", {s1, h1});
    data->SaveSimulationCase(*connection, -1, "Other", {s2});

    auto streams = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                    "Uo Equipment Transfer", {"Base"});
    EXPECT_EQ(Names(streams), QStringList{"S1"});
    auto blocks = data->GetObjects(*connection, "ObjectMapping", "Block", "R", -1,
                                   "Uo Equipment Transfer", {"Base"});
    EXPECT_EQ(Names(blocks), (QStringList{"H1", "B1"}));
    EXPECT_EQ(Named(blocks, "B1")->Parent, h1);
    // An empty case list switches the narrowing off, so the streams of both cases come back.
    streams = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                               "Uo Equipment Transfer", {});
    EXPECT_EQ(Names(streams), (QStringList{"S1", "S2"}));
    // A case name that was not saved gives an empty list, neither a failure nor the unnarrowed
    // rows.
    streams = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                               "Uo Equipment Transfer", {"Nobody"});
    EXPECT_TRUE(streams.IsEmpty());
}

TEST_F(EngineTest, SimulatorViewAnswersThatApplicationsObjectsWithTheirReferenceNames) {
    const qint32 design = CaseOid("Design");
    WriteSim("Stream", "Stream", "FEED", {{"RefName", "FEED", ""}}, design);
    // Stored under another application in the same process case, so the view below must leave it
    // out; the calls without that argument store under the default application.
    WriteSim("Stream", "Stream", "B-FEED", {{"RefName", "B-FEED", ""}}, design, nullptr, -1,
             "Brantel");
    WriteSim("Block", "DRUM3", "V-100", {{"RefName", "V-100", ""}}, design);
    const auto rows = data->GetObjects(*connection, "Corvane", "Stream", "", design, "", {});
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Item(1).Name, "FEED");
    EXPECT_EQ(rows.Item(1).Class, "Simulation Stream");
    ASSERT_EQ(rows.Item(1).SimulatorNames.Count(), 1);
    EXPECT_EQ(rows.Item(1).SimulatorNames.Item(1), "FEED");
    EXPECT_TRUE(rows.Item(1).MappedOIDs.IsEmpty());
    EXPECT_TRUE(data->GetObjects(*connection, "Pellora", "Block", "", design, "", {}).IsEmpty());
}

TEST_F(EngineTest, MappingViewColumnFourHoldsTheStoredMappingsOfTheAssociation) {
    const qint32 design = CaseOid("Design");
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    const qint32 feed = ObjectOid("FEED");
    const qint32 oil1 = ObjectOid("OIL1");
    // One source goes to two targets, so the mapping is seen from both ends: S1 lists FEED and
    // OIL1 in the order given here, while FEED lists S1 alone.
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {feed, oil1});
    const auto sources = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                          "Uo Equipment Transfer", {});
    EXPECT_EQ(Named(sources, "S1")->MappedOIDs.Items(), (std::vector<qint32>{feed, oil1}));
    const auto targets = data->GetObjects(*connection, "ObjectMapping", "Stream", "W", design,
                                          "Uo Equipment Transfer", {});
    EXPECT_EQ(Named(targets, "FEED")->MappedOIDs.Items(), std::vector<qint32>{s1});
    // The other association knows nothing of them.
    const auto ports = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                        "Stream Port Transfer", {});
    EXPECT_TRUE(Named(ports, "FEED")->MappedOIDs.IsEmpty());

    // The cleared mapping is chosen by its target, FEED, so the pair of S1 and OIL1 has to
    // survive.
    data->ClearObjectMappings(*connection, "ObjectMapping", "Stream", design, {feed},
                              "Uo Equipment Transfer");
    const auto after = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                        "Uo Equipment Transfer", {});
    EXPECT_EQ(Named(after, "S1")->MappedOIDs.Items(), std::vector<qint32>{oil1});
}

TEST_F(EngineTest, GetObjectsRefusesAnUnknownAccessCode) {
    EXPECT_TRUE(FailureOf([&] {
                    data->GetObjects(*connection, "ObjectMapping", "Stream", "X", -1,
                                     "Uo Equipment Transfer", {});
                }).startsWith("<KelvoError"));
}

}  // namespace
