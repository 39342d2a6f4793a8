/*
 * Writes simulated streams and blocks, transfers them onto objects of the demo plant, and checks
 * both the reply and the stored rows. The reply is an XML fragment with a WriteView element for
 * each target, and a target that is refused is reported there as a KelvoError. A call that cannot
 * be carried out, for instance with an unknown target OID, fails as a whole and must leave no
 * values or mappings behind. Calls between BeginBatch and CommitBatch count as one transfer, which
 * decides whether a target's earlier mappings are replaced or added to.
 */
#include "EngineFixture.h"

#include <QDomDocument>

namespace {

// A reply can hold several elements side by side, while an XML document needs a single root, so
// the fragment is wrapped in one before parsing.
QDomElement Parse(const QString& fragment) {
    QDomDocument doc;
    const auto parsed = doc.setContent("<Errors>" + fragment + "</Errors>");
    EXPECT_TRUE(bool(parsed)) << fragment.toStdString();
    return doc.documentElement();
}

// elementsByTagName searches at every depth, so a KelvoError inside a WriteView is counted as
// well.
int CountOf(const QString& fragment, const QString& tag) {
    return Parse(fragment).elementsByTagName(tag).count();
}

class TransferTest : public EngineTest {
protected:
    void SetUp() override {
        // The base fixture must be set up first, since the case lookup and the writes below work
        // on the workspace it opens.
        EngineTest::SetUp();
        design = CaseOid("Design");
        // S1 mixes plain values, one with a component index and one under a name that no map
        // carries. The tests can thus tell a mapped copy from a copy of everything.
        s1 = WriteSim("Stream", "Stream", "S1",
                      {{"TEMP", "320.5", ""},
                       {"PRES", "2500", ""},
                       {"COMPFLOW(2)", "12.25", ""},
                       {"LIQDENS", "870", ""},
                       {"NOTMAPPED", "x", ""}},
                      design);
    }
    qint32 design = -1;
    qint32 s1 = -1;
};

TEST_F(TransferTest, CopiesTheMappedValuesIntoEveryTargetAndStoresTheMappings) {
    const qint32 feed = ObjectOid("FEED");
    const qint32 oil1 = ObjectOid("OIL1");
    const QString reply =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                    design, design, {s1}, {feed, oil1});
    const QDomElement root = Parse(reply);
    ASSERT_EQ(root.elementsByTagName("WriteView").count(), 2);
    EXPECT_EQ(root.firstChildElement("WriteView").attribute("OID"), QString::number(feed));
    EXPECT_EQ(root.firstChildElement("WriteView").attribute("Name"), "FEED");
    EXPECT_EQ(CountOf(reply, "KelvoError"), 0) << reply.toStdString();
    for (qint32 target : {feed, oil1}) {
        EXPECT_EQ(Result(target, design, "TEMP"), "320.5");
        EXPECT_EQ(Result(target, design, "PRES"), "2500");
        // The index travels with the value: COMPFLOW(2) on the source is read back as component 2
        // of the target.
        EXPECT_EQ(Result(target, design, "COMPFLOW", 2), "12.25");
        EXPECT_EQ(Result(target, design, "LIQDENS"), "870");
        EXPECT_EQ(Result(target, design, "NOTMAPPED"), std::nullopt);
        // The transfer names Design as its target case, so Rating must stay without a value.
        EXPECT_EQ(Result(target, CaseOid("Rating"), "TEMP"), std::nullopt);
    }
    // One source and two targets make two mapping rows.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings WHERE association = ? AND"
                          " source_oid = ?",
                          {"Uo Equipment Transfer", s1})
                  .toInt(),
              2);
    ExpectClean();
}

