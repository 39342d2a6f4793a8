// The catalog remembers the base-class chain of the class it was asked
// about last. Lookups that switch between classes, own and inherited
// attributes, unknown classes and names among them, must each answer what
// a catalog asked nothing before answers.
#include "EngineFixture.h"
#include "quillon/engine/ClassCatalog.h"

namespace {

TEST_F(EngineTest, AttributeLookupsInAnyOrderAnswerWhatAFreshCatalogAnswers) {
    const struct {
        const char* className;
        const char* attribute;
        const char* type;  // nullptr: no class on the chain defines it
    } cases[] = {
        {"Tank", "ORIENTATION", "Enum"},      // from its base
        {"Tank", "DESIGNPRES", "Real"},       // from its base's base
        {"Vessel", "SERVICE", "String"},      //
        {"Tank", "SERVICE", "String"},        // the same name, another class
        {"Process Stream", "PHASE", "Enum"},  //
        {"Primary Stream", "PHASE", "Enum"},  //
        {"Primary Stream", "ORIENTATION", nullptr},
        {"Equipment", "ORIENTATION", nullptr},  // only a derived class defines it
        {"No Such Class", "TEMP", nullptr},     //
        {"Tank", "INSERVICE", "Date"},          //
        {"Tank", "NoSuchAttribute", nullptr},   //
        {"Sim Pump", "NSTAGES", "Integer"},     //
    };
    auto& db = Db();
    const quillon::ClassCatalog& catalog = db.Catalog();
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Forwards, backwards and every other one, so each lookup
            // follows a different one.
            const auto& c =
                cases[round == 1 ? std::size(cases) - 1 - i : (i * (round + 1)) % std::size(cases)];
            const quillon::ClassCatalog fresh = quillon::ClassCatalog::Load(db);
            const quillon::AttributeDef* expected = fresh.Attribute(c.className, c.attribute);
            const quillon::AttributeDef* got = catalog.Attribute(c.className, c.attribute);
            ASSERT_EQ(got == nullptr, c.type == nullptr) << c.className << " " << c.attribute;
            ASSERT_EQ(expected == nullptr, got == nullptr) << c.className << " " << c.attribute;
            if (!got) continue;
            EXPECT_EQ(got->Type, QString(c.type)) << c.className << " " << c.attribute;
            EXPECT_EQ(got->Name, expected->Name);
            EXPECT_EQ(got->Type, expected->Type);
        }
}

}  // namespace
