/*
 * Runs the engine's diagram, connector and connectivity calls against a workspace and compares the
 * result with the SQL tables or with what GetDiagrams returns. The tests share one shape: objects
 * are written first, then a diagram, then graphics or connections that refer to both by OID,
 * because those calls refuse an OID that does not exist. Refusals are checked through FailureOf,
 * whose text is empty when the call went through, and by counting rows afterwards. The last two
 * tests read a drawing back through a simulation case, which picks the diagrams to return by
 * listing them as members.
 */
#include "EngineFixture.h"

#include <cmath>
#include <functional>

namespace {

TEST_F(EngineTest, DiagramsHoldSymbolsAndConnectorsWithTheirPoints) {
    const qint32 design = CaseOid("Design");
    const qint32 block = WriteSim("Block", "DRUM3", "V-100", {{"DUTY", "0", ""}}, design);
    const qint32 stream = WriteSim("Stream", "Stream", "FEED", {{"TEMP", "1", ""}}, design);
    const qint32 diagram = data->CreateDiagram(*connection, "DEMO-01 -12:00", design, 3, 2.5);
    // OIDs are handed out in ascending order across kinds: the diagram, its symbol and its
    // connector must each get a higher one than the last, so the order of creation matters to
    // these checks.
    ASSERT_GT(diagram, 1);
    // After the two OIDs come x, y, scale, rotation, flags, symbol name and label position, so
    // 0.25 and 0.125 place the symbol while 0.3 and 0.2 place its label.
    const qint32 symbol = data->CreateSymbolGraphic(*connection, diagram, block, 0.25, 0.125, 1.5,
                                                    90, 7, "DRUM3", 0.3, 0.2);
    EXPECT_GT(symbol, diagram);
    // The empty middle entry is a gap in the line. It must keep its place, so three entries give
    // three rows and the second holds NULL coordinates rather than being dropped.
    const ConnectorPoints points = {ConnectorPoint{0.1f, 0.2f}, std::nullopt,
                                    ConnectorPoint{0.3f, 0.4f}};
    const qint32 connector =
        data->CreateConnectorGraphic(*connection, diagram, stream, 0.15, 0.25, points);
    EXPECT_GT(connector, symbol);

    // No WHERE clause is needed, as this test creates a single diagram.
    const auto row = Db().Row("SELECT name, case_oid, sheet_size, diagram_value FROM diagrams");
    EXPECT_EQ((*row)[0].toString(), "DEMO-01 -12:00");
    EXPECT_EQ((*row)[1].toInt(), design);
    EXPECT_EQ((*row)[2].toInt(), 3);
    EXPECT_DOUBLE_EQ((*row)[3].toDouble(), 2.5);
    const auto sym = Db().Row(
        "SELECT object_oid, x, y, scale, rotate, flags, symbol FROM"
        " diagram_symbols WHERE oid = ?",
        {symbol});
    EXPECT_EQ((*sym)[0].toInt(), block);
    EXPECT_DOUBLE_EQ((*sym)[1].toDouble(), 0.25);
    EXPECT_EQ((*sym)[5].toInt(), 7);
    EXPECT_EQ((*sym)[6].toString(), "DRUM3");
    const auto stored = Db().Rows(
        "SELECT position, x, y FROM connector_points WHERE"
        " connector_oid = ? ORDER BY position",
        {connector});
    // The size has to be asserted before the rows are indexed; ordering by position makes index 1
    // the gap.
    ASSERT_EQ(stored.size(), 3u);
    // Points are given as floats, so they are compared with float tolerance, unlike the double
    // coordinates of the symbol.
    EXPECT_FLOAT_EQ(stored[0][1].toFloat(), 0.1f);
    EXPECT_TRUE(stored[1][1].isNull());
    EXPECT_FLOAT_EQ(stored[2][2].toFloat(), 0.4f);
    ExpectClean();
}

TEST_F(EngineTest, DiagramCallsRefuseBadArguments) {
    const qint32 design = CaseOid("Design");
    // Sheet size 5 is refused, while 4, used for the next diagram with the same arguments
    // otherwise, is accepted.
    EXPECT_TRUE(FailureOf([&] {
                    data->CreateDiagram(*connection, "D", design, 5, 0);
                }).startsWith("<KelvoError"));
    const qint32 diagram = data->CreateDiagram(*connection, "D", design, 4, 0);
    // Each of the three symbol calls spoils one argument and keeps the rest plausible: an unknown
    // object, then an unknown diagram, then an x that is not a number.
    EXPECT_FALSE(FailureOf([&] {
                     data->CreateSymbolGraphic(*connection, diagram, 999999, 0, 0, 1, 0, 0, "X", 0,
                                               0);
                 }).isEmpty());
    EXPECT_FALSE(FailureOf([&] {
                     data->CreateSymbolGraphic(*connection, 999999, ObjectOid("V-100"), 0, 0, 1, 0,
                                               0, "X", 0, 0);
                 }).isEmpty());
    EXPECT_FALSE(FailureOf([&] {
                     data->CreateSymbolGraphic(*connection, diagram, ObjectOid("V-100"), NAN, 0, 1,
                                               0, 0, "X", 0, 0);
                 }).isEmpty());
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM diagram_symbols").toInt(), 0);
}

TEST_F(EngineTest, ConnectivityKeepsOneRowPerStreamAndLinksJoinStreams) {
    const qint32 design = CaseOid("Design");
    const qint32 b1 = WriteSim("Block", "DRUM3", "B1", {{"DUTY", "0", ""}}, design);
    const qint32 b2 = WriteSim("Block", "CENTPUMP", "B2", {{"DUTY", "0", ""}}, design);
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design);
    // A block OID of 0 means that end is not connected. It is stored as NULL, not as 0.
    data->SetConnectivity(*connection, s1, b1, 0, "OUT", "");
    auto row = Db().Row(
        "SELECT from_oid, to_oid, from_port, to_port FROM stream_connectivity"
        " WHERE stream_oid = ?",
        {s1});
    EXPECT_EQ((*row)[0].toInt(), b1);
    EXPECT_TRUE((*row)[1].isNull());
    EXPECT_EQ((*row)[3].toString(), "");
    // The second call for the same stream replaces its row: the count stays 1 and to_oid turns
    // from NULL into b2.
    data->SetConnectivity(*connection, s1, b1, b2, "OUT", "IN");
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM stream_connectivity").toInt(), 1);
    EXPECT_EQ(Db().Scalar("SELECT to_oid FROM stream_connectivity").toInt(), b2);
    EXPECT_FALSE(
        FailureOf([&] { data->SetConnectivity(*connection, s1, 777777, 0, "", ""); }).isEmpty());

