// Inside a unit of work the audit rows and the OID counter are kept in
// memory and written later, a new object's rows go in without a savepoint,
// and a call right after the write of a new object takes what it stored
// from memory. A long random run of calls, failing ones and rolled-back
// nested calls among them, must leave exactly what the same calls leave
// when each commits on its own, and every read and answer on the way (of
// the counter, of the audit log, inside a call too) must be the same.
#include "EngineFixture.h"
#include "quillon/engine/SqliteDialect.h"

#include <QDateTime>

#include <sqlite3.h>

#include <random>

namespace {

using quillon::SqlRow;

class UnitKeptRowsTest : public EngineTest {
protected:
    // The calls of one run, with everything they answer or read written
    // down; the same seed gives the same calls.
    std::vector<QString> Run(WorkspaceConnection& on, bool inUnit, unsigned seed) {
        std::mt19937 random(seed);
        const auto pick = [&](int count) { return static_cast<int>(random() % unsigned(count)); };
        auto& db = quillon::AsQuillon(on).Database();
        std::vector<QString> seen;
        // Messages name the workspace, which differs between the runs.
        const auto note = [&](QString what) {
            seen.push_back(what.replace(db.Path(), QStringLiteral("<workspace>")));
        };
        const auto read = [&](const char* sql) {
            for (const auto& row : db.Rows(sql)) note(row.front().toString());
        };
        const qint32 design = [&] {
            for (const auto& row : data->GetProcessCases(on))
                if (row.Name == "Design") return row.OID;
            return -1;
        }();
        const qint32 locked = db.Scalar("SELECT MIN(oid) FROM objects WHERE editable = 0").toInt();
        std::vector<qint32> streams;
        std::vector<qint32> blocks;
        if (inUnit) on.BeginBatch();
        const qint32 diagram = data->CreateDiagram(on, "Sheet", design, 3, 1.0);
        const QStringList attributes = {"TEMP", "PRES", "LIQDENS", "LIQVISC", "COMPFLOW(2)"};
        for (int step = 0; step < 400; ++step) {
            const int what = pick(14);
            const QString label = QString::number(step);
            try {
                if (what <= 2 || streams.empty() || blocks.empty()) {
                    // A new stream or block; some values refused.
                    const bool block = pick(3) == 0;
                    std::vector<AttributeRow> rows = {{"DbName", "N" + label, ""}};
                    for (const QString& attribute : attributes)
                        if (pick(2) == 0)
                            rows.push_back({attribute, pick(6) == 0 ? "hot" : label + ".5", ""});
                    QString reply;
                    const qint32 oid =
                        data->WriteView(on, "Corvane", block ? "Block" : "Stream",
                                        block ? "" : "Stream", -1, design, rows, reply);
                    (block ? blocks : streams).push_back(oid);
                    note(reply);
                } else if (what == 3) {
                    // An update, now and then of a locked object (refused whole).
                    const qint32 oid =
                        pick(4) == 0 ? locked : streams[size_t(pick(int(streams.size())))];
                    QString reply;
                    data->WriteView(on, "Corvane", "Stream", "Stream", oid, design,
                                    {{"TEMP", label, ""}, {"RefName", "R" + label, ""}}, reply);
                    note(reply);
                } else if (what == 4) {
                    note(objects->RunObjectMethod(on, "CopyLiqToLiq1",
                                                  streams[size_t(pick(int(streams.size())))],
                                                  nullptr, design, 0, {}));
                } else if (what == 5) {
                    data->SetConnectivity(on, streams[size_t(pick(int(streams.size())))],
                                          blocks[size_t(pick(int(blocks.size())))],
                                          pick(3) == 0 ? 987654 : -1, "OUT", "IN");
                } else if (what == 6) {
                    note(QString::number(data->CreateSymbolGraphic(
                        on, diagram,
                        pick(5) == 0 ? 987654 : blocks[size_t(pick(int(blocks.size())))], 1, 2, 1,
                        0, 0, "BOX", 0, 0)));
                } else if (what == 7) {
                    // Many members (some twice, the diagram among them); now
                    // and then one that does not exist fails the call after
                    // it took an OID.
                    std::vector<qint32> members = {diagram};
                    for (int i = 0, count = pick(250); i < count; ++i) {
                        const auto& from = pick(2) == 0 ? streams : blocks;
                        members.push_back(from[size_t(pick(int(from.size())))]);
                    }
                    if (pick(3) == 0)
                        members.insert(members.begin() + pick(int(members.size()) + 1), 987654);
                    note(QString::number(data->SaveSimulationCase(on, -1, "C" + label, members)));
                } else if (what == 8) {
                    read("SELECT next_oid FROM oid_sequence");
                    read("SELECT COUNT(*) FROM audit_log");
                } else if (what >= 11) {
                    // A new stream with liquid-phase results, now and then
                    // with names or values that do not read back as plain
                    // text, copied by the method right after it (at times
                    // with another write between), inside a call of its own
                    // that is kept or rolled back, or whose added rows fail
                    // half-way.
                    const bool outer = what == 12 || (what == 13 && pick(2) == 0);
                    if (outer) db.BeginCall();
                    try {
                        if (what == 13) {
                            db.BeginCall();
                            const qint32 oid = db.NextOid();
                            try {
                                db.ExecuteAddingLastWrites(
                                    [&] {
                                        db.Execute(
                                            "INSERT INTO objects (oid, class_name, name,"
                                            " parent_oid, editable, usage, application,"
                                            " application_class, ref_name, modified_at)"
                                            " SELECT ?, class_name, ?, NULL, 1, usage,"
                                            " application, application_class, '', 'x'"
                                            " FROM objects WHERE oid = ?",
                                            {oid, "A" + label, streams.front()});
                                        db.Execute(
                                            "INSERT INTO results (oid, case_oid, attribute,"
                                            " component_index, value) VALUES (?, ?, 'TEMP',"
                                            " 0, '1')",
                                            {oid, design});
                                        if (pick(2) == 0)
                                            db.Execute(
                                                "INSERT INTO results (oid, case_oid,"
                                                " attribute, component_index, value)"
                                                " VALUES (?, ?, 'PRES', 0, '2')",
                                                {oid, 987654});
                                    },
                                    {{"DELETE FROM results WHERE oid = ?", {oid}},
                                     {"DELETE FROM objects WHERE oid = ?", {oid}}});
                            } catch (...) {
                                db.RollbackCall();
                                throw;
                            }
                            db.Audit("quillon_test", "Adding", oid, 1);
                            db.CommitCall();
                            note(QString::number(oid));
                        } else {
                            std::vector<AttributeRow> rows = {
                                {"DbName", pick(8) == 0 ? "Né" + label : "N" + label, ""}};
                            // NOTE and LIQNOTE are stored as text: now
                            // and then one that would not read back.
                            const QStringList liquid = {"LIQDENS", "LIQVISC", "LIQDENS(2)",
                                                        "LIQÄ",    "LIQX",    "TEMP",
                                                        "NOTE",    "LIQNOTE"};
                            for (const QString& attribute : liquid)
                                if (pick(3) != 0)
                                    rows.push_back({attribute,
                                                    pick(12) == 0   ? QString("hot")
                                                    : pick(12) == 0 ? QString(QChar(0xD800)) + label
                                                                    : label + ".25",
                                                    ""});
                            if (pick(5) == 0) rows.push_back({"LIQDENS", label + ".75", ""});
                            QString reply;
                            const qint32 oid = data->WriteView(on, "Corvane", "Stream", "Stream",
                                                               -1, design, rows, reply);
                            streams.push_back(oid);
                            note(reply);
                            // Between the write and the copy: another write, a
                            // write of the object whose only value is refused,
                            // or a call refused whole.
                            const int between = pick(8);
                            if (between == 0) {
                                QString other;
                                data->WriteView(on, "Corvane", "Stream", "Stream",
                                                streams[size_t(pick(int(streams.size())))], design,
                                                {{"LIQVISC", label + ".5", ""}}, other);
                                note(other);
                            } else if (between == 1) {
                                QString other;
                                data->WriteView(on, "Corvane", "Stream", "Stream", oid, design,
                                                {{"LIQDENS", "hot", ""}}, other);
                                note(other);
                            } else if (between == 2) {
                                try {
                                    QString other;
                                    data->WriteView(on, "Corvane", "Stream", "Stream", locked,
                                                    design, {{"TEMP", label, ""}}, other);
                                } catch (const Failure& failure) {
                                    note("refused: " + failure.Description());
                                }
                            }
                            note(objects->RunObjectMethod(on, "CopyLiqToLiq1", oid, nullptr, design,
                                                          0, {}));
                        }
                    } catch (const Failure& failure) {
                        note("failed: " + failure.Description());
                    }
                    if (outer) {
                        if (pick(2) == 0)
                            db.RollbackCall();
                        else
                            db.CommitCall();
                    }
                    if (pick(3) == 0 && !streams.empty())
                        note(objects->RunObjectMethod(on, "CopyLiqToLiq1", streams.back(), nullptr,
                                                      design, 0, {}));
                } else {
                    // A call of its own that reads the kept tables, takes
                    // OIDs and audits, with a nested call inside, each rolled
                    // back or kept at random.
                    db.BeginCall();
                    if (pick(2) == 0) read("SELECT COUNT(*) FROM audit_log");
                    note(QString::number(db.NextOid()));
                    db.Audit("quillon_test", "Outer", int(step), 1);
                    if (pick(2) == 0)
                        db.Execute("UPDATE objects SET ref_name = ? WHERE oid = ?",
                                   {"O" + label, streams.front()});
                    db.BeginCall();
                    note(QString::number(db.NextOid()));
                    db.Audit("quillon_test", "Inner", int(step), 1);
                    if (pick(2) == 0) read("SELECT next_oid FROM oid_sequence");
                    if (pick(2) == 0) {
                        // The inner call's only write as its last step: it
                        // commits, and is undone when the outer call rolls back.
                        db.ExecuteLastWrite("UPDATE objects SET ref_name = ? WHERE oid = ?",
                                            {"I" + label, streams.back()});
                        db.CommitCall();
                    } else {
                        db.Execute("UPDATE objects SET ref_name = ? WHERE oid = ?",
                                   {"J" + label, streams.back()});
                        if (pick(2) == 0)
                            db.RollbackCall();
                        else
                            db.CommitCall();
                    }
                    note(QString::number(db.NextOid()));
                    if (pick(2) == 0)
                        db.RollbackCall();
                    else
                        db.CommitCall();
                }
            } catch (const Failure& failure) {
                note("failed: " + failure.Description());
            }
        }
        if (inUnit) on.CommitBatch();
        return seen;
    }

