/*
 * Sends awkward texts (quotes, SQL fragments, broken UTF-8, control characters) through the data
 * service and checks that they are handled as plain values. Snapshot renders the objects and
 * results tables as one text, so comparing it before and after a call shows whether anything else
 * moved. HostileTexts supplies the texts, each used as name, reference name, attribute value and
 * attribute name at once.
 */
#include "EngineFixture.h"

namespace {

// The fixed ORDER BY makes two snapshots comparable as text. The default of -1 leaves out nothing,
// as long as no object has that OID.
QString Snapshot(quillon::WorkspaceDatabase& db, qint32 except = -1) {
    QStringList lines;
    for (const auto& row :
         db.Rows("SELECT oid, class_name, name, ref_name FROM objects WHERE oid <> ? ORDER BY oid",
                 {except}))
        lines << row[0].toString() + "|" + row[1].toString() + "|" + row[2].toString() + "|" +
                     row[3].toString();
    for (const auto& row : db.Rows(
             "SELECT oid, case_oid, attribute, component_index, value FROM results WHERE oid <> ?"
             " ORDER BY oid, case_oid, attribute, component_index",
             {except}))
        lines << row[0].toString() + "|" + row[1].toString() + "|" + row[2].toString() + "|" +
                     row[3].toString() + "|" + row[4].toString();
    return lines.join("\n");
}

std::vector<QString> HostileTexts() {
    // fromUtf8 turns the invalid bytes into replacement characters, so the round trip compares the
    // decoded text. The NUL is appended as a QChar because a plain literal would end there.
    return {"O'Brien \"quoted\" name",
            "x'; DROP TABLE objects; --",
            "Robert'); DELETE FROM results WHERE ('1'='1",
            "SELECT * FROM objects WHERE 1=1 OR name = ''",
            "semi;colons;everywhere;",
            "<KelvoError Desc=\"fake\"/> & <tags>",
            QString(10000, QChar('N')),
            QString::fromUtf8("\xff\xfe invalid \xc3\x28 utf-8 \xe2\x82"),
            QString::fromUtf8("Ünïcödé \xe2\x82\xac \xf0\x9f\x92\xa7"),
            QString("tab\tnew\nline\r") + QChar(0x01) + QChar(0),
            "%1 %2 %n ?1 ? :name"};
}

TEST_F(EngineTest, HostileNamesAndValuesAreStoredAndReadBackUnchangedTouchingNoOtherRow) {
    const qint32 design = CaseOid("Design");
    int i = 0;
    int refused = 0;
    for (const QString& text : HostileTexts()) {
        SCOPED_TRACE(i);
        const QString before = Snapshot(Db());
        if (TestOnServer() && text.contains(QChar(0))) {
            // A server's texts cannot hold NUL: refused whole, never cut short.
            EXPECT_TRUE(FailureOf([&] {
                            WriteSim("Stream", "Stream", text, {{"NOTE", text, ""}}, design);
                        }).contains("U+0000"));
            EXPECT_EQ(Snapshot(Db()), before);
            ++refused;
            ++i;
            continue;
        }
        QString reply;
        const qint32 oid =
            WriteSim("Stream", "Stream", text,
                     {{"RefName", text, ""}, {"NOTE", text, ""}, {text, "1", ""}}, design, &reply);
        const auto row = Db().Row("SELECT name, ref_name FROM objects WHERE oid = ?", {oid});
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)[0].toString(), text);
        EXPECT_EQ((*row)[1].toString(), text);
        EXPECT_EQ(Result(oid, design, "NOTE"), text);
        EXPECT_EQ(Result(oid, design, text), "1");
        // Every earlier row is as it was; the new rows are the object's own.
        EXPECT_EQ(Snapshot(Db(), oid), before);
        EXPECT_EQ(
            Db().Scalar("SELECT COUNT(*) FROM objects WHERE oid <> ? AND name = ?", {oid, text})
                .toInt(),
            0);
        // The reply stays a well-formed record.
        EXPECT_TRUE(reply.startsWith("<WriteView OID=\"" + QString::number(oid)));
        // XML 1.0 does not allow U+0001 even when escaped, so it must not reach the reply.
        EXPECT_FALSE(reply.contains(QChar(0x01)));
        // Read back through the service as well.
        const auto rows = data->GetObjects(*connection, "Corvane", "Stream", "", design, "", {});
        // Item counts from 1, and the object just written is expected last in the list.
        EXPECT_EQ(rows.Item(rows.Count()).Name, text);
        ++i;
    }
    // Each accepted text adds one Corvane object: 11 for the 11 texts, or 10 on a server, where
    // the one with NUL is refused.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM objects WHERE application = 'Corvane'").toInt(),
              static_cast<int>(HostileTexts().size()) - refused);
    ExpectClean();
}

TEST_F(EngineTest, HostileCaseAndClassArgumentsDoNotChangeWhatTheStatementsDo) {
    const QString before = Snapshot(Db());
    const QString name = "Design' OR '1'='1";
    data->CreateProcessCase(*connection, name);
    // The new case comes third, so this relies on the seed bringing two.
    EXPECT_EQ(data->GetProcessCases(*connection).Item(3).Name, name);
    // If the argument were spliced into the SQL, its OR would let rows of other applications
    // through; an empty list shows that it was only compared.
    EXPECT_TRUE(data->GetObjects(*connection, "x' OR 1=1 --", "Stream", "", -1, "", {}).IsEmpty());
    EXPECT_TRUE(data->GetObjects(*connection, "ObjectMapping", "Stream", "R", -1,
                                 "Uo Equipment Transfer' OR '1'='1", {})
                    .IsEmpty());
    EXPECT_FALSE(data->IsDerivedClass(*connection, "Tank' OR '1'='1", "Vessel"));
    EXPECT_EQ(Snapshot(Db()), before);
}

}  // namespace