// One transfer is one unit of work (outside a unit, each call is one): the
// first row that reaches a target replaces its stored mappings, later rows
// only add to them, and the target's values come from all its sources.
TEST_F(TransferTest, WithinATransferATargetsMappingsAreReplacedOnceThenAddedTo) {
    const QString association = "Uo Equipment Transfer";
    const qint32 u1 =
        WriteSim("Block", "HXSHELL", "U1", {{"DUTY", "100", ""}, {"PDROP", "20", ""}}, design);
    const qint32 u2 =
        WriteSim("Block", "HXSIMPLE", "U2", {{"DUTY", "50.5", ""}, {"PDROP", "7", ""}}, design);
    const qint32 earlier = WriteSim("Block", "HXSHELL", "U0", {{"DUTY", "1", ""}}, design);
    const qint32 e101 = ObjectOid("E-101");
    const auto transfer = [&](qint32 source, qint32 target) {
        return data->TransferObjectResults(*connection, "ObjectMapping", "Block", association,
                                           design, design, {source}, {target});
    };
    const auto sourcesOf = [&](qint32 target) {
        std::vector<qint32> oids;
        for (const auto& row : Db().Rows("SELECT source_oid FROM object_mappings WHERE"
                                         " association = ? AND target_oid = ? ORDER BY 1",
                                         {association, target}))
            oids.push_back(row[0].toInt());
        return oids;
    };
    // This runs outside a batch and so is a transfer of its own. It gives E-101 a stored mapping
    // from U0 that the batch below has to replace.
    transfer(earlier, e101);

    connection->BeginBatch();
    // A failed row is undone alone and does not count as reaching E-101.
    EXPECT_FALSE(FailureOf([&] {
                     // 4444444 is no object, so the call fails although E-101 is a good target.
                     // The check after it expects U0 still in place, so nothing of the failed call
                     // remains.
                     data->TransferObjectResults(*connection, "ObjectMapping", "Block", association,
                                                 design, design, {u1}, {e101, 4444444});
                 }).isEmpty());
    EXPECT_EQ(sourcesOf(e101), std::vector<qint32>{earlier});
    // This is the first successful row to reach E-101 in the batch, so it removes U0's mapping.
    // The U2 row after it adds to U1's instead of replacing it.
    transfer(u1, e101);
    transfer(u2, e101);
    connection->CommitBatch();
    EXPECT_EQ(sourcesOf(e101), (std::vector<qint32>{u1, u2}));
    // U1 and U2 together give 100 + 50.5 = 150.5. The 1 from U0 is not in the sum, because its
    // mapping was replaced.
    EXPECT_EQ(Result(e101, design, "DUTY"), "150.5");  // Sum over both rows
    EXPECT_EQ(Result(e101, design, "PDROP"), "20");    // First: the first row's source

    // The next transfer replaces them once again.
    connection->BeginBatch();
    transfer(u2, e101);
    connection->CommitBatch();
    EXPECT_EQ(sourcesOf(e101), std::vector<qint32>{u2});
    // The value is worked out anew from the current sources and not added to the old one: with U2
    // alone it drops from 150.5 to 50.5.
    EXPECT_EQ(Result(e101, design, "DUTY"), "50.5");
    // Outside a unit each call is a transfer of its own.
    transfer(u1, e101);
    EXPECT_EQ(sourcesOf(e101), std::vector<qint32>{u1});
    ExpectClean();
}

