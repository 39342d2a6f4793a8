// Statement-level checks on the engine's own SQLite handle: a reading call
// sees one snapshot however a writer interleaves, and no statement of an
// import or a transfer scans a table that grows with the plant.
#include "EngineFixture.h"

#include <QRegularExpression>
#include <QSqlDriver>

#include <sqlite3.h>

#include <functional>
#include <set>

namespace {

// Qt's SQLite driver hands out its sqlite3 pointer wrapped in a QVariant, so constData() points at
// that pointer, hence the extra dereference. The pointer is borrowed: the connection still owns
// it, and it must not be closed here or used after the database object is gone.
sqlite3* HandleOf(quillon::WorkspaceDatabase& db) {
    return *static_cast<sqlite3* const*>(db.Handle().driver()->handle().constData());
}

// Calls a hook as each statement of the connection starts.
class StatementTrace {
public:
    // SQLite gets this object's address as the callback context, so the trace must stay in place
    // and end before the connection does. A connection holds a single trace callback: a second
    // StatementTrace on the same one would replace the first, and the end of either would switch
    // tracing off.
    StatementTrace(quillon::WorkspaceDatabase& db, std::function<void(const QString&)> hook)
        : m_Handle(HandleOf(db)), m_Hook(std::move(hook)) {
        sqlite3_trace_v2(m_Handle, SQLITE_TRACE_STMT, &StatementTrace::OnStatement, this);
    }
    // An empty mask with a null callback unregisters the trace. Without it the next statement on
    // the connection would call into a destroyed object.
    ~StatementTrace() { sqlite3_trace_v2(m_Handle, 0, nullptr, nullptr); }

private:
    // For SQLITE_TRACE_STMT the third argument is the prepared statement. sqlite3_sql returns its
    // text with the ? placeholders unfilled, so runs that differ only in their bound values report
    // the same text.
    static int OnStatement(unsigned, void* self, void* statement, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
        // The hook runs while the traced connection is in the middle of starting a statement, so
        // it should leave that connection alone. The snapshot test below writes through a second
        // one.
        if (sql) static_cast<StatementTrace*>(self)->m_Hook(QString::fromUtf8(sql));
        return 0;
    }
    sqlite3* m_Handle;
    std::function<void(const QString&)> m_Hook;
};

// The trace serves as the interleaving point: the write happens inside the reading call, on the
// same thread, so the order is the same on each run and needs no timing or locks.
TEST_F(EngineTest, AReadingCallSeesOneSnapshotWhileAnotherConnectionWrites) {
    const qint32 design = CaseOid("Design");
    WriteSim("Stream", "Stream", "S1", {{"TEMP", "300", ""}}, design);
    auto writer = Open(path);
    auto writerData = CreateQuillonDataService();
    const QString association = "Uo Equipment Transfer";
    // The hook sets this before it writes, so a later statement with the same beginning does not
    // write a second stream.
    bool wrote = false;
    qint32 late = -1;
    {
        // Between the read of the stored mappings and the read of the
        // objects, the other connection adds a stream mapped onto FEED.
        const StatementTrace trace(Db(), [&](const QString& sql) {
            // This prefix has to match the start of the engine's query for objects. If that query
            // is reworded the hook does not fire, and the ASSERT on wrote fails instead of the
            // test passing without a write.
            if (wrote || !sql.startsWith("SELECT o.oid, o.class_name")) return;
            wrote = true;
            QString reply;
            late = writerData->WriteView(*writer, "Corvane", "Stream", "Stream", -1, design,
                                         {{"DbName", "LATE", ""}}, reply);
            writerData->TransferObjectResults(*writer, "ObjectMapping", "Stream", association,
                                              design, design, {late}, {ObjectOid("FEED")});
        });
        // The trace is still alive here, so this call sets off the write. Had it read without a
        // snapshot, LATE would be among the objects although its mapping came after the mappings
        // were read.
        const auto sources =
            data->GetObjects(*connection, "ObjectMapping", "Stream", "R", design, association, {});
        ASSERT_TRUE(wrote);
        for (const auto& record : sources)
            EXPECT_NE(record.Name, "LATE") << "the call saw a write made after its first read";
    }
    // The trace is gone and this is a new call, so it must see the stream and its one mapping,
    // onto FEED. That shows the write did succeed, and that the first call missed LATE because of
    // its snapshot.
    bool found = false;
    for (const auto& record :
         data->GetObjects(*connection, "ObjectMapping", "Stream", "R", design, association, {}))
        if (record.OID == late) {
            found = true;
            EXPECT_EQ(record.MappedOIDs.Count(), 1);
        }
    EXPECT_TRUE(found);
}

// The tables whose rows grow with the plant's streams and blocks (the run
// data's components are a list of their own, read whole).
const std::set<QString>& GrowingTables() {
    // The names are compared with case, so they must be spelled as in the engine's SQL. A new
    // table that grows with the plant has to be added here, or scans of it go unreported.
    static const std::set<QString> tables = {"objects",
                                             "results",
                                             "object_mappings",
                                             "simulation_case_members",
                                             "diagrams",
                                             "diagram_symbols",
                                             "diagram_connectors",
                                             "connector_points",
                                             "stream_connectivity",
                                             "stream_links",
                                             "audit_log"};
    return tables;
}

// Every "FROM t a" and "JOIN t a" of the statement: alias (and name) -> table.
std::map<QString, QString> TablesByAlias(const QString& sql) {
    // The second group takes the word after the table, with or without AS: "JOIN results AS r"
    // gives results and r.
    static const QRegularExpression from(
        QStringLiteral(R"(\b(?:FROM|JOIN|UPDATE|INTO)\s+(\w+)(?:\s+(?:AS\s+)?(\w+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    // Without an alias the word after the table is the next keyword, as in "FROM objects WHERE".
    // These words are therefore not taken as aliases.
    static const QStringList keywords = {"WHERE", "JOIN",  "ON",    "LEFT",   "INNER", "ORDER",
                                         "GROUP", "UNION", "SET",   "VALUES", "AND",   "OR",
                                         "LIMIT", "USING", "CROSS", "SELECT"};
    std::map<QString, QString> tables;
    for (auto it = from.globalMatch(sql); it.hasNext();) {
        const auto match = it.next();
        const QString table = match.captured(1);
        // The plan may call a table by its own name, so that is a key too: "SELECT o.oid FROM
        // objects o WHERE" gives objects -> objects and o -> objects.
        tables[table] = table;
        const QString alias = match.captured(2);
        if (!alias.isEmpty() && !keywords.contains(alias.toUpper())) tables[alias] = table;
    }
    return tables;
}

// The full scans of growing tables in the statement's plan.
QStringList GrowingScans(sqlite3* handle, const QString& sql) {
    QStringList scans;
    sqlite3_stmt* plan = nullptr;
    // EXPLAIN QUERY PLAN yields the plan without running the statement, so an INSERT or DELETE
    // changes nothing here, and the unbound placeholders do not matter.
    const QByteArray text = ("EXPLAIN QUERY PLAN " + sql).toUtf8();
    // On an error SQLite sets plan to null, so there is nothing to finalize on this path.
    // ADD_FAILURE marks the test as failed but lets the remaining statements be planned.
    if (sqlite3_prepare_v2(handle, text.constData(), -1, &plan, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot plan " << sql.toStdString() << ": " << sqlite3_errmsg(handle);
        return scans;
    }
    const auto tables = TablesByAlias(sql);
    // Depending on its version SQLite writes "SCAN TABLE objects AS o" or "SCAN o", and the
    // pattern takes both. Rows that begin with SEARCH look rows up by key or index and do not
    // match.
    static const QRegularExpression scan(QStringLiteral(R"(^SCAN (?:TABLE )?(\w+))"));
    while (sqlite3_step(plan) == SQLITE_ROW) {
        // The columns of a plan row are id, parent, an unused one and the detail text, so the text
        // is column 3.
        const QString detail =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
        const auto match = scan.match(detail);
        if (!match.hasMatch()) continue;
        const auto table = tables.find(match.captured(1));
        // "SCAN o" is looked up as alias o and becomes objects. A name the map lacks, such as that
        // of a subquery, is judged as it stands.
        const QString name = table == tables.end() ? match.captured(1) : table->second;
        if (GrowingTables().count(name)) scans << detail;
    }
    sqlite3_finalize(plan);
    return scans;
}

// The work runs first and its statement texts are gathered in a set, so a text that ran many times
// is planned once. Planning follows when the trace has ended.
TEST_F(EngineTest, NoStatementOfAnImportOrATransferScansATableThatGrowsWithThePlant) {
    std::set<QString> statements;
    {
        // The trace lives in this inner block so that it is off before planning starts. Otherwise
        // the EXPLAIN statements would be added to the set while the loop walks it.
        const StatementTrace trace(Db(), [&](const QString& sql) { statements.insert(sql); });
        const qint32 design = CaseOid("Design");
        const QString association = "Uo Equipment Transfer";
        // The import: cases, existing objects, run data, streams, blocks,
        // connectivity, diagram, the simulation case and the stamp.
        data->GetSimulationCases(*connection);
        data->GetProcessCases(*connection);
        const qint32 rating = data->CreateProcessCase(*connection, "Plan");
        data->GetObjects(*connection, "Corvane", "Stream", "", design, "", {});
        data->GetObjects(*connection, "Corvane", "RunData", "", design, "", {});
        QString reply;
        data->WriteView(*connection, "Corvane", "RunData", "Global", 1, design,
                        {{"MW(1)", "18", ""}, {"DbName(1)", "WATER", ""}, {"RefName(1)", "W", ""}},
                        reply);
        const qint32 feed = WriteSim("Stream", "Stream", "FEED",
                                     {{"TEMP", "313", ""}, {"COMPFLOW(1)", "4", ""}}, design);
        const qint32 gas = WriteSim("Stream", "Stream", "GAS", {{"TEMP", "300", ""}}, design);
        // Passing feed's OID writes to the existing stream again, which adds the statements of a
        // rewrite to those of a first write.
        WriteSim("Stream", "Stream", "FEED", {{"TEMP", "314", ""}, {"LIQDENS", "", ""}}, design,
                 nullptr, feed);
        const qint32 drum = WriteSim("Block", "DRUM3", "D-1", {{"PDROP", "1", ""}}, design);
        const qint32 pump = WriteSim("Block", "CENTPUMP", "P-1", {{"POWER", "1", ""}}, rating);
        objects->RunObjectMethod(*connection, "CopyLiqToLiq1", feed, nullptr, design, 0, {});
        data->SetConnectivity(*connection, feed, 0, drum, "", "IN");
        data->SetConnectivity(*connection, gas, drum, pump, "VAP", "IN");
        data->LinkStreams(*connection, gas, feed, "Tie");
        const qint32 diagram = data->CreateDiagram(*connection, "D", design, 4, 0);
        data->CreateSymbolGraphic(*connection, diagram, drum, 0, 0, 1, 0, 0, "DRUM3", 0, 0);
        data->CreateConnectorGraphic(*connection, diagram, feed, 0, 0,
                                     {ConnectorPoint{0, 0}, ConnectorPoint{1, 1}});
        data->CreateSymbolGraphics(*connection, diagram, {{pump, 0, 0, 1, 0, 0, "PUMP", 0, 0}});
        data->CreateConnectorGraphics(*connection, diagram,
                                      {{gas, 0, 0, {ConnectorPoint{0, 0}, std::nullopt}}});
        data->SetConnectivityRows(*connection, {{gas, pump, drum, "OUT", "IN"}});
        // The first save passes -1 and the second the OID it returned, so the statements for a new
        // case and for a changed one are both collected.
        const qint32 simCase =
            data->SaveSimulationCase(*connection, -1, "Base", {feed, gas, drum, pump, diagram});
        data->SaveSimulationCase(*connection, simCase, "Base", {feed, gas, drum, pump, diagram});

        // The mapper's load and a transfer with its follow-ups, clearing and deletion.
        for (const char* access : {"R", "W"})
            for (const char* kind : {"Stream", "Block"})
                data->GetObjects(*connection, "ObjectMapping", kind, access, design, association,
                                 {"Base"});
        const auto names =
            data->GetMappedClassNames(*connection, "ObjectMapping", "Block", "R", "", association);
        data->GetClassMappings(*connection, "ObjectMapping", "Block", association, names);
        data->IsDerivedClass(*connection, "Tank", "Vessel");
        const qint32 pFeed = ObjectOid("FEED");
        const qint32 vessel = ObjectOid("V-100");
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", association, design,
                                    design, {feed}, {pFeed});
        data->TransferObjectResults(*connection, "ObjectMapping", "Block", association, design,
                                    design, {drum}, {vessel});
        data->TransferObjectResults(*connection, "XREFERENCE", "Block", association, -1, -1, {drum},
                                    {pump});
        objects->RunObjectMethod(*connection, "SumComponents", pFeed, nullptr, design, 0, {});
        objects->RunObjectMethod(*connection, "ConditionCurves", vessel, nullptr, design, 0, {});
        data->ClearObjectMappings(*connection, "ObjectMapping", "Stream", design, {pFeed},
                                  association);
        objects->CreateWorkspaceObject(*connection, "Vessel", "V-NEW");
        // Deletion comes last, when the drum has a mapping, a child, connections, a symbol and a
        // place in the simulation case. The clean-up of those rows is then among the collected
        // statements.
        objects->DeleteWorkspaceObjects(*connection, {drum, gas, diagram});
    }
    // Without this lower bound a trace that caught nothing would leave the loop empty and the test
    // would pass.
    ASSERT_GT(statements.size(), 30u);
    sqlite3* handle = HandleOf(Db());
    static const QRegularExpression plannable(QStringLiteral("^(SELECT|INSERT|UPDATE|DELETE)"));
    int planned = 0;
    for (const QString& sql : statements) {
        if (!plannable.match(sql).hasMatch()) continue;
        ++planned;
        const QStringList scans = GrowingScans(handle, sql);
        EXPECT_TRUE(scans.isEmpty())
            << sql.toStdString() << "\n  " << scans.join("; ").toStdString();
    }
    EXPECT_GT(planned, 30);
}

}  // namespace