    static std::vector<SqlRow> DumpOf(quillon::WorkspaceDatabase& db) {
        std::vector<SqlRow> dump;
        for (const char* sql :
             {"SELECT oid, class_name, name, parent_oid, editable, ref_name FROM objects"
              " ORDER BY oid",
              "SELECT oid, case_oid, attribute, component_index, value FROM results"
              " ORDER BY oid, case_oid, attribute, component_index",
              "SELECT application, call_name, oid, write_mode FROM audit_log ORDER BY entry",
              "SELECT next_oid FROM oid_sequence",
              "SELECT stream_oid, from_oid, to_oid FROM stream_connectivity ORDER BY 1",
              "SELECT oid, diagram_oid, object_oid FROM diagram_symbols ORDER BY oid",
              "SELECT oid, name FROM simulation_cases ORDER BY oid",
              "SELECT case_oid, position, member_oid FROM simulation_case_members ORDER BY 1, 2"})
            for (auto& row : db.Rows(sql)) dump.push_back(std::move(row));
        return dump;
    }
};

TEST_F(UnitKeptRowsTest, ARandomRunInsideAUnitLeavesWhatCallsOfTheirOwnLeave) {
    ScratchWorkspace other{dir, QStringLiteral("unit.qws")};
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), other.Name());
    auto unit = Open(other.Name());
    for (unsigned seed : {7u, 2026u}) {
        const auto alone = Run(*connection, false, seed);
        const auto together = Run(*unit, true, seed);
        ASSERT_EQ(alone.size(), together.size());
        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ(alone[i], together[i])
                << "seed " << seed << ", answer " << i << ": " << alone[i].toStdString() << " / "
                << together[i].toStdString();
        const auto expected = DumpOf(Db());
        const auto got = DumpOf(quillon::AsQuillon(*unit).Database());
        ASSERT_EQ(expected.size(), got.size()) << "seed " << seed;
        EXPECT_TRUE(expected == got) << "seed " << seed;
        // Stamps are shared between rows of one millisecond: each still reads
        // as its own time in Qt's form, and they never go back.
        for (quillon::WorkspaceDatabase* db : {&Db(), &quillon::AsQuillon(*unit).Database()}) {
            QString last;
            for (const auto& row : db->Rows("SELECT written_at FROM audit_log ORDER BY entry")) {
                const QString stamp = row[0].toString();
                const QDateTime time = QDateTime::fromString(stamp, Qt::ISODateWithMs);
                ASSERT_TRUE(time.isValid()) << stamp.toStdString();
                ASSERT_EQ(time.toUTC().toString(Qt::ISODateWithMs), stamp);
                ASSERT_LE(last, stamp);
                last = stamp;
            }
        }
    }
    // The run had calls of every outcome.
    EXPECT_GT(Db().Scalar("SELECT COUNT(*) FROM audit_log WHERE call_name = 'Inner'").toInt(), 0);
    ExpectClean();
}