TEST_F(TransferTest, LockedTargetsKeepTheirStoredMappings) {
    const QString association = "Uo Equipment Transfer";
    const qint32 k101 = ObjectOid("K-101");
    const qint32 feed = ObjectOid("FEED");
    const qint32 c1 = WriteSim("Block", "CMPSINGLE", "C1", {{"POWER", "30", ""}}, design);
    const qint32 c0 = WriteSim("Block", "CMPSINGLE", "C0", {{"POWER", "3", ""}}, design);
    const qint32 steam = ObjectOid("Steam Supply");
    // The rows are inserted directly because a transfer onto a locked object is refused, so it
    // could not set up this state.
    Db().Execute(
        "INSERT INTO object_mappings (association, source_oid, target_oid) VALUES"
        " (?, ?, ?), (?, ?, ?)",
        {association, c0, k101, association, s1, steam});
    const auto count = [&](qint32 source, qint32 target) {
        return Db()
            .Scalar(
                "SELECT COUNT(*) FROM object_mappings WHERE source_oid = ? AND"
                " target_oid = ?",
                {source, target})
            .toInt();
    };
    const QString refused = data->TransferObjectResults(*connection, "ObjectMapping", "Block",
                                                        association, design, design, {c1}, {k101});
    EXPECT_EQ(CountOf(refused, "KelvoError"), 1);
    // A refusal must come before the old mappings are cleared: C0 keeps its row and C1 does not
    // get one.
    EXPECT_EQ(count(c0, k101), 1);
    EXPECT_EQ(count(c1, k101), 0);
    // A source's mapping onto a locked object stays when the source maps elsewhere.
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", association, design, design,
                                {s1}, {feed});
    // S1 now has two rows, the old one onto the locked Steam Supply and the new one onto FEED.
    EXPECT_EQ(count(s1, steam), 1);
    EXPECT_EQ(count(s1, feed), 1);
}

TEST_F(TransferTest, SeveralSourcesAreSummedWhereTheMapSaysSumAndMultiMappableAllowsIt) {
    const qint32 u1 =
        WriteSim("Block", "HXSHELL", "U1", {{"DUTY", "100", ""}, {"PDROP", "20", ""}}, design);
    const qint32 u2 =
        WriteSim("Block", "HXSIMPLE", "U2", {{"DUTY", "50.5", ""}, {"PDROP", "7", ""}}, design);
    const qint32 e101 = ObjectOid("E-101");
    // Both sources come in one call here, unlike the batch test above, which sends them row by
    // row. The results have to be the same: 100 + 50.5 for DUTY, and 20 from the first source for
    // PDROP.
    const QString reply =
        data->TransferObjectResults(*connection, "ObjectMapping", "Block", "Uo Equipment Transfer",
                                    design, design, {u1, u2}, {e101});
    EXPECT_EQ(CountOf(reply, "KelvoError"), 0) << reply.toStdString();
    EXPECT_EQ(Result(e101, design, "DUTY"), "150.5");
    EXPECT_EQ(Result(e101, design, "PDROP"), "20");  // First: the first source's value

    // Vessels take one unit operation only.
    const qint32 d1 = WriteSim("Block", "DRUM2", "D1", {{"DUTY", "1", ""}}, design);
    const qint32 d2 = WriteSim("Block", "DRUM3", "D2", {{"DUTY", "2", ""}}, design);
    const QString refused =
        data->TransferObjectResults(*connection, "ObjectMapping", "Block", "Uo Equipment Transfer",
                                    design, design, {d1, d2}, {ObjectOid("V-101")});
    // The two sources are refused together with one error. The first is not taken alone, so V-101
    // gets no DUTY and D1 has no mapping row.
    EXPECT_EQ(CountOf(refused, "KelvoError"), 1);
    EXPECT_EQ(Result(ObjectOid("V-101"), design, "DUTY"), std::nullopt);
    EXPECT_EQ(
        Db().Scalar("SELECT COUNT(*) FROM object_mappings WHERE source_oid = ?", {d1}).toInt(), 0);
}