    data->LinkStreams(*connection, s1, s2, "Merge");
    // Linking the same pair again overwrites the kind, so one row remains and it says Tie. A
    // stream linked to itself is refused further down.
    data->LinkStreams(*connection, s1, s2, "Tie");
    const auto links = Db().Rows("SELECT first_oid, second_oid, kind FROM stream_links");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0][2].toString(), "Tie");
    EXPECT_FALSE(FailureOf([&] { data->LinkStreams(*connection, s1, s1, "X"); }).isEmpty());
    ExpectClean();
}

// The checks before a graphic or a connection name the first missing one
// and store nothing.
TEST_F(EngineTest, MissingDiagramStreamOrBlockIsNamedInOrder) {
    const qint32 design = CaseOid("Design");
    const qint32 b1 = WriteSim("Block", "DRUM3", "B1", {{"DUTY", "0", ""}}, design);
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 diagram = data->CreateDiagram(*connection, "PFD", design, 2, 1.0);
    // The lambdas capture the test's locals by reference, so the cases must run while those are in
    // scope, as the loop below does.
    struct Case {
        std::function<void()> Call;
        // The trailing space ends the number, so "Object 888801 " cannot match a longer OID that
        // begins with the same digits.
        QString Named;
    };
    // Every missing OID has its own number, which shows which check spoke first. Connectivity is
    // checked as stream, from block, to block: with all three missing 888801 is named, with a real
    // stream 888802. A from block of 0 is skipped, so 888803 is named next. For graphics the
    // diagram is checked before the object.
    const std::vector<Case> cases = {
        {[&] { data->SetConnectivity(*connection, 888801, 888802, 888803, "", ""); },
         "Object 888801 "},
        {[&] { data->SetConnectivity(*connection, s1, 888802, 888803, "", ""); }, "Object 888802 "},
        {[&] { data->SetConnectivity(*connection, s1, 0, 888803, "", ""); }, "Object 888803 "},
        {[&] { data->SetConnectivity(*connection, s1, b1, 888803, "", ""); }, "Object 888803 "},
        {[&] { data->CreateSymbolGraphic(*connection, 888804, 888805, 0, 0, 1, 0, 0, "X", 0, 0); },
         "Diagram 888804 "},
        {[&] { data->CreateSymbolGraphic(*connection, diagram, 888805, 0, 0, 1, 0, 0, "X", 0, 0); },
         "Object 888805 "},
        {[&] { data->CreateConnectorGraphic(*connection, 888804, s1, 0, 0, {}); },
         "Diagram 888804 "},
        {[&] { data->CreateConnectorGraphic(*connection, diagram, 888805, 0, 0, {}); },
         "Object 888805 "},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A call that wrongly succeeds leaves the text empty, so it fails the same check as a
        // wrong name does.
        const QString failure = FailureOf(cases[i].Call);
        EXPECT_TRUE(failure.contains(cases[i].Named))
            << "case " << i << ": " << failure.toStdString();
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM stream_connectivity").toInt(), 0);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM diagram_symbols").toInt(), 0);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM diagram_connectors").toInt(), 0);
    // The same stream and block are accepted once nothing is missing, so the refusals above came
    // from the unknown OIDs.
    data->SetConnectivity(*connection, s1, b1, 0, "OUT", "");
    EXPECT_EQ(Db().Scalar("SELECT from_oid FROM stream_connectivity").toInt(), b1);
}

}  // namespace

