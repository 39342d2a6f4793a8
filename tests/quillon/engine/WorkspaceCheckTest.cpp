/*
 * Runs one parameterized test over a table of damaged workspaces. Each case starts from a
 * workspace that passes the check, switches off foreign key enforcement, runs its SQL statements
 * directly on the database and then expects CheckWorkspace to report the matching fault. A new
 * rule is covered by adding a row to the table, with no new test body.
 */
#include "EngineFixture.h"

namespace {

struct Damage {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char* name;
    std::vector<const char*> statements;
    // A fragment to be found in the joined faults, not a whole message. One damage may therefore
    // raise further faults without failing the case.
    const char* expected;
};

class WorkspaceCheckTest : public EngineTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(WorkspaceCheckTest, EachBrokenRuleIsReported) {
    ExpectClean();
    // Damage made behind the engine's back, as another tool might.
    Db().Execute(TestOnServer() ? "SET session_replication_role = replica"
                                : "PRAGMA foreign_keys=OFF");
    // Enforcement has to be off by now, or the database could refuse a statement such as the
    // insert for the unknown object 123456, and there would be no damage to find.
    for (const char* statement : GetParam().statements) Db().Execute(statement);
    const QStringList faults = quillon::CheckWorkspace(Db());
    EXPECT_FALSE(faults.isEmpty());
    EXPECT_TRUE(faults.join("\n").contains(GetParam().expected)) << faults.join("\n").toStdString();
}

// The lambda at the end names each case after its row, as in EachBrokenRuleIsReported/SharedOid,
// where GoogleTest would otherwise show an index.
INSTANTIATE_TEST_SUITE_P(
    Rules, WorkspaceCheckTest,
    ::testing::Values(
        Damage{"RunDataMissing", {"DELETE FROM objects WHERE oid = 1"}, "run-data object"},
        Damage{"SharedOid",
               {"INSERT INTO process_cases (oid, name) VALUES (4, 'Clash')"},
               "OID 4 is used by both"},
        Damage{"SequenceBehind", {"UPDATE oid_sequence SET next_oid = 3"}, "next free OID"},
        Damage{"TwoVersions", {"INSERT INTO schema_version (version) VALUES (1)"}, "2 rows"},
        Damage{"MissingParent",
               {"UPDATE objects SET parent_oid = 99999 WHERE oid = 4"},
               "parent 99999"},
        Damage{"OwnParent", {"UPDATE objects SET parent_oid = oid WHERE oid = 4"}, "parent 4"},
        Damage{"DerivationCycle",
               {"UPDATE classes SET base_class = 'Tank' WHERE name = 'Vessel'"},
               "derives from itself"},
        Damage{"ValueOfWrongType",
               {"UPDATE results SET value = 'high' WHERE attribute = 'DESIGNPRES'"},
               "not a number"},
        Damage{"DanglingReference",
               {"INSERT INTO results (oid, case_oid, attribute, component_index, value)"
                " VALUES (123456, 2, 'X', 0, '1')"},
               "reference:"}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

}  // namespace
