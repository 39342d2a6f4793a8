#include "EngineFixture.h"

#include <cmath>
#include <random>

namespace {

// Two workspaces from the same seed get the same random drawing: one through
// one call per row (the data service's plain form of the many-row calls),
// the other through the engine's many-row calls. Answers and every stored
// row must be the same.
class DrawingRowsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        quillon::CreateWorkspaceFromSeed(DemoSeedPath(), otherScratch.Name());
        other = Open(otherScratch.Name());
        // New streams in both, with a hole of ten deleted ones among them.
        std::vector<qint32> made;
        for (int i = 0; i < 60; ++i) {
            const QString name = "NEW-" + QString::number(i);
            const qint32 oid = WriteSim("Stream", "Stream", name, {}, CaseOid("Design"));
            QString reply;
            EXPECT_EQ(data->WriteView(*other, "Corvane", "Stream", "Stream", -1, CaseOid("Design"),
                                      {{"DbName", name, ""}}, reply),
                      oid);
            made.push_back(oid);
        }
        const std::vector<qint32> hole(made.begin() + 25, made.begin() + 35);
        objects->DeleteWorkspaceObjects(*connection, hole);
        objects->DeleteWorkspaceObjects(*other, hole);
        const auto all = Db().Rows("SELECT oid, editable FROM objects ORDER BY oid");
        for (const auto& row : all) {
            known.push_back(row[0].toInt());
            if (!row[1].toBool()) ++locked;
        }
    }

    quillon::WorkspaceDatabase& OtherDb() { return quillon::AsQuillon(*other).Database(); }

    // An object of the seed (locked ones among them), now and then one that
    // does not exist, or no object at all.
    qint32 AnyObject() {
        const int pick = std::uniform_int_distribution<int>(0, 99)(random);
        if (pick < 4) return 900000 + pick;
        if (pick == 4) return 0;
        return known[std::uniform_int_distribution<size_t>(0, known.size() - 1)(random)];
    }
    double Coordinate() {
        if (std::uniform_int_distribution<int>(0, 199)(random) == 0) return NAN;
        return std::uniform_real_distribution<double>(-2, 2)(random);
    }

    std::vector<SymbolGraphicRow> Symbols(size_t count) {
        std::vector<SymbolGraphicRow> rows(count);
        for (auto& r : rows)
            r = {AnyObject(),
                 Coordinate(),
                 Coordinate(),
                 1.5,
                 90,
                 3,
                 "SYM-" + QString::number(count),
                 Coordinate(),
                 0.25};
        return rows;
    }
    std::vector<ConnectorGraphicRow> Connectors(size_t count) {
        std::vector<ConnectorGraphicRow> rows(count);
        for (auto& r : rows) {
            r.ObjectOID = AnyObject();
            r.LabelX = Coordinate();
            r.LabelY = 0.5;
            r.Points.resize(std::uniform_int_distribution<size_t>(0, 9)(random));
            for (auto& point : r.Points)
                if (std::uniform_int_distribution<int>(0, 7)(random) != 0)
                    point = ConnectorPoint{float(Coordinate()), float(Coordinate())};
        }
        return rows;
    }
    // A port name: mostly plain, now and then empty, null or beyond ASCII.
    QString AnyPort() {
        const int pick = std::uniform_int_distribution<int>(0, 11)(random);
        if (pick == 0) return QString();
        if (pick == 1) return QStringLiteral("");
        if (pick == 2) return QStringLiteral("Auslass-\u00fc");
        if (pick == 3) return QStringLiteral("\u5165\u53e3-%1").arg(pick);
        return "P" + QString::number(pick);
    }
    std::vector<StreamConnectivityRow> Connections(size_t count) {
        std::vector<StreamConnectivityRow> rows(count);
        for (auto& r : rows) {
            r = {AnyObject(), AnyObject(), AnyObject(),
                 "P" + QString::number(std::uniform_int_distribution<int>(1, 9)(random)), ""};
            if (std::uniform_int_distribution<int>(0, 5)(random) == 0) r.ToBlockOID = -1;
            if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
                r.FromPort = AnyPort();
                r.ToPort = AnyPort();
            }
        }
        return rows;
    }

    static QStringList Answered(const std::vector<RowAnswer>& answers) {
        QStringList lines;
        for (const RowAnswer& answer : answers)
            lines << (answer.Refused ? "refused " + answer.Refused->Description()
                                     : QString::number(answer.OID));
        return lines;
    }

    // Every row the calls store, and the audit without its times.
    static QStringList Stored(quillon::WorkspaceDatabase& db) {
        QStringList lines;
        for (const char* sql :
             {"SELECT oid, diagram_oid, object_oid, x, y, scale, rotate, flags, symbol, label_x,"
              " label_y FROM diagram_symbols ORDER BY oid",
              "SELECT oid, diagram_oid, object_oid, label_x, label_y FROM diagram_connectors"
              " ORDER BY oid",
              "SELECT connector_oid, position, x, y FROM connector_points ORDER BY"
              " connector_oid, position",
              "SELECT stream_oid, from_oid, to_oid, from_port, to_port FROM stream_connectivity"
              " ORDER BY stream_oid",
              "SELECT application, call_name, oid, write_mode FROM audit_log ORDER BY entry",
              "SELECT next_oid FROM oid_sequence"}) {
            for (const auto& row : db.Rows(QString::fromLatin1(sql))) {
                QStringList values;
                for (const QVariant& value : row)
                    values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
                lines << values.join('|');
            }
            lines << "--";
        }
        return lines;
    }

    // The same rows, one call per row on this workspace and in one call on
    // the other; answers and stored rows compared.
    void DrawBoth(qint32 diagram, qint32 otherDiagram, size_t symbols, size_t connectors,
                  size_t connections) {
        const auto symbolRows = Symbols(symbols);
        const auto connectorRows = Connectors(connectors);
        const auto connectionRows = Connections(connections);
        const QStringList one =
            Answered(data->DataService::CreateSymbolGraphics(*connection, diagram, symbolRows)) +
            Answered(
                data->DataService::CreateConnectorGraphics(*connection, diagram, connectorRows)) +
            Answered(data->DataService::SetConnectivityRows(*connection, connectionRows));
        const QStringList many =
            Answered(data->CreateSymbolGraphics(*other, otherDiagram, symbolRows)) +
            Answered(data->CreateConnectorGraphics(*other, otherDiagram, connectorRows)) +
            Answered(data->SetConnectivityRows(*other, connectionRows));
        ASSERT_EQ(one.size(), many.size());
        for (qsizetype i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], many[i]) << "answer " << i;
        refused += one.filter("refused").size();
    }

    void ExpectSameStored() {
        const QStringList one = Stored(Db());
        const QStringList many = Stored(OtherDb());
        ASSERT_EQ(one.size(), many.size());
        for (qsizetype i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], many[i]) << "row " << i;
    }

    ScratchWorkspace otherScratch{dir, QStringLiteral("other.qws")};
    std::unique_ptr<WorkspaceConnection> other;
    std::vector<qint32> known;
    int locked = 0;
    int refused = 0;
    std::mt19937 random{20261224};
};

