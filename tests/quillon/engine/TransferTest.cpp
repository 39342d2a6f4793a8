#include "EngineFixture.h"

#include <QDomDocument>

namespace {

QDomElement Parse(const QString& fragment) {
    QDomDocument doc;
    const auto parsed = doc.setContent("<Errors>" + fragment + "</Errors>");
    EXPECT_TRUE(bool(parsed)) << fragment.toStdString();
    return doc.documentElement();
}

int CountOf(const QString& fragment, const QString& tag) {
    return Parse(fragment).elementsByTagName(tag).count();
}

class TransferTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        design = CaseOid("Design");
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
        EXPECT_EQ(Result(target, design, "COMPFLOW", 2), "12.25");
        EXPECT_EQ(Result(target, design, "LIQDENS"), "870");
        EXPECT_EQ(Result(target, design, "NOTMAPPED"), std::nullopt);
        EXPECT_EQ(Result(target, CaseOid("Rating"), "TEMP"), std::nullopt);
    }
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings WHERE association = ? AND"
                          " source_oid = ?",
                          {"Uo Equipment Transfer", s1})
                  .toInt(),
              2);
    ExpectClean();
}

TEST_F(TransferTest, ARowReplacesTheEarlierMappingsOfItsObjects) {
    const qint32 feed = ObjectOid("FEED");
    const qint32 oil1 = ObjectOid("OIL1");
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {feed});
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {oil1});
    const auto rows =
        Db().Rows("SELECT target_oid FROM object_mappings WHERE source_oid = ?", {s1});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toInt(), oil1);
}

TEST_F(TransferTest, SeveralSourcesAreSummedWhereTheMapSaysSumAndMultiMappableAllowsIt) {
    const qint32 u1 =
        WriteSim("Block", "HXSHELL", "U1", {{"DUTY", "100", ""}, {"PDROP", "20", ""}}, design);
    const qint32 u2 =
        WriteSim("Block", "HXSIMPLE", "U2", {{"DUTY", "50.5", ""}, {"PDROP", "7", ""}}, design);
    const qint32 e101 = ObjectOid("E-101");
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
    EXPECT_EQ(root.elementsByTagName("WriteView").count(), 3);
    // V-100: a pump cannot go onto a vessel... except through Simulation Block -> Equipment.
    EXPECT_EQ(Result(ObjectOid("P-100"), design, "POWER"), "30");
    EXPECT_EQ(Result(ObjectOid("K-101"), design, "POWER"), std::nullopt);  // locked
    EXPECT_GE(root.elementsByTagName("KelvoError").count(), 1);
    const QString notStreams =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Stream Port Transfer",
                                    design, design, {s1}, {ObjectOid("V-100 IN")});
    EXPECT_EQ(CountOf(notStreams, "KelvoError"), 1);  // a simulation stream is no process stream
}

TEST_F(TransferTest, PortTransferCopiesThroughItsOwnMap) {
    const qint32 feed = ObjectOid("FEED");
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                design, design, {s1}, {feed});
    const qint32 port = ObjectOid("V-100 IN");
    const QString reply =
        data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Stream Port Transfer",
                                    design, design, {feed}, {port});
    EXPECT_EQ(CountOf(reply, "KelvoError"), 0) << reply.toStdString();
    EXPECT_EQ(Result(port, design, "TEMP"), "320.5");
    EXPECT_EQ(Result(port, design, "LIQDENS"), std::nullopt);  // not in the port map
}

TEST_F(TransferTest, CrossReferenceMakesTheTargetsChildrenOfTheSource) {
    const qint32 parent = ObjectOid("T-100");
    const qint32 a = objects->CreateWorkspaceObject(*connection, "Equipment", "T-100 Reboiler");
    const qint32 b = objects->CreateWorkspaceObject(*connection, "Equipment", "T-100 Condenser");
    const QString reply = data->TransferObjectResults(
        *connection, "XREFERENCE", "Block", "Uo Equipment Transfer", -1, -1, {parent}, {a, b});
    EXPECT_EQ(CountOf(reply, "WriteView"), 2);
    EXPECT_EQ(Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {a}).toInt(), parent);
    EXPECT_EQ(Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {b}).toInt(), parent);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings").toInt(), 0);
    ExpectClean();
}

TEST_F(TransferTest, FailuresLeaveNothingHalfDone) {
    const qint32 feed = ObjectOid("OIL1");
    EXPECT_TRUE(FailureOf([&] {
                    data->TransferObjectResults(*connection, "ObjectMapping", "Stream",
                                                "Uo Equipment Transfer", design, design, {s1},
                                                {feed, 4444444});
                }).contains("4444444"));
    EXPECT_EQ(Result(feed, design, "TEMP"), std::nullopt);
    EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM object_mappings").toInt(), 0);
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
