#include "EngineFixture.h"

namespace {

TEST_F(EngineTest, TheSeedsProcessCasesAreListedInCreationOrder) {
    const auto cases = data->GetProcessCases(*connection);
    ASSERT_EQ(cases.Count(), 2);
    EXPECT_EQ(cases.Item(1).Name, "Design");
    EXPECT_EQ(cases.Item(2).Name, "Rating");
    EXPECT_GT(cases.Item(2).OID, cases.Item(1).OID);
    EXPECT_THROW(cases.Item(3), Failure);
}

TEST_F(EngineTest, CreateProcessCaseAnswersANewOidAndRefusesDuplicatesAndEmptyNames) {
    const qint32 oid = data->CreateProcessCase(*connection, "Turndown");
    EXPECT_GT(oid, 1);
    EXPECT_EQ(data->GetProcessCases(*connection).Item(3).OID, oid);
    EXPECT_TRUE(FailureOf([&] {
                    data->CreateProcessCase(*connection, "Design");
                }).startsWith("<KelvoError Desc=\""));
    EXPECT_FALSE(FailureOf([&] { data->CreateProcessCase(*connection, "  "); }).isEmpty());
    EXPECT_EQ(data->GetProcessCases(*connection).Count(), 3);
}

TEST_F(EngineTest, AWorkspaceWithoutSimulationCasesAnswersAnEmptyList) {
    EXPECT_EQ(data->GetSimulationCases(*connection).UpperBound(), 0);
}

TEST_F(EngineTest, SaveSimulationCaseCreatesRenamesAndReplacesItsMembers) {
    const qint32 design = CaseOid("Design");
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design);
    const qint32 base = data->SaveSimulationCase(*connection, -1, "Base", {s1, s2, s1});
    const qint32 second = data->SaveSimulationCase(*connection, -1, "Base", {s2});
    auto cases = data->GetSimulationCases(*connection);
    ASSERT_EQ(cases.Count(), 2);
    EXPECT_EQ(cases.Item(1).OID, base);
    EXPECT_EQ(cases.Item(1).Associations.Items(), (std::vector<qint32>{s1, s2}));
    EXPECT_EQ(cases.Item(2).Name, "Base");
    EXPECT_EQ(cases.Item(2).OID, second);

    EXPECT_EQ(data->SaveSimulationCase(*connection, base, "Base run", {s2}), base);
    cases = data->GetSimulationCases(*connection);
    EXPECT_EQ(cases.Item(1).Name, "Base run");
    EXPECT_EQ(cases.Item(1).Associations.Items(), std::vector<qint32>{s2});

    // A member that does not exist is refused and nothing changes.
    EXPECT_TRUE(FailureOf([&] {
                    data->SaveSimulationCase(*connection, base, "X", {s1, 88888});
                }).contains("88888"));
    EXPECT_EQ(data->GetSimulationCases(*connection).Item(1).Name, "Base run");
    EXPECT_TRUE(FailureOf([&] {
                    data->SaveSimulationCase(*connection, 77777, "X", {});
                }).startsWith("<KelvoError"));
    ExpectClean();
}

}  // namespace
