/*
 * Checks how class mappings are answered when classes inherit from one another. Tests first ask
 * for the names of the mapped classes of a usage and transfer, then pass those names on to get the
 * mapping rows with their targets, flags and derived classes. A separate test covers the question
 * of whether one class derives from another, on which the expected lists rest.
 */
#include "EngineFixture.h"

namespace {

// Finds a row by name, or gives null if there is none. The pointer leads into the list passed in,
// so that list has to outlive it; calling this with a temporary list would leave it dangling.
const ClassMappingRecord* Row(const WorkspaceList<ClassMappingRecord>& rows, const QString& name) {
    // The loop variable must be a reference: with a copy, the address returned would be that of a
    // local object.
    for (const auto& row : rows)
        if (row.Name == name) return &row;
    return nullptr;
}

TEST_F(EngineTest, MappedClassNamesIncludeClassesDerivedFromMappedSources) {
    const auto names = data->GetMappedClassNames(*connection, "ObjectMapping", "Stream", "R", "",
                                                 "Stream Port Transfer");
    EXPECT_EQ(names.Items(),
              (std::vector<QString>{"Process Stream", "Primary Stream", "Utility Stream"}));
    // A usage without mappings in this transfer gives an empty list and no failure.
    const auto none = data->GetMappedClassNames(*connection, "ObjectMapping", "Block", "R", "",
                                                "Stream Port Transfer");
    EXPECT_EQ(none.UpperBound(), 0);
    // Naming a class in the fifth argument narrows the answer to it, where an empty text gave all
    // three streams above.
    const auto one = data->GetMappedClassNames(*connection, "ObjectMapping", "Stream", "R",
                                               "Primary Stream", "Stream Port Transfer");
    EXPECT_EQ(one.Items(), std::vector<QString>{"Primary Stream"});
}

TEST_F(EngineTest, ClassMappingsAnswerMappableClassesWithFlagsAndDerivedClasses) {
    const auto names = data->GetMappedClassNames(*connection, "ObjectMapping", "Stream", "R", "",
                                                 "Uo Equipment Transfer");
    // The names from the first call decide which rows the second one returns.
    const auto rows = data->GetClassMappings(*connection, "ObjectMapping", "Stream",
                                             "Uo Equipment Transfer", names);
    const auto* stream = Row(rows, "Simulation Stream");
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Mappable.Count(), 1);
    const MappableClassRecord& target = stream->Mappable.Item(1);
    EXPECT_EQ(target.Name, "Process Stream");
    EXPECT_EQ(target.DisplayName, "Process Stream");
    EXPECT_FALSE(target.IsMultiMappable);
    ASSERT_EQ(target.DerivedClasses.Count(), 2);
    EXPECT_EQ(target.DerivedClasses.Item(1).Name, "Primary Stream");
    EXPECT_EQ(target.DerivedClasses.Item(1).DisplayName, "Primary Stream");

    const auto blockNames = data->GetMappedClassNames(*connection, "ObjectMapping", "Block", "R",
                                                      "", "Uo Equipment Transfer");
    const auto blocks = data->GetClassMappings(*connection, "ObjectMapping", "Block",
                                               "Uo Equipment Transfer", blockNames);
    const auto* column = Row(blocks, "Sim Column");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->DisplayName, "Simulation Column");
    // Its own mapping first, then the one inherited from Simulation Block.
    ASSERT_EQ(column->Mappable.Count(), 2);
    // The order matters to callers that take the first target: Column comes from the class's own
    // mapping and Equipment from its base. The multi-mapping flag belongs to the single target, as
    // Column has it and the drum's first target does not.
    EXPECT_EQ(column->Mappable.Item(1).Name, "Column");
    EXPECT_TRUE(column->Mappable.Item(1).IsMultiMappable);
    EXPECT_EQ(column->Mappable.Item(2).Name, "Equipment");
    const auto* drum = Row(blocks, "Sim Flash Drum");
    EXPECT_FALSE(drum->Mappable.Item(1).IsMultiMappable);
    // The names are gathered so that the whole list is compared, which would also show an extra
    // class.
    QStringList derived;
    for (const auto& d : drum->Mappable.Item(1).DerivedClasses) derived << d.Name;
    EXPECT_EQ(derived, QStringList{"Tank"});

    // An unknown class makes the whole call fail with its name in the text; it is not left out
    // silently.
    EXPECT_TRUE(FailureOf([&] {
                    data->GetClassMappings(*connection, "ObjectMapping", "Block",
                                           "Uo Equipment Transfer",
                                           WorkspaceList<QString>({"No Such Class"}));
                }).contains("No Such Class"));
}

TEST_F(EngineTest, IsDerivedClassFollowsTheChainOfBases) {
    EXPECT_TRUE(data->IsDerivedClass(*connection, "Tank", "Vessel"));
    // Equipment is not the direct base here: Tank reaches it through Vessel.
    EXPECT_TRUE(data->IsDerivedClass(*connection, "Tank", "Equipment"));
    EXPECT_FALSE(data->IsDerivedClass(*connection, "Vessel", "Tank"));
    // A class does not count as derived from itself, so callers that also want the class have to
    // compare the names as well.
    EXPECT_FALSE(data->IsDerivedClass(*connection, "Vessel", "Vessel"));
    // An unknown class answers false and does not throw, unlike the mapping call above.
    EXPECT_FALSE(data->IsDerivedClass(*connection, "Nothing", "Vessel"));
    EXPECT_TRUE(data->IsDerivedClass(*connection, "Primary Stream", "Process Stream"));
}

}  // namespace