namespace {

// A case's diagrams come back in member order with their whole drawing, the
// objects' names, model codes and connectivity, and the run's description.
TEST_F(EngineTest, GetDiagramsAnswersTheCaseMembersWithTheirDrawing) {
    const qint32 design = CaseOid("Design");
    QString reply;
    // The run description is stored as a view of the Design case, not on a diagram; the diagrams
    // drawn in that case are expected to report it.
    data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                    {{"RunDescription", "Run 5", ""}}, reply);
    const qint32 drum = WriteSim("Block", "DRUM3", "V-100", {{"DUTY", "0", ""}}, design);
    const qint32 pump = WriteSim("Block", "CENTPUMP", "P-1", {{"DUTY", "0", ""}}, design);
    const qint32 feed = WriteSim("Stream", "Stream", "FEED", {{"TEMP", "1", ""}}, design);
    const qint32 main = data->CreateDiagram(*connection, "Run 5 -12:00", design, 2, 1.5);
    const qint32 h1 = data->CreateDiagram(*connection, "Run 5.H1 -12:01", design, 4, 0);
    // Belongs to the same Design case but is left out of the simulation case below, so neither it
    // nor its pump symbol may appear in the answer.
    const qint32 other = data->CreateDiagram(*connection, "Elsewhere -12:02", design, 4, 0);
    data->CreateSymbolGraphic(*connection, main, drum, 0.25, 0.125, 1.5, 90, 7, "DRUM3", 0.3, 0.2);
    data->CreateSymbolGraphic(*connection, main, pump, 0.05, 0.125, 1, 0, 0, "PUMP", 0.05, 0.1);
    data->CreateSymbolGraphic(*connection, other, pump, 0, 0, 1, 0, 0, "PUMP", 0, 0);
    data->CreateConnectorGraphic(
        *connection, main, feed, 0.15, 0.25,
        {ConnectorPoint{0.1f, 0.2f}, std::nullopt, ConnectorPoint{0.3f, 0.4f}});
    // Set after the connector was drawn, so the ends reported for the connector have to reflect
    // connectivity written later than the graphic.
    data->SetConnectivity(*connection, feed, pump, drum, "OUT", "IN");
    // h1 is listed before main although main was created first, so member order and OID order
    // differ. The blocks and the stream are members too and must not be counted as diagrams.
    const qint32 simCase =
        data->SaveSimulationCase(*connection, -1, "Base", {drum, pump, feed, h1, main});

