#include "EngineFixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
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
        const std::vector<qint32> made = StreamsInBoth("NEW-", 60);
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

    // count new streams named prefix0, prefix1, ... written to both
    // workspaces, where they take the same OIDs.
    std::vector<qint32> StreamsInBoth(const QString& prefix, int count) {
        std::vector<qint32> made;
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i);
            const qint32 oid = WriteSim("Stream", "Stream", name, {}, CaseOid("Design"));
            QString reply;
            EXPECT_EQ(data->WriteView(*other, "Corvane", "Stream", "Stream", -1, CaseOid("Design"),
                                      {{"DbName", name, ""}}, reply),
                      oid);
            made.push_back(oid);
        }
        return made;
    }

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

// Connectivity rows of many more streams than a piece holds, in the scattered
// order an import hands them over: full pieces, a stream named twice inside a
// piece, rows refused between rows that pass, streams that already have a
// row, calls inside and outside a unit, and a unit rolled back.
TEST_F(DrawingRowsTest, LargeConnectivityCallsStoreWhatOneCallPerRowDoes) {
    connection->BeginBatch();
    other->BeginBatch();
    const std::vector<qint32> streams = StreamsInBoth("WIDE-", 1400);
    connection->CommitBatch();
    other->CommitBatch();
    const auto wideRows = [&](size_t count) {
        std::vector<qint32> order = streams;
        std::shuffle(order.begin(), order.end(), random);
        std::vector<StreamConnectivityRow> rows;
        for (size_t i = 0; i < count; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 99)(random);
            qint32 stream = order[i % order.size()];
            if (pick < 3 && !rows.empty())  // named again a few rows on
                stream = rows[rows.size() - 1 -
                              std::uniform_int_distribution<size_t>(
                                  0, std::min<size_t>(rows.size() - 1, 40))(random)]
                             .StreamOID;
            else if (pick < 5)
                stream = 900000 + pick;
            rows.push_back({stream, pick == 7 ? 900100 : AnyObject(),
                            pick % 4 == 0 ? -1 : AnyObject(), AnyPort(), AnyPort()});
        }
        return rows;
    };
    const auto both = [&](const std::vector<StreamConnectivityRow>& rows) {
        const QStringList one = Answered(data->DataService::SetConnectivityRows(*connection, rows));
        const QStringList many = Answered(data->SetConnectivityRows(*other, rows));
        ASSERT_EQ(one, many);
        refused += one.filter("refused").size();
    };
    both(wideRows(1700));
    ExpectSameStored();
    // Again over streams that now have rows, inside a unit.
    connection->BeginBatch();
    other->BeginBatch();
    both(wideRows(2100));
    both(wideRows(513));
    // More rows than one call transaction takes at once: stored a piece at a time.
    both(wideRows(16500));
    connection->CommitBatch();
    other->CommitBatch();
    ExpectSameStored();
    // A unit rolled back leaves both as they were.
    const QStringList before = Stored(OtherDb());
    connection->BeginBatch();
    other->BeginBatch();
    both(wideRows(1200));
    connection->RollbackBatch();
    other->RollbackBatch();
    EXPECT_EQ(Stored(OtherDb()), before);
    ExpectSameStored();
    EXPECT_GT(refused, 200);
    EXPECT_GT(Db().Scalar("SELECT COUNT(*) FROM stream_connectivity").toInt(), 1200);
    ExpectClean();
}

// A row that fails while it is written, inside a unit and outside one: the
// call keeps the whole pieces before the one that holds it, its answers end
// there, and what is stored is what one call per row stores for the rows
// answered.
TEST_F(DrawingRowsTest, APieceThatFailsIsUndoneWholeAndTheAnswersEndBeforeIt) {
    if (TestOnServer()) GTEST_SKIP() << "the failure is made by an SQLite trigger";
    std::vector<qint32> streams = StreamsInBoth("FAIL-", 1200);
    std::shuffle(streams.begin(), streams.end(), random);
    for (const bool unit : {false, true}) {
        std::vector<StreamConnectivityRow> rows;
        for (size_t i = 0; i < 1100; ++i)
            rows.push_back({i % 97 == 5 ? 900000 : streams[i], AnyObject(), -1, AnyPort(), ""});
        // The stream of the 700th row that passes fails its insert.
        size_t passedSeen = 0;
        size_t firstOfItsPiece = 0;
        qint32 failing = 0;
        for (size_t i = 0; i < rows.size() && !failing; ++i) {
            const qint32 from = rows[i].FromBlockOID;
            const bool passes =
                rows[i].StreamOID != 900000 &&
                (from <= 0 ||
                 OtherDb().Scalar("SELECT 1 FROM objects WHERE oid = ?", {from}).isValid());
            if (!passes) continue;
            if (passedSeen == 512) firstOfItsPiece = i;
            if (passedSeen++ == 700) failing = rows[i].StreamOID;
        }
        ASSERT_NE(failing, 0);
        OtherDb().Execute(QStringLiteral("CREATE TRIGGER fails BEFORE INSERT ON stream_connectivity"
                                         " WHEN NEW.stream_oid = %1 BEGIN SELECT RAISE(ABORT,"
                                         " 'refused by the test'); END")
                              .arg(failing));
        if (unit) {
            connection->BeginBatch();
            other->BeginBatch();
        }
        const auto many = data->SetConnectivityRows(*other, rows);
        ASSERT_EQ(many.size(), firstOfItsPiece);
        const std::vector<StreamConnectivityRow> answered(rows.begin(),
                                                          rows.begin() + long(many.size()));
        EXPECT_EQ(Answered(data->DataService::SetConnectivityRows(*connection, answered)),
                  Answered(many));
        if (unit) {
            connection->CommitBatch();
            other->CommitBatch();
        }
        OtherDb().Execute(QStringLiteral("DROP TRIGGER fails"));
        ExpectSameStored();
    }
    ExpectClean();
}

