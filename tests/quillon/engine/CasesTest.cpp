/*
 * Tests how process cases and simulation cases are stored and listed through the data interface of
 * the engine fixture. Process cases are created by name, while one save call both creates and
 * changes simulation cases, depending on the OID it is given. Most tests write through the
 * interface and then read the lists back, so that refusals can be shown to have left the stored
 * cases as they were. The last test compares long random member lists with a simple model worked
 * out beside them.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <optional>
#include <random>

namespace {

TEST_F(EngineTest, TheSeedsProcessCasesAreListedInCreationOrder) {
    const auto cases = data->GetProcessCases(*connection);
    ASSERT_EQ(cases.Count(), 2);
    EXPECT_EQ(cases.Item(1).Name, "Design");
    EXPECT_EQ(cases.Item(2).Name, "Rating");
    EXPECT_GT(cases.Item(2).OID, cases.Item(1).OID);
    // Positions start at 1, and one past the end throws instead of giving an empty record.
    EXPECT_THROW(cases.Item(3), Failure);
}

TEST_F(EngineTest, CreateProcessCaseAnswersANewOidAndRefusesDuplicatesAndEmptyNames) {
    const qint32 oid = data->CreateProcessCase(*connection, "Turndown");
    EXPECT_GT(oid, 1);
    EXPECT_EQ(data->GetProcessCases(*connection).Item(3).OID, oid);
    // FailureOf runs the call and hands back the text of its failure, which is empty if the call
    // went through.
    EXPECT_TRUE(FailureOf([&] {
                    data->CreateProcessCase(*connection, "Design");
                }).startsWith("<KelvoError Desc=\""));
    // A name of blanks alone counts as empty.
    EXPECT_FALSE(FailureOf([&] { data->CreateProcessCase(*connection, "  "); }).isEmpty());
    // Two cases from the seed and "Turndown" make 3, so neither refused call left a case behind.
    EXPECT_EQ(data->GetProcessCases(*connection).Count(), 3);
}

TEST_F(EngineTest, AWorkspaceWithoutSimulationCasesAnswersAnEmptyList) {
    EXPECT_EQ(data->GetSimulationCases(*connection).UpperBound(), 0);
}

TEST_F(EngineTest, SaveSimulationCaseCreatesRenamesAndReplacesItsMembers) {
    const qint32 design = CaseOid("Design");
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design);
    // The OID -1 asks for a new case. The second s1 is dropped, which leaves s1, s2 in the order
    // they first appear.
    const qint32 base = data->SaveSimulationCase(*connection, -1, "Base", {s1, s2, s1});
    // Simulation cases may share a name, unlike process cases, so a second "Base" gets an OID of
    // its own.
    const qint32 second = data->SaveSimulationCase(*connection, -1, "Base", {s2});
    auto cases = data->GetSimulationCases(*connection);
    ASSERT_EQ(cases.Count(), 2);
    EXPECT_EQ(cases.Item(1).OID, base);
    EXPECT_EQ(cases.Item(1).Associations.Items(), (std::vector<qint32>{s1, s2}));
    EXPECT_EQ(cases.Item(2).Name, "Base");
    EXPECT_EQ(cases.Item(2).OID, second);

    // Saving under an existing OID keeps that OID and replaces the member list as a whole: s1 goes
    // because the new list does not name it.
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
                    // An OID other than -1 has to belong to an existing case; 77777 is refused and
                    // does not create one.
                    data->SaveSimulationCase(*connection, 77777, "X", {});
                }).startsWith("<KelvoError"));
    ExpectClean();
}

TEST_F(EngineTest, LongMemberListsKeepTheirFirstOrderAndTheFirstMissingMemberIsNamed) {
    // Lists across the groups the members are checked and stored in, with
    // repeats, diagrams and, now and then, OIDs that exist nowhere.
    const qint32 design = CaseOid("Design");
    // The pool comes to 151 OIDs, 150 streams and one diagram, so lists of 100 or more draws will
    // contain repeats.
    std::vector<qint32> known;
    for (int i = 0; i < 150; ++i)
        known.push_back(WriteSim("Stream", "Stream", QString("S%1").arg(i), {}, design));
    known.push_back(data->CreateDiagram(*connection, "D", design, 3, 0));
    std::mt19937 random(13);
    for (int round = 0; round < 12; ++round) {
        std::vector<qint32> members;
        // Odd rounds contain missing members and must fail; even rounds must succeed.
        const bool withMissing = round % 2 == 1;
        // Gives 100 to 449 draws.
        const int count = 100 + static_cast<int>(random() % 350);
        for (int i = 0; i < count; ++i)
            members.push_back(withMissing && random() % 60 == 0
                                  ? 900000 + static_cast<qint32>(random() % 7)
                                  : known[random() % known.size()]);
        // The random draws may happen to include no missing OID, so 900007 is put in at a random
        // place to make sure that the round has one.
        if (withMissing) members.insert(members.begin() + random() % members.size(), 900007);
        // What the members must come to: each once, where it first stands.
        std::vector<qint32> expected;
        std::optional<qint32> missing;
        // The quadratic search is slow but plain, which suits a model. For the draws s5, 900003,
        // s5, 900001 it keeps s5, 900003, 900001 and names 900003 as the missing one.
        for (qint32 member : members) {
            if (std::find(expected.begin(), expected.end(), member) != expected.end()) continue;
            if (member >= 900000 && !missing) missing = member;
            expected.push_back(member);
        }
        const QString name = QString("Case %1").arg(round);
        const QString failure =
            FailureOf([&] { data->SaveSimulationCase(*connection, -1, name, members); });
        EXPECT_EQ(missing.has_value(), withMissing) << "round " << round;
        if (missing) {
            EXPECT_TRUE(failure.contains(QString("Object %1 of simulation case").arg(*missing)))
                << failure.toStdString();
            // A refused save stores no case, so there is nothing to read back in this round.
            continue;
        }
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const auto cases = data->GetSimulationCases(*connection);
        // The list is in creation order, so the case just saved is the last one.
        EXPECT_EQ(cases.Item(cases.Count()).Name, name);
        EXPECT_EQ(cases.Item(cases.Count()).Associations.Items(), expected);
    }
    ExpectClean();
}

}  // namespace