    const auto diagrams = data->GetDiagrams(*connection, simCase);
    ASSERT_EQ(diagrams.Count(), 2);
    // Item counts from 1: h1 is item 1 and main is item 2.
    const DiagramRecord& first = diagrams.Item(1);
    EXPECT_EQ(first.OID, h1);
    // A diagram with nothing drawn on it still comes back, and without symbols of its neighbours.
    EXPECT_TRUE(first.Symbols.empty());
    const DiagramRecord& d = diagrams.Item(2);
    EXPECT_EQ(d.OID, main);
    EXPECT_EQ(d.Name, "Run 5 -12:00");
    EXPECT_EQ(d.CaseOID, design);
    EXPECT_EQ(d.CaseName, "Design");
    EXPECT_EQ(d.SheetSizeCode, 2);
    EXPECT_DOUBLE_EQ(d.Value, 1.5);
    EXPECT_EQ(d.RunDescription, "Run 5");
    EXPECT_EQ(d.Application, "Corvane");
    ASSERT_EQ(d.Symbols.size(), 2u);
    // Symbols are expected in the order they were drawn, the drum before the pump.
    const DiagramSymbolRecord& s = d.Symbols[0];
    EXPECT_EQ(s.ObjectOID, drum);
    EXPECT_EQ(s.ObjectName, "V-100");
    EXPECT_EQ(s.ApplicationClass, "DRUM3");
    EXPECT_EQ(s.Symbol, "DRUM3");
    EXPECT_DOUBLE_EQ(s.X, 0.25);
    EXPECT_DOUBLE_EQ(s.Y, 0.125);
    EXPECT_DOUBLE_EQ(s.Scale, 1.5);
    EXPECT_DOUBLE_EQ(s.Rotate, 90);
    EXPECT_EQ(s.Flags, 7);
    EXPECT_DOUBLE_EQ(s.LabelX, 0.3);
    EXPECT_DOUBLE_EQ(s.LabelY, 0.2);
    EXPECT_EQ(d.Symbols[1].ObjectName, "P-1");
    ASSERT_EQ(d.Connectors.size(), 1u);
    const DiagramConnectorRecord& c = d.Connectors[0];
    EXPECT_EQ(c.ObjectOID, feed);
    EXPECT_EQ(c.ObjectName, "FEED");
    EXPECT_DOUBLE_EQ(c.LabelX, 0.15);
    // The ends come from the stream's connectivity, pump to drum; CreateConnectorGraphic was never
    // given them.
    EXPECT_EQ(c.FromOID, pump);
    EXPECT_EQ(c.ToOID, drum);
    ASSERT_EQ(c.Points.size(), 3u);
    // Asserted, because the next line dereferences the point. The gap at index 1 must come back as
    // an empty entry.
    ASSERT_TRUE(c.Points[0]);
    EXPECT_FLOAT_EQ(float(c.Points[0]->X), 0.1f);
    EXPECT_FALSE(c.Points[1]);
    EXPECT_FLOAT_EQ(float(c.Points[2]->Y), 0.4f);
}

TEST_F(EngineTest, GetDiagramsOfACaseWithoutDiagramsIsEmptyAndOfNoCaseAFailure) {
    const qint32 design = CaseOid("Design");
    const qint32 drum = WriteSim("Block", "DRUM3", "V-100", {{"DUTY", "0", ""}}, design);
    const qint32 simCase = data->SaveSimulationCase(*connection, -1, "Base", {drum});
    // A case holding just a block is valid and gives an empty collection, whereas an unknown case
    // OID is a failure that names the number.
    EXPECT_TRUE(data->GetDiagrams(*connection, simCase).IsEmpty());
    const QString failure = FailureOf([&] { data->GetDiagrams(*connection, 424242); });
    EXPECT_TRUE(failure.startsWith("<KelvoError")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("424242"));
}

}  // namespace
