/*
 * Checks how streams, blocks, ports and graphics from a simulation reader become connectivity
 * rows, diagrams and stream links in a workspace. Tests fill the reader and the import's object
 * sets, run the transfer, and look at what the recording workspace received, at the error document
 * and at the echo trace. Reader records and imported objects are tied together by name, and OIDs
 * then identify them in the workspace. The object sets must be filled before the transfer, which
 * dereferences them. Refusals are set up on the workspace by OID or by call number.
 */
#include "ImportFixture.h"

#include "import/Connectivity.h"
#include "import/ConnectivityDiagram.h"
#include "import/ConnectivityTables.h"

#include <random>

namespace {

class ConnectivityTest : public ImportFixture {
protected:
    // Streams and blocks as the import left them in the window's sets.
    void Imported(std::initializer_list<std::pair<const char*, qint32>> streams,
                  std::initializer_list<std::pair<const char*, qint32>> blocks) {
        // Each name is entered twice: in the reader with an identifier such as "S-FEED" or
        // "B-V-100", and in the import's set with its OID. A name present on one side alone cannot
        // be resolved to an OID.
        auto& state = main->Import();
        state.SimStreams = std::make_unique<DbObjectSet>();
        state.SimBlocks = std::make_unique<DbObjectSet>();
        for (auto [name, oid] : streams) {
            reader->streams.Add(
                {QStringLiteral("S-") + QString::fromLatin1(name), QString::fromLatin1(name)});
            ImportPipelineRecord(*state.SimStreams, oid, QString::fromLatin1(name));
        }
        for (auto [name, oid] : blocks) {
            reader->blocks.Add({QStringLiteral("B-") + QString::fromLatin1(name),
                                QStringLiteral("0"), QStringLiteral("DRUM2"),
                                QString::fromLatin1(name)});
            ImportPipelineRecord(*state.SimBlocks, oid, QString::fromLatin1(name));
        }
    }
    // The name serves both as display name and as key in the set, so lookups by name find the
    // object that carries the OID.
    static void ImportPipelineRecord(DbObjectSet& set, qint32 oid, const QString& name) {
        auto object = std::make_shared<CDbObject>();
        object->setOID(oid);
        object->setDisplayName(name);
        set.Add(object, name);
    }
    // Each port gives the stream's name, whether the stream enters the block there, and the port's
    // name. An inlet makes the block the stream's "to" side, an outlet its "from" side. The record
    // is filed under block and sheet, as in "B-V-100@Main", so one block can have different ports
    // on each sheet.
    void Ports(const char* block, const char* sheet,
               std::initializer_list<std::tuple<const char*, bool, const char*>> ports) {
        BlockConnectivity c;
        for (auto [stream, inlet, port] : ports)
            c.Ports.push_back({QString::fromLatin1(stream), inlet, QString::fromLatin1(port)});
        reader->connectivity.insert(
            QStringLiteral("B-%1@%2").arg(QString::fromLatin1(block), QString::fromLatin1(sheet)),
            c);
    }
    void Symbol(const char* block, const char* sheet, float x) {
        BlockGraphic g;
        g.X = x;
        g.Symbol = QStringLiteral("Drum");
        reader->blockGraphics.insert(
            QStringLiteral("B-%1@%2").arg(QString::fromLatin1(block), QString::fromLatin1(sheet)),
            g);
    }
    // A point without a value is a gap in the line and has to reach the stored connector as such.
    void Line(const char* stream, const char* sheet, std::vector<std::optional<GraphicPoint>> pts) {
        StreamGraphic g;
        g.Points = std::move(pts);
        reader->streamGraphics.insert(
            QStringLiteral("S-%1@%2").arg(QString::fromLatin1(stream), QString::fromLatin1(sheet)),
            g);
    }
    // The error document is started before and closed after the transfer, so with no failure it
    // holds just an empty Errors element. Status messages are cleared first, so tests see those of
    // this run alone. The 7 is the case OID that created diagrams must carry. Returned are the
    // OIDs of the diagrams that were made.
    std::vector<qint32> Transfer() {
        auto& state = main->Import();
        std::vector<qint32> caseOids;
        main->ErrorXML().Start();
        statusMessages.clear();
        TransferConnectivity(*main, 7, *reader, *state.SimStreams, *state.SimBlocks, reader->blocks,
                             reader->streams, reader->sheets, caseOids);
        main->ErrorXML().Close();
        return caseOids;
    }
};

TEST(SheetSize, PaperWidthsPickTheCode) {
    // The limits themselves fall to the next code: 0.6 gives 1 but 0.594 gives 2, and 0.3 gives 3
    // but 0.297 gives 4. A width of zero, as when nothing was drawn, gives the last code, 4.
    const std::pair<float, int> rows[] = {{0.9f, 0}, {0.842f, 0}, {0.6f, 1}, {0.594f, 2}, {0.5f, 2},
                                          {0.3f, 3}, {0.297f, 4}, {0.2f, 4}, {0, 4}};
    for (auto [x, code] : rows) {
        // A new maximum for each row, because it can only rise: a shared one would keep the 0.9 of
        // the first row and give code 0 throughout.
        RunningMaximumX maxX;
        maxX.Raise(x);
        EXPECT_EQ(Connectivity::SheetSizeCode(maxX), code) << x;
    }
}

TEST(DiagramNames, DescriptionSheetAndTime) {
    const QString t = QStringLiteral("14:05");
    // The sheet called Main adds nothing to the name, other sheets are appended after a dot, and
    // an empty description is replaced by a fixed text.
    EXPECT_EQ(Connectivity::DiagramName(QStringLiteral("Run 5"), QStringLiteral("Main"), t),
              QStringLiteral("Run 5 -14:05"));
    EXPECT_EQ(Connectivity::DiagramName(QStringLiteral("Run 5"), QStringLiteral("H1"), t),
              QStringLiteral("Run 5.H1 -14:05"));
    EXPECT_EQ(Connectivity::DiagramName(QString(), QStringLiteral("Main"), t),
              QStringLiteral("Norvik Import -14:05"));
}

TEST_F(ConnectivityTest, WithoutTheDiagramNoGraphicIsAskedForOrDrawn) {
    Imported({{"FEED", 10}}, {{"V-100", 20}});
    Ports("V-100", "Main", {{"FEED", true, "IN"}});
    Symbol("V-100", "Main", 0.5f);
    // Ports and a symbol are both present, so the missing diagram is due to this switch and not to
    // a lack of data.
    main->setImportDiagram(false);
    const auto caseOids = Transfer();
    EXPECT_EQ(reader->graphicsAsked, 0);
    EXPECT_TRUE(ws.diagrams.empty());
    EXPECT_TRUE(caseOids.empty());
    // The last message is empty, which clears the status text once the work is done.
    EXPECT_EQ(statusMessages,
              QStringList({QStringLiteral("Retrieving connectivity...Please wait"),
                           QStringLiteral("Transferring connectivity...Please wait"), QString()}));
    // Connectivity does not depend on the diagram switch: the row for FEED is still written.
    ASSERT_EQ(ws.connectivity.size(), 1u);
}

TEST_F(ConnectivityTest, RowsHoldBothSidesAndAnOutletOnlyStreamHasNoToSide) {
    Imported({{"OIL1", 10}, {"PROD", 11}}, {{"V-100", 20}, {"E-101", 21}});
    Ports("V-100", "Main", {{"OIL1", false, "LIQ1"}, {"PROD", false, "LIQ2"}});
    // E-101 completes the OIL1 row that V-100 began, so the two blocks share one row. UNKNOWN was
    // never imported and has no OID, so it leaves no row.
    Ports("E-101", "Main", {{"OIL1", true, "IN"}, {"UNKNOWN", true, "X"}});
    Transfer();
    ASSERT_EQ(ws.connectivity.size(), 2u);
    const auto& oil = ws.connectivity[0];
    EXPECT_EQ(oil.stream, 10);
    EXPECT_EQ(oil.from, 20);
    EXPECT_EQ(oil.to, 21);
    EXPECT_EQ(oil.fromPort, QStringLiteral("LIQ1"));
    EXPECT_EQ(oil.toPort, QStringLiteral("IN"));
    const auto& prod = ws.connectivity[1];
    EXPECT_EQ(prod.stream, 11);
    EXPECT_EQ(prod.from, 20);
    // A side that no block supplied is stored as OID 0 with an empty port name.
    EXPECT_EQ(prod.to, 0);
    EXPECT_EQ(prod.toPort, QString());
}

// Each sheet writes its own row for the stream. The second row starts from what the first one
// stored, so the link across the sheets is complete in the later row.
TEST_F(ConnectivityTest, AStreamCrossingSheetsKeepsTheSideOfTheEarlierSheet) {
    reader->sheets = {QStringLiteral("Main"), QStringLiteral("Compression")};
    Imported({{"GAS1", 10}}, {{"V-100", 20}, {"K-100", 21}});
    Ports("V-100", "Main", {{"GAS1", false, "VAP"}});
    Ports("K-100", "Compression", {{"GAS1", true, "IN"}});
    Transfer();
    // The row of Main knows V-100 as its source; the row of Compression adds K-100 and keeps the
    // source and its port VAP.
    ASSERT_EQ(ws.connectivity.size(), 2u);
    EXPECT_EQ(ws.connectivity[1].from, 20);
    EXPECT_EQ(ws.connectivity[1].to, 21);
    EXPECT_EQ(ws.connectivity[1].fromPort, QStringLiteral("VAP"));
}

TEST_F(ConnectivityTest, AFailingRowIsRecordedAndTheNextOneWritten) {
    Imported({{"FEED", 10}, {"GAS1", 11}}, {{"V-100", 20}});
    Ports("V-100", "Main", {{"FEED", true, "IN"}, {"GAS1", false, "VAP"}});
    // The refusal is tied to the stream's OID, so FEED fails and GAS1, next in the same table, has
    // to go through.
    ws.failConnectivityStreams.insert(10);
    Transfer();
    ASSERT_EQ(ws.connectivity.size(), 1u);
    EXPECT_EQ(ws.connectivity[0].stream, 11);
    // The entry names the stream by OID and name and carries the workspace's own text,
    // "connectivity refused", after the general description.
    EXPECT_TRUE(main->ErrorXML().Text().contains(
        QStringLiteral("<Connectivity OID=\"10\" Name=\"FEED\"><KelvoError Desc=\"Failed to set "
                       "connectivity\"/>connectivity refused</Connectivity>")));
}

TEST_F(ConnectivityTest, OneDiagramPerSheetWithItsSymbolsConnectorsAndSize) {
    reader->sheets = {QStringLiteral("Main"), QStringLiteral("Compression")};
    reader->runDescription = QStringLiteral("Run 5");
    Imported({{"FEED", 10}, {"GAS2", 11}}, {{"V-100", 20}, {"K-100", 21}});
    Symbol("V-100", "Main", 0.2f);
    // The widest x of Main is on the last point, behind a gap and to the right of the symbol at
    // 0.2. A size taken from symbols alone, or one that stopped at the gap, would give code 4
    // instead of 3.
    Line("FEED", "Main", {GraphicPoint{0.1f, 0.1f}, std::nullopt, GraphicPoint{0.35f, 0.2f}});
    Symbol("K-100", "Compression", 0.1f);
    Line("GAS2", "Compression", {GraphicPoint{0.7f, 0.1f}});
    main->setImportDiagram(true);
    const auto caseOids = Transfer();

    ASSERT_EQ(ws.diagrams.size(), 2u);
    EXPECT_TRUE(ws.diagrams[0].name.startsWith(QStringLiteral("Run 5 -")));
    EXPECT_TRUE(ws.diagrams[1].name.startsWith(QStringLiteral("Run 5.Compression -")));
    EXPECT_EQ(ws.diagrams[0].size, 3);  // 0.35 from the last point of FEED
    // The x of 0.7 on this sheet exceeds the earlier 0.35 and gives code 1.
    EXPECT_EQ(ws.diagrams[1].size, 1);  // never smaller than an earlier sheet
    EXPECT_EQ(ws.diagrams[0].caseOid, 7);
    // The OIDs come back in sheet order.
    EXPECT_EQ(caseOids, (std::vector<qint32>{ws.diagrams[0].oid, ws.diagrams[1].oid}));
    ASSERT_EQ(ws.symbols.size(), 2u);
    EXPECT_EQ(ws.symbols[0].diagram, ws.diagrams[0].oid);
    EXPECT_EQ(ws.symbols[0].object, 20);
    ASSERT_EQ(ws.connectors.size(), 2u);
    EXPECT_EQ(ws.connectors[0].object, 10);
    ASSERT_EQ(ws.connectors[0].points.size(), 3u);
    // The gap keeps its place among the three points instead of being dropped.
    EXPECT_FALSE(ws.connectors[0].points[1].has_value());
    EXPECT_EQ(ws.connectors[1].diagram, ws.diagrams[1].oid);
}

TEST_F(ConnectivityTest, ADiagramThatFailsOnTheSecondSheetIsRecordedAndDrawsNothing) {
    reader->sheets = {QStringLiteral("Main"), QStringLiteral("Compression")};
    Imported({{"FEED", 10}}, {{"V-100", 20}, {"K-100", 21}});
    Symbol("V-100", "Main", 0.2f);
    Symbol("K-100", "Compression", 0.2f);
    Line("FEED", "Main", {GraphicPoint{0.1f, 0.1f}});
    // Counts creation calls: the diagram of Main succeeds and that of Compression is refused.
    ws.failDiagramCall = 2;
    main->setImportDiagram(true);
    const auto caseOids = Transfer();
    ASSERT_EQ(ws.diagrams.size(), 1u);
    EXPECT_EQ(caseOids.size(), 1u);
    // K-100 belongs to the sheet without a diagram, so V-100 has the only symbol.
    ASSERT_EQ(ws.symbols.size(), 1u);
    EXPECT_EQ(ws.symbols[0].object, 20);
    const QString doc = main->ErrorXML().Text();
    // With no diagram created there is no OID to report, so the word "Diagram" stands in its
    // place.
    EXPECT_TRUE(
        doc.contains(QStringLiteral("<Diagram OID=\"Diagram\" Name=\"Demo plant.Compression -")));
    EXPECT_TRUE(
        doc.contains(QStringLiteral("<KelvoError Desc=\"Failed to create diagram\"/>no room "
                                    "for a diagram</Diagram>")));
}

TEST_F(ConnectivityTest, AFailingGraphicIsRecordedAndTheNextOneDrawn) {
    Imported({{"FEED", 10}}, {{"V-100", 20}, {"E-101", 21}});
    Symbol("V-100", "Main", 0.2f);
    Symbol("E-101", "Main", 0.3f);
    Line("FEED", "Main", {GraphicPoint{0.1f, 0.1f}});
    // Refuses the symbol of V-100, the first of the two blocks, so E-101 shows whether drawing
    // goes on after a failure.
    ws.failGraphicObjects.insert(20);
    main->setImportDiagram(true);
    const QString echoPath = EnableEcho();
    Transfer();
    // The echo file is closed before its lines are read back below.
    main->CloseEchoFile();
    EXPECT_EQ(ws.symbols.size(), 1u);
    EXPECT_EQ(ws.connectors.size(), 1u);
    EXPECT_TRUE(main->ErrorXML().Text().contains(
        QStringLiteral("<Graphic OID=\"20\" Name=\"V-100\"><KelvoError Desc=\"Failed to create "
                       "graphic object\"/>symbol refused</Graphic>")));
    const QStringList lines = EchoLines(echoPath);
    // The echo describes graphics that were drawn: OID 20 was refused and leaves no line, while
    // OID 21 does.
    EXPECT_FALSE(
        lines.contains(QStringLiteral("    <!-- Creating symbol graphic for object OID 20 -->")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("    <!-- Creating symbol graphic for object OID 21 -->")));
    EXPECT_TRUE(lines.contains(QStringLiteral("</StreamGraphic>")));
}

// Echo on, but its file cannot be written: every graphic and every row is
// still written, and none is recorded as failed.
TEST_F(ConnectivityTest, AnEchoThatCannotBeWrittenNeitherStopsNorMisreportsAWrite) {
    Imported({{"FEED", 10}, {"GAS1", 11}}, {{"V-100", 20}});
    Ports("V-100", "Main", {{"FEED", true, "IN"}, {"GAS1", false, "VAP"}});
    Symbol("V-100", "Main", 0.2f);
    Line("FEED", "Main", {GraphicPoint{0.1f, 0.1f}});
    main->setImportDiagram(true);
    main->setEchoFileEnabled(true);  // no echo file is open
    Transfer();
    EXPECT_EQ(ws.symbols.size(), 1u);
    EXPECT_EQ(ws.connectors.size(), 1u);
    EXPECT_EQ(ws.connectivity.size(), 2u);
    // A failed echo must not be taken for a failed write, so the error document stays empty.
    EXPECT_EQ(main->ErrorXML().Text(), QStringLiteral("<?xml version=\"1.0\"?><Errors></Errors>"));
}

TEST_F(ConnectivityTest, ASheetWithoutGraphicsGetsNoDiagram) {
    Imported({{"FEED", 10}}, {{"V-100", 20}});
    main->setImportDiagram(true);
    Transfer();
    EXPECT_TRUE(ws.diagrams.empty());
    // The reader was asked for graphics and had none, which tells this case apart from the one
    // where diagrams are switched off.
    EXPECT_GT(reader->graphicsAsked, 0);
}

TEST_F(ConnectivityTest, LinksToUnknownStreamsOrFailingLinksAreSkipped) {
    Imported({{"GAS4", 10}, {"OVHD", 11}, {"COND2", 12}, {"OIL2", 13}}, {});
    // Four links, two of which survive. The first names a stream that was not imported, and the
    // second is refused because it starts from OIL2.
    reader->links = std::vector<StreamLink>{
        {QStringLiteral("GAS4"), QStringLiteral("NOWHERE"), QStringLiteral("Merge")},
        {QStringLiteral("OIL2"), QStringLiteral("GAS4"), QStringLiteral("Tie")},
        {QStringLiteral("GAS4"), QStringLiteral("OVHD"), QStringLiteral("Merge")},
        {QStringLiteral("COND2"), QStringLiteral("OIL2"), QStringLiteral("Tie")}};
    // Applies to the first stream of a link. OIL2 is also the second stream of the last link,
    // which is therefore still written.
    ws.failLinkFirst.insert(13);
    Transfer();
    ASSERT_EQ(ws.links.size(), 2u);
    EXPECT_EQ(ws.links[0].first, 10);
    EXPECT_EQ(ws.links[0].second, 11);
    EXPECT_EQ(ws.links[0].kind, QStringLiteral("Merge"));
    EXPECT_EQ(ws.links[1].first, 12);
    // Unlike a refused connectivity row, a skipped or refused link leaves no entry in the error
    // document.
    EXPECT_EQ(main->ErrorXML().Text(), QStringLiteral("<?xml version=\"1.0\"?><Errors></Errors>"));
}

// Returns an index into the table and appends a row when the stream has none. The new row does not
// carry the stream's OID yet: the caller fills it in, and must do so before the next lookup for
// that stream, or another row would be added.
TEST(ConnectivityRows, FindCreatesOnDemandAndFindsAgain) {
    ConnectivityTable table;
    EXPECT_EQ(Connectivity::FindConnectivityRow(10, table), 0);
    table[0].StreamOID = 10;
    EXPECT_EQ(Connectivity::FindConnectivityRow(11, table), 1);
    table[1].StreamOID = 11;
    EXPECT_EQ(Connectivity::FindConnectivityRow(10, table), 0);
    EXPECT_EQ(table.size(), 2u);
}

}  // namespace