// Members among OIDs that lie close together, as an import's do: objects,
// diagrams made between them, deleted objects, graphics and cases (OIDs
// that are no object), repeats and OIDs past the last; each list is stored
// in its first order, or the first member that is neither object nor
// diagram is named and nothing changes.
TEST_F(DrawingRowsTest, CaseMembersAmongCloseOidsAreCheckedAsEachOneAlone) {
    const qint32 design = CaseOid("Design");
    std::vector<qint32> made;
    std::vector<qint32> drawn;
    std::vector<qint32> deleted;
    qint32 diagram = 0;
    for (int i = 0; i < 900; ++i) {
        if (i % 150 == 0) {
            diagram = data->CreateDiagram(*connection, "D" + QString::number(i), design, 1, 0);
            made.push_back(diagram);
        }
        const qint32 oid = WriteSim("Stream", "Stream", "CLOSE-" + QString::number(i), {}, design);
        made.push_back(oid);
        if (i >= 260 && i < 263) deleted.push_back(oid);
        if (i % 40 == 7) drawn.push_back(oid);
    }
    for (qint32 oid : drawn)
        made.push_back(
            data->CreateSymbolGraphic(*connection, diagram, oid, 0, 0, 1, 0, 0, "S", 0, 0));
    made.push_back(data->SaveSimulationCase(*connection, -1, "Existing", {drawn.front()}));
    objects->DeleteWorkspaceObjects(*connection, deleted);
    const qint32 low = *std::min_element(made.begin(), made.end()) - 3;
    const qint32 high = *std::max_element(made.begin(), made.end()) + 3;
    const auto isMember = [&](qint32 oid) {
        return Db()
            .Scalar(
                "SELECT 1 FROM objects WHERE oid = ? UNION ALL"
                " SELECT 1 FROM diagrams WHERE oid = ?",
                {oid, oid})
            .isValid();
    };
    int stored = 0, named = 0;
    for (int round = 0; round < 16; ++round) {
        const bool unit = round % 4 == 3;
        // Mostly the whole close range in order, as an import lists it;
        // some rounds only existing members, some with strangers mixed in.
        std::vector<qint32> members;
        for (qint32 oid = low; oid <= high; ++oid)
            if ((round % 2 == 0 || isMember(oid)) &&
                std::uniform_int_distribution<int>(0, 9)(random) != 0)
                members.push_back(oid);
        if (round % 2 == 1)
            for (int i = 0; i < 20; ++i) members.push_back(members[random() % members.size()]);
        if (round % 3 == 0) std::shuffle(members.begin(), members.end(), random);
        std::vector<qint32> expected;
        std::optional<qint32> missing;
        for (qint32 member : members) {
            if (std::find(expected.begin(), expected.end(), member) != expected.end()) continue;
            if (!missing && !isMember(member)) missing = member;
            expected.push_back(member);
        }
        const QStringList casesBefore = [&] {
            QStringList lines;
            for (const auto& row : Db().Rows("SELECT case_oid, position, member_oid FROM"
                                             " simulation_case_members ORDER BY case_oid,"
                                             " position"))
                lines << row[0].toString() + "|" + row[1].toString() + "|" + row[2].toString();
            return lines;
        }();
        if (unit) connection->BeginBatch();
        const QString name = "Close " + QString::number(round);
        qint32 oid = -1;
        const QString failure =
            FailureOf([&] { oid = data->SaveSimulationCase(*connection, -1, name, members); });
        if (unit) connection->CommitBatch();
        if (missing) {
            ++named;
            EXPECT_TRUE(failure.contains(
                QString("Object %1 of simulation case %2 does not exist").arg(*missing).arg(name)))
                << failure.toStdString();
            QStringList casesAfter;
            for (const auto& row : Db().Rows("SELECT case_oid, position, member_oid FROM"
                                             " simulation_case_members ORDER BY case_oid,"
                                             " position"))
                casesAfter << row[0].toString() + "|" + row[1].toString() + "|" + row[2].toString();
            EXPECT_EQ(casesAfter, casesBefore);
            continue;
        }
        ++stored;
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        std::vector<qint32> kept;
        for (const auto& row : Db().Rows("SELECT member_oid FROM simulation_case_members WHERE"
                                         " case_oid = ? ORDER BY position",
                                         {oid}))
            kept.push_back(row[0].toInt());
        EXPECT_EQ(kept, expected) << "round " << round;
    }
    EXPECT_GT(stored, 3);
    EXPECT_GT(named, 3);
    ExpectClean();
}

}  // namespace