TEST_F(UnitKeptRowsTest, AWriteAfterACallsUnmarkedLastWriteIsRefused) {
    const qint32 design = CaseOid("Design");
    const qint32 stream = WriteSim("Stream", "Stream", "S1", {}, design);
    auto& db = Db();
    connection->BeginBatch();
    db.BeginCall();
    db.ExecuteLastWrite("UPDATE objects SET name = 'FIRST' WHERE oid = ?", {stream});
    EXPECT_TRUE(FailureOf([&] {
                    db.Execute("UPDATE objects SET ref_name = 'SECOND' WHERE oid = ?", {stream});
                }).contains("after a call"));
    db.CommitCall();
    connection->CommitBatch();
    EXPECT_EQ(db.Scalar("SELECT name FROM objects WHERE oid = ?", {stream}).toString(), "FIRST");
    EXPECT_EQ(db.Scalar("SELECT ref_name FROM objects WHERE oid = ?", {stream}).toString(), "");
}

TEST_F(UnitKeptRowsTest, ARolledBackUnitKeepsNoneOfItsAuditRowsOrOids) {
    auto& db = Db();
    const QVariant next = db.Scalar("SELECT next_oid FROM oid_sequence");
    const QVariant audits = db.Scalar("SELECT COUNT(*) FROM audit_log");
    connection->BeginBatch();
    const qint32 first =
        WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, CaseOid("Design"));
    EXPECT_EQ(first, next.toInt());
    connection->RollbackBatch();
    EXPECT_EQ(db.Scalar("SELECT next_oid FROM oid_sequence"), next);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM audit_log"), audits);
    // The next unit starts from the stored counter again.
    connection->BeginBatch();
    EXPECT_EQ(WriteSim("Stream", "Stream", "S2", {}, CaseOid("Design")), first);
    connection->CommitBatch();
    EXPECT_EQ(db.Scalar("SELECT next_oid FROM oid_sequence").toInt(), first + 1);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM audit_log").toInt(), audits.toInt() + 1);
}

}  // namespace