TEST_F(DrawingRowsTest, ManyRowCallsStoreAndAnswerWhatOneCallPerRowDoes) {
    ASSERT_GT(locked, 0);
    const qint32 design = CaseOid("Design");
    // Outside a unit of work, then inside one; a diagram that does not exist
    // refuses every row with a finite drawing.
    for (const bool unit : {false, true}) {
        if (unit) {
            connection->BeginBatch();
            other->BeginBatch();
        }
        const qint32 diagram = data->CreateDiagram(*connection, "PFD", design, 2, 1);
        const qint32 otherDiagram = data->CreateDiagram(*other, "PFD", design, 2, 1);
        ASSERT_EQ(diagram, otherDiagram);
        DrawBoth(diagram, otherDiagram, 300, 1500, 1500);
        DrawBoth(diagram, otherDiagram, 1, 65, 129);
        DrawBoth(888888, 888888, 20, 20, 0);
        DrawBoth(diagram, otherDiagram, 0, 0, 0);
        if (unit) {
            connection->CommitBatch();
            other->CommitBatch();
        }
        ExpectSameStored();
    }
    EXPECT_GT(refused, 100);
    EXPECT_GT(Db().Scalar("SELECT COUNT(*) FROM connector_points").toInt(), 10000);
    ExpectClean();
}

// A stream named twice in one call keeps the later row, as the later call
// would leave it, and both rows are audited.
TEST_F(DrawingRowsTest, AStreamNamedTwiceInOneCallKeepsItsLaterRow) {
    const qint32 stream =
        WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, CaseOid("Design"));
    const qint32 block = WriteSim("Block", "DRUM3", "B1", {{"DUTY", "0", ""}}, CaseOid("Design"));
    const auto answers = data->SetConnectivityRows(
        *connection, {{stream, block, 0, "OUT", ""}, {stream, 0, block, "", "IN"}});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].Refused);
    EXPECT_FALSE(answers[1].Refused);
    const auto row =
        Db().Row("SELECT from_oid, to_oid, from_port, to_port FROM stream_connectivity");
    EXPECT_TRUE((*row)[0].isNull());
    EXPECT_EQ((*row)[1].toInt(), block);
    EXPECT_EQ((*row)[3].toString(), "IN");
    EXPECT_EQ(
        Db().Scalar("SELECT COUNT(*) FROM audit_log WHERE call_name = 'SetConnectivity'").toInt(),
        2);
}

}  // namespace