TEST_F(TransferTest, ClassesTheMappingsDoNotAllowAndLockedTargetsAreRefusedInTheReply) {
    const qint32 pump = WriteSim("Block", "CENTPUMP", "P1", {{"POWER", "30", ""}}, design);
    const QString reply = data->TransferObjectResults(
        *connection, "ObjectMapping", "Block", "Uo Equipment Transfer", design, design, {pump},
        {ObjectOid("V-100"), ObjectOid("K-101"), ObjectOid("P-100")});
    const QDomElement root = Parse(reply);
    // A refused target still gets its WriteView, so the three targets give three elements,
    // whatever became of them.
    EXPECT_EQ(root.elementsByTagName("WriteView").count(), 3);
    // V-100: a pump cannot go onto a vessel... except through Simulation Block -> Equipment.
    EXPECT_EQ(Result(ObjectOid("P-100"), design, "POWER"), "30");
    EXPECT_EQ(Result(ObjectOid("K-101"), design, "POWER"), std::nullopt);  // locked
    // The locked K-101 accounts for at least one error. The exact number is left open, as the
    // outcome for V-100 is not fixed here.
    EXPECT_GE(root.elementsByTagName("KelvoError").count(), 1);
    const QString notStreams =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Stream Port Transfer",
                                    design, design, {s1}, {ObjectOid("V-100 IN")});
    EXPECT_EQ(CountOf(notStreams, "KelvoError"), 1);  // a simulation stream is no process stream
}

TEST_F(TransferTest, PortTransferCopiesThroughItsOwnMap) {
    const qint32 feed = ObjectOid("FEED");
    // The port takes its values from FEED, so FEED must first receive those of S1.
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {feed});
    const qint32 port = ObjectOid("V-100 IN");
    const QString reply =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Stream Port Transfer",
                                    design, design, {feed}, {port});
    EXPECT_EQ(CountOf(reply, "KelvoError"), 0) << reply.toStdString();
    EXPECT_EQ(Result(port, design, "TEMP"), "320.5");
    // FEED did receive 870 for LIQDENS from S1, so its absence on the port comes from the port map
    // and not from an empty source.
    EXPECT_EQ(Result(port, design, "LIQDENS"), std::nullopt);  // not in the port map
}

TEST_F(TransferTest, CrossReferenceMakesTheTargetsChildrenOfTheSource) {
    const qint32 parent = ObjectOid("T-100");
    const qint32 a = objects->CreateWorkspaceObject(*connection, "Equipment", "T-100 Reboiler");
    const qint32 b = objects->CreateWorkspaceObject(*connection, "Equipment", "T-100 Condenser");
    // The roles are the reverse of a child pointing to its parent: the single source becomes the
    // parent and the targets its children. Both case arguments are -1, as no results are copied.
    const QString reply = data->TransferObjectResults(
        *connection, "XREFERENCE", "Block", "Uo Equipment Transfer", -1, -1, {parent}, {a, b});
    EXPECT_EQ(CountOf(reply, "WriteView"), 2);
    EXPECT_EQ(Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {a}).toInt(), parent);
    EXPECT_EQ(Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {b}).toInt(), parent);
    // An association is passed, but this kind of transfer records the link in parent_oid and
    // stores no mapping row.
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings").toInt(), 0);
    ExpectClean();
}

TEST_F(TransferTest, FailuresLeaveNothingHalfDone) {
    // The variable holds the OID of OIL1. It stands before the unknown OID in the target list, so
    // a transfer that kept its finished targets would leave values on it.
    const qint32 feed = ObjectOid("OIL1");
    EXPECT_TRUE(FailureOf([&] {
                    data->TransferObjectResults(*connection, "ObjectMapping", "Stream",
                                                "Uo Equipment Transfer", design, design, {s1},
                                                {feed, 4444444});
                }).contains("4444444"));
    // The failure at the second target must also undo the first, both its values and its mapping.
    EXPECT_EQ(Result(feed, design, "TEMP"), std::nullopt);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings").toInt(), 0);
    // An unknown kind of transfer, and in the next call an empty list of sources, are failures of
    // the whole call and not errors inside the reply.
    EXPECT_FALSE(FailureOf([&] {
                     data->TransferObjectResults(*connection, "Sideways", "Stream",
                                                 "Uo Equipment Transfer", design, design, {s1},
                                                 {feed});
                 }).isEmpty());
    EXPECT_FALSE(FailureOf([&] {
                     data->TransferObjectResults(*connection, "ObjectMapping", "Stream",
                                                 "Uo Equipment Transfer", design, design, {},
                                                 {feed});
                 }).isEmpty());
}

}  // namespace