namespace {

TEST_F(ConnectivityTest, AStreamNamedLikeADrawnBlockAddsNothingToTheSheet) {
    Imported({{"V-100", 10}}, {{"V-100", 20}});
    Symbol("V-100", "Main", 0.2f);
    // An x of 0.9 would select code 0, so the expected code 4, from the symbol at 0.2, shows that
    // the refused line was left out before the size was worked out.
    Line("V-100", "Main", {GraphicPoint{0.9f, 0.1f}});  // refused: the name is drawn already
    main->setImportDiagram(true);
    Transfer();
    ASSERT_EQ(ws.diagrams.size(), 1u);
    EXPECT_EQ(ws.diagrams[0].size, 4);  // the refused line's 0.9 does not size the sheet
    EXPECT_EQ(ws.symbols.size(), 1u);
    EXPECT_TRUE(ws.connectors.empty());
}

}  // namespace

namespace {

// What a transfer left: the workspace calls of single rows, what they
// stored, the error document and the echo trace (the diagram's name holds
// the time of day and its OID grows from run to run, so their lines are
// left out).
QStringList Left(RecordingWorkspace& ws, const QString& errors, const QStringList& echo) {
    QStringList left;
    // Calls that write many rows at once are left out of the list, since their record depends on
    // how they are made to behave, and the single-row calls and their effects are what must agree.
    static const QStringList manyRows = {QStringLiteral("CreateSymbolGraphics"),
                                         QStringLiteral("CreateConnectorGraphics"),
                                         QStringLiteral("SetConnectivityRows")};
    for (const QString& call : ws.calls)
        if (!manyRows.contains(call)) left << call;
    for (const auto& s : ws.symbols) left << QStringLiteral("symbol %1 %2").arg(s.object).arg(s.x);
    for (const auto& c : ws.connectors) {
        QString line = QStringLiteral("connector %1").arg(c.object);
        // A gap is written as a lone dash, so a lost gap or one in the wrong place changes the
        // line.
        for (const auto& p : c.points)
            line += p ? QStringLiteral(" %1,%2").arg(p->X).arg(p->Y) : QStringLiteral(" -");
        left << line;
    }
    for (const auto& c : ws.connectivity)
        left << QStringLiteral("connect %1 %2 %3 %4 %5")
                    .arg(c.stream)
                    .arg(c.from)
                    .arg(c.to)
                    .arg(c.fromPort, c.toPort);
    left << errors;
    for (const QString& line : echo)
        if (!line.contains(QLatin1String("<Diagram ")) &&
            !line.contains(QLatin1String("diagram OID")))
            left << line;
    return left;
}

}  // namespace

