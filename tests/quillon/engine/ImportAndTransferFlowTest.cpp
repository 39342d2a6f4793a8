/*
 * Takes one workspace through a whole import and mapped transfer, where each stage builds on what
 * the earlier ones stored. Simulated streams and blocks are written under Corvane, connected,
 * drawn and gathered into the simulation case Base. The mapping calls find them through that case
 * and carry their results to the plant's own objects, with the follow-up calculations run between
 * the transfers. At the end a mapping is cleared, a block is deleted, and the workspace check and
 * the audit log are consulted.
 */
#include "EngineFixture.h"

#include <QDomDocument>

namespace {

// The calls an import and a mapper transfer of the demo plant make, in
// their order, on one workspace; at the end the workspace is clean.
TEST_F(EngineTest, AnImportThenAMappedTransferOfTheDemoPlant) {
    connection->SetApplicationName("KelvoSimImporter");
    data->SetWriteMode(1);
    const qint32 design = CaseOid("Design");

    // Run data with two components.
    QString reply;
    // A suffix such as (2) gives the component index, while a name without one is stored under
    // index 0.
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"RunName", "DEMO-01", ""},
                     {"RunDate", "2026-11-30 14:05", ""},
                     {"RunDescription", "Demo gas-oil separation plant", ""},
                     {"MW(1)", "18.015", ""},
                     {"RefName(1)", "WATER", ""},
                     {"DbName(1)", "WATER", ""},
                     {"MW(2)", "16.043", ""},
                     {"RefName(2)", "METHANE", ""},
                     {"DbName(2)", "METHANE", ""}},
                    reply);

    // Streams and blocks of a new simulation case.
    const qint32 feed = WriteSim("Stream", "Stream", "FEED",
                                 {{"TEMP", "313.15", ""},
                                  {"PRES", "3500", ""},
                                  {"COMPFLOW(1)", "40", ""},
                                  {"COMPFLOW(2)", "60", ""},
                                  {"RefName", "FEED", ""}},
                                 design);
    const qint32 gas1 =
        WriteSim("Stream", "Stream", "GAS1",
                 {{"TEMP", "308", ""}, {"PRES", "3400", ""}, {"RefName", "GAS1", ""}}, design);
    const qint32 v100 = WriteSim("Block", "DRUM3", "V-100",
                                 {{"PDROP", "100", ""}, {"RefName", "V-100", ""}}, design);
    const qint32 x100 = WriteSim("Block", "CENTRIF", "X-100", {{"POWER", "15", ""}}, design);
    // FEED holds no LIQ results here, so this shows only that the method goes through on such a
    // stream.
    objects->RunObjectMethod(*connection, "CopyLiqToLiq1", feed, nullptr, design, 0, {});

    // Connectivity, links and one diagram.
    data->SetConnectivity(*connection, feed, 0, v100, "", "IN");
    // The two block arguments are source and destination, with 0 for an open end: FEED enters
    // V-100 at IN, and GAS1 leaves it at VAP.
    data->SetConnectivity(*connection, gas1, v100, 0, "VAP", "");
    data->LinkStreams(*connection, gas1, feed, "Tie");
    const qint32 diagram = data->CreateDiagram(*connection, "DEMO-01 -14:05", design, 4, 0);
    data->CreateSymbolGraphic(*connection, diagram, v100, 0.1, 0.1, 1, 0, 0, "DRUM3", 0.1, 0.12);
    data->CreateConnectorGraphic(*connection, diagram, feed, 0.05, 0.1,
                                 {ConnectorPoint{0, 0.1f}, ConnectorPoint{0.1f, 0.1f}});
    // The -1 asks for a new case. It gathers two streams, two blocks and the diagram, the five
    // associations counted further down.
    const qint32 simCase =
        data->SaveSimulationCase(*connection, -1, "Base", {feed, gas1, v100, x100, diagram});
    // The write mode stays set on the service between calls, so it is changed for this one write
    // and put back to 1 for the calls after it.
    data->SetWriteMode(0);
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"TransferComplete", "30/11/2026 14:10", ""}}, reply);
    data->SetWriteMode(1);

    // The next import reads the case's objects back under the simulator's view.
    const auto simStreams = data->GetObjects(*connection, "Corvane", "Stream", "", design, "", {});
    EXPECT_EQ(simStreams.Count(), 2);
    const auto simCases = data->GetSimulationCases(*connection);
    ASSERT_EQ(simCases.Count(), 1);
    EXPECT_EQ(simCases.Item(1).OID, simCase);
    EXPECT_EQ(simCases.Item(1).Associations.Count(), 5);

    // The mapper's six sets and the class mappings.
    const auto sources = data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                          "Uo Equipment Transfer", {"Base"});
    // The Base filter narrows the sources to the case's members: FEED and GAS1 here, V-100 and
    // X-100 for the blocks.
    EXPECT_EQ(sources.Count(), 2);
    const auto blockSources = data->GetObjects(*connection, "ObjectMapping", "Block", "R", -1,
                                               "Uo Equipment Transfer", {"Base"});
    EXPECT_EQ(blockSources.Count(), 2);
    const auto names = data->GetMappedClassNames(*connection, "ObjectMapping", "Block", "R", "",
                                                 "Uo Equipment Transfer");
    const auto mappings = data->GetClassMappings(*connection, "ObjectMapping", "Block",
                                                 "Uo Equipment Transfer", names);
    EXPECT_GE(mappings.Count(), 7);
    EXPECT_TRUE(data->IsDerivedClass(*connection, "Tank", "Vessel"));

    // Transfer: stream, block, port; the follow-up calculations.
    const qint32 pFeed = ObjectOid("FEED");  // the seed's process stream comes first
    // Two objects are now called FEED. ObjectOid takes the lowest OID, so it finds the seed's
    // stream, and the transfer below would be pointless if both were the same object.
    EXPECT_NE(pFeed, feed);
    QString document =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                    design, design, {feed}, {pFeed});
    // Needs the component flows that the transfer has just put on the process stream: 40 + 60
    // gives the total of 100, and 60 / 100 the mole fraction 0.6 of component 2.
    objects->RunObjectMethod(*connection, "SumComponents", pFeed, nullptr, design, 0, {});
    const qint32 vessel = ObjectOid("V-100");
    document +=
        data->TransferObjectResults(*connection, "ObjectMapping", "Block", "Uo Equipment Transfer",
                                    design, design, {v100}, {vessel});
    // Follows the block transfer, because the vessel takes its conditions from the streams
    // connected to the simulated drum. Of 313.15 and 308 the larger becomes OPTEMPMAX.
    objects->RunObjectMethod(*connection, "ConditionCurves", vessel, nullptr, design, 0, {});
    // The process stream, a target before, is the source now. The pressure 3500 thus travels from
    // the simulated FEED to the process FEED and on to the port, so this transfer must come after
    // the first.
    document +=
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Stream Port Transfer",
                                    design, design, {pFeed}, {ObjectOid("V-100 IN")});
    QDomDocument doc;
    // The replies are joined one after another and have no common root, so they are wrapped in one
    // element before parsing. A reply that is not well formed fails here.
    ASSERT_TRUE(bool(doc.setContent("<?xml version=\"1.0\"?><Errors>" + document + "</Errors>")));
    EXPECT_EQ(doc.elementsByTagName("KelvoError").count(), 0) << document.toStdString();
    EXPECT_EQ(Result(pFeed, design, "TOTALCOMPFLOW"), "100");
    EXPECT_EQ(Result(pFeed, design, "MOLEFRAC", 2), "0.6");
    EXPECT_EQ(Result(vessel, design, "OPTEMPMAX"), "313.15");
    EXPECT_EQ(Result(ObjectOid("V-100 IN"), design, "PRES"), "3500");

    // Lost mappings are cleared and an unmapped simulation block deleted.
    data->ClearObjectMappings(*connection, "ObjectMapping", "Stream", design, {pFeed},
                              "Stream Port Transfer");
    objects->DeleteWorkspaceObjects(*connection, {x100});
    // Deleting X-100 also takes it out of the simulation case, so five associations become four.
    EXPECT_EQ(data->GetSimulationCases(*connection).Item(1).Associations.Count(), 4);
    ExpectClean();
    // Audit rows carry the application name set on the connection. The count is a lower bound, so
    // further audited steps do not break it.
    EXPECT_GT(
        Db().Scalar("SELECT COUNT(*) FROM audit_log WHERE application = ?", {"KelvoSimImporter"})
            .toInt(),
        15);
}

}  // namespace