// A long unit writes its kept audit rows while it runs, between calls; the
// rows of rolled-back calls never reach the log, and the unit's own end
// still decides whether any of them stay.
TEST_F(UnitKeptRowsTest, AuditRowsWrittenBetweenCallsFollowTheUnitsEnd) {
    auto& db = Db();
    for (const bool commit : {false, true}) {
        const qint32 firstEntry =
            db.Scalar("SELECT COALESCE(MAX(entry), 0) FROM audit_log").toInt();
        const qint32 nextBefore = db.Scalar("SELECT next_oid FROM oid_sequence").toInt();
        sqlite3* handle = quillon::sqlite::RawHandle(db.Handle());
        const auto changes = [&] { return handle ? sqlite3_total_changes(handle) : 0; };
        std::vector<SqlRow> expected;
        qint32 next = nextBefore;
        connection->BeginBatch();
        const int changesAtStart = changes();
        for (int i = 0; i < 10000; ++i) {
            db.BeginCall();
            const qint32 oid = db.NextOid();
            EXPECT_EQ(oid, next);
            db.Audit("quillon_test", i % 2 ? "Odd" : "Even", oid, i % 3);
            if (i % 5 == 0) {
                // A nested call whose row goes with its rollback.
                db.BeginCall();
                db.Audit("quillon_test", "Dropped", db.NextOid(), 9);
                db.RollbackCall();
            }
            if (i % 7 == 0) {
                db.RollbackCall();
                continue;
            }
            db.CommitCall();
            expected.push_back({"quillon_test", i % 2 ? "Odd" : "Even", oid, i % 3});
            ++next;
        }
        // Thousands of rows reached the database before the unit ended.
        if (handle) {
            EXPECT_GT(changes() - changesAtStart, 4000);
        }
        if (commit)
            connection->CommitBatch();
        else
            connection->RollbackBatch();
        const auto rows = db.Rows(
            "SELECT application, call_name, oid, write_mode FROM audit_log WHERE entry > ?"
            " ORDER BY entry",
            {firstEntry});
        if (!commit) {
            EXPECT_TRUE(rows.empty());
            EXPECT_EQ(db.Scalar("SELECT next_oid FROM oid_sequence").toInt(), nextBefore);
            continue;
        }
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 4u);
            for (size_t c = 0; c < 4; ++c) {
                ASSERT_EQ(rows[i][c].toString(), expected[i][c].toString())
                    << "row " << i << ", column " << c;
            }
        }
        EXPECT_EQ(db.Scalar("SELECT next_oid FROM oid_sequence").toInt(), next);
        EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM audit_log WHERE written_at = ''"
                            " OR written_at IS NULL")
                      .toInt(),
                  0);
    }
}
