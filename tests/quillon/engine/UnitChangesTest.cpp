// What a unit of work tells of its changes before it ends (a preview): the
// net difference to the workspace as the unit found it.
#include "EngineFixture.h"

namespace {

class UnitChangesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        design = CaseOid("Design");
        // FEED is written before BeginBatch, so the recorded unit finds it with TEMP 300 and PRES
        // 5 as its starting state.
        feed =
            WriteSim("Stream", "Stream", "FEED", {{"TEMP", "300", ""}, {"PRES", "5", ""}}, design);
        connection->BeginBatch();
        try {
            connection->RecordBatchChanges();
        } catch (const Failure& failure) {
            // The unit is already open when RecordBatchChanges throws, so it is rolled back here
            // before the test is skipped.
            connection->RollbackBatch();
            GTEST_SKIP() << failure.Description().toStdString();
        }
    }
    // Gives the first object with this name, or nullptr if there is none; the pointer leads into
    // changes.Objects, so it holds only while the caller's WorkspaceChanges lives.
    const ChangedObject* Find(const WorkspaceChanges& changes, const QString& name) {
        for (const ChangedObject& object : changes.Objects)
            if (object.Name == name) return &object;
        return nullptr;
    }
    qint32 design = -1;
    qint32 feed = -1;
};

TEST_F(UnitChangesTest, TellsCreatedObjectsChangedValuesWithUnitsAndNothingOfUndoneCalls) {
    WriteSim("Stream", "Stream", "GAS1", {{"TEMP", "310", ""}}, design);
    WriteSim("Stream", "Stream", "", {{"TEMP", "320", ""}, {"PRES", "6", ""}}, design, nullptr,
             feed);
    // Set and set back: no change. A failed call is undone alone: none either.
    WriteSim("Stream", "Stream", "", {{"PRES", "7", ""}}, design, nullptr, feed);
    WriteSim("Stream", "Stream", "", {{"PRES", "5", ""}}, design, nullptr, feed);
    EXPECT_FALSE(FailureOf([&] {
                     data->SaveSimulationCase(*connection, -1, "Broken", {feed, 987654});
                 }).isEmpty());

    const WorkspaceChanges changes = connection->BatchChanges();
    const ChangedObject* gas = Find(changes, "GAS1");
    ASSERT_TRUE(gas);
    EXPECT_TRUE(gas->Created);
    EXPECT_EQ(gas->Kind, "Stream");
    const ChangedObject* changed = Find(changes, "FEED");
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->Created);
    // PRES went 5, 6, 7 and back to 5, so it nets to nothing; TEMP went from 300 to 320 and is the
    // one value left.
    ASSERT_EQ(changed->Values.size(), 1u);
    const ChangedValue& temp = changed->Values[0];
    EXPECT_EQ(temp.Attribute, "TEMP");
    EXPECT_EQ(temp.Old, std::optional<QString>("300"));
    EXPECT_EQ(temp.New, std::optional<QString>("320"));
    EXPECT_EQ(temp.CaseName, "Design");
    EXPECT_TRUE(changes.SimulationCasesCreated.empty());

    connection->RollbackBatch();
    EXPECT_EQ(Result(feed, design, "TEMP"), std::optional<QString>("300"));
}

TEST_F(UnitChangesTest, TellsMembersLeavingAndJoiningACase) {
    const qint32 gas = WriteSim("Stream", "Stream", "GAS1", {{"TEMP", "310", ""}}, design);
    // Ends the unit SetUp opened, so GAS1 and the case Base, saved next outside a unit, are part
    // of the state the second unit starts from.
    connection->CommitBatch();
    const qint32 base = data->SaveSimulationCase(*connection, -1, "Base", {feed});
    connection->BeginBatch();
    connection->RecordBatchChanges();
    // Passing the OID base instead of -1 saves the existing case again: its members go from {feed}
    // to {gas}, so feed counts as leaving and gas as joining, one entry each.
    data->SaveSimulationCase(*connection, base, "Base", {gas});
    const WorkspaceChanges changes = connection->BatchChanges();
    ASSERT_EQ(changes.MembersLeaving.size(), 1u);
    EXPECT_EQ(changes.MembersLeaving[0].MemberOID, feed);
    EXPECT_EQ(changes.MembersLeaving[0].CaseName, "Base");
    ASSERT_EQ(changes.MembersJoining.size(), 1u);
    EXPECT_EQ(changes.MembersJoining[0].MemberName, "GAS1");
    connection->RollbackBatch();
}

}  // namespace