// A large random sheet with refused graphics and rows: whether the many-row
// calls answer every row, fail as a whole or stop part-way (the rows left
// then make their own calls), the workspace, the error document and the
// echo trace get the same.
TEST_F(ConnectivityTest, ManyRowCallsThatFailWhollyOrPartWayLeaveWhatOneCallPerRowLeaves) {
    // A fixed seed makes each run build the same sheet. The numbers are cut with the remainder
    // operator rather than a standard distribution, whose results may differ between libraries.
    std::mt19937 random(1224);
    std::vector<std::pair<std::string, qint32>> streams, blocks;
    for (int i = 0; i < 700; ++i) streams.emplace_back("S" + std::to_string(i), 1000 + i);
    for (int i = 0; i < 60; ++i) blocks.emplace_back("B" + std::to_string(i), 5000 + i);
    auto& state = main->Import();
    // The sets are filled by hand here because Imported takes initializer lists, which cannot be
    // built in a loop.
    state.SimStreams = std::make_unique<DbObjectSet>();
    state.SimBlocks = std::make_unique<DbObjectSet>();
    for (const auto& [name, oid] : streams) {
        const QString n = QString::fromStdString(name);
        reader->streams.Add({QStringLiteral("S-") + n, n});
        ImportPipelineRecord(*state.SimStreams, oid, n);
        // Zero to five points per stream, with about one in five left as a gap, so empty lines and
        // lines that begin or end in a gap can occur too.
        std::vector<std::optional<GraphicPoint>> points(random() % 6);
        for (auto& p : points)
            if (random() % 5) p = GraphicPoint{float(random() % 1000) / 1000, 0.5f};
        Line(name.c_str(), "Main", std::move(points));
        // The two refusals are drawn separately, so a stream may fail as a graphic, as a
        // connectivity row, as both or as neither.
        if (random() % 9 == 0) ws.failGraphicObjects.insert(oid);
        if (random() % 9 == 0) ws.failConnectivityStreams.insert(oid);
    }
    for (const auto& [name, oid] : blocks) {
        const QString n = QString::fromStdString(name);
        reader->blocks.Add(
            {QStringLiteral("B-") + n, QStringLiteral("0"), QStringLiteral("DRUM2"), n});
        ImportPipelineRecord(*state.SimBlocks, oid, n);
        Symbol(name.c_str(), "Main", float(random() % 800) / 1000);
        if (random() % 7 == 0) ws.failGraphicObjects.insert(oid);
        BlockConnectivity c;
        // Even ports are inlets and odd ones outlets. The 60 blocks make 1440 picks among 700
        // streams, so streams are bound to be picked repeatedly and rows get completed or
        // overwritten from several blocks.
        for (int port = 0; port < 24; ++port)
            c.Ports.push_back({QString::fromStdString(streams[random() % streams.size()].first),
                               port % 2 == 0, QStringLiteral("P%1").arg(port)});
        reader->connectivity.insert(QStringLiteral("B-%1@Main").arg(n), c);
    }
    main->setImportDiagram(true);
    std::vector<QStringList> runs;
    // Every row answered, the calls failing as a whole, and answering only
    // their first rows.
    const std::pair<bool, int> modes[] = {{false, -1}, {true, -1}, {false, 37}};
    for (const auto& [fail, answer] : modes) {
        // The recorded results are emptied so that each mode starts alike. The refusals set up
        // above stay in force, as the modes are compared on the same failing rows.
        ws.calls.clear();
        ws.symbols.clear();
        ws.connectors.clear();
        ws.connectivity.clear();
        ws.manyRowCallsFail = fail;
        ws.manyRowCallsAnswer = answer;
        const QString echoPath = EnableEcho();
        Transfer();
        main->CloseEchoFile();
        runs.push_back(Left(ws, main->ErrorXML().Text(), EchoLines(echoPath)));
        // The workspace has this call on record just when it fails as a whole, which confirms that
        // the intended mode was in effect.
        EXPECT_EQ(ws.calls.contains(QStringLiteral("CreateConnectorGraphics")), fail);
    }
    // These floors keep the comparison below meaningful: three lists without refusals, connectors
    // or rows could match while proving little.
    EXPECT_GT(runs[0].filter(QStringLiteral("<Graphic OID=")).size(), 0);
    EXPECT_GT(runs[0].filter(QStringLiteral("connector ")).size(), 500);
    EXPECT_GT(runs[0].filter(QStringLiteral("connect ")).size(), 400);
    for (size_t run = 1; run < runs.size(); ++run) {
        // Equal sizes are required first, because the loop below indexes both lists by the length
        // of the first.
        ASSERT_EQ(runs[0].size(), runs[run].size()) << run;
        // Compared line by line as standard strings, so a mismatch stops at the first differing
        // line and prints it with the run and position.
        for (qsizetype i = 0; i < runs[0].size(); ++i)
            ASSERT_EQ(runs[0][i].toStdString(), runs[run][i].toStdString()) << run << ": " << i;
    }
}

// A table that names a stream twice: the later row is completed from what
// the earlier one wrote, as row after row would leave it.
TEST_F(ConnectivityTest, ALaterRowOfTheSameStreamIsCompletedFromTheEarlierOne) {
    ConnectivityTable table(2);
    // The values are the stream's OID, the "from" and "to" OIDs, the two port names, and then the
    // names of stream, "from" block and "to" block. This row knows the outlet side alone.
    table[0] = {10,
                20,
                0,
                QStringLiteral("OUT"),
                QString(),
                QStringLiteral("FEED"),
                QStringLiteral("V-100"),
                QString()};
    // The same stream with the inlet side alone; its zero and empty texts mean "not known" and
    // must not erase what the first row wrote.
    table[1] = {10,
                0,
                21,
                QString(),
                QStringLiteral("IN"),
                QStringLiteral("FEED"),
                QString(),
                QStringLiteral("E-101")};
    // Collects by stream OID what has been written so far and starts empty. It is passed in by the
    // caller, so the knowledge can be carried from one table to the next, as with several sheets.
    Connectivity::WrittenConnectivity written;
    // Started by hand because this test calls the row writer directly instead of going through the
    // fixture's Transfer.
    main->ErrorXML().Start();
    Connectivity::SetConnectivityRows(*main, table, written);
    ASSERT_EQ(ws.connectivity.size(), 2u);
    EXPECT_EQ(ws.connectivity[1].from, 20);
    EXPECT_EQ(ws.connectivity[1].fromPort, QStringLiteral("OUT"));
    EXPECT_EQ(ws.connectivity[1].to, 21);
    // The record for the stream ends up holding both sides, names included, ready to complete a
    // further row.
    EXPECT_EQ(written.at(10).FromName, QStringLiteral("V-100"));
    EXPECT_EQ(written.at(10).ToName, QStringLiteral("E-101"));
}
