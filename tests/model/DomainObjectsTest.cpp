/*
 * Exercises the domain objects through their public calls, each test building its own so that no
 * state is shared. The sets behind references, children and associations are keyed by text: an OID
 * is filed under its decimal form, a named object under a name whose case is ignored. Adding a key
 * twice keeps one entry, and a missing association reads as -1 instead of failing.
 */
#include "model/CDbObject.h"
#include "model/CSimCase.h"

#include <gtest/gtest.h>

TEST(CDbObject, StartsWithItsDefaults) {
    CDbObject o;
    EXPECT_EQ(o.OID(), -1);
    EXPECT_EQ(o.DbIndex(), 1);
    EXPECT_EQ(o.Parent(), -1);
    EXPECT_FALSE(o.Transferred());
    EXPECT_FALSE(o.CanEdit());
    EXPECT_TRUE(o.Class().isEmpty());
    EXPECT_TRUE(o.DatabaseName().isEmpty());
    EXPECT_TRUE(o.DisplayName().isEmpty());
    EXPECT_TRUE(o.ClassDisplayName().isEmpty());
    EXPECT_EQ(o.SimulatorReference(), nullptr);
    EXPECT_EQ(o.References().Count(), 0);
    EXPECT_EQ(o.Children().Count(), 0);
}

TEST(CDbObject, ReferencesAndChildrenKeepOneEntryPerOid) {
    CDbObject o;
    o.AddReference(15);
    o.AddReference(15);
    o.AddReference(-3);
    o.AddChild(7);
    o.AddChild(7);
    EXPECT_EQ(o.References().Count(), 2);
    // The look-up key is the OID as text, while the stored value stays a number.
    EXPECT_EQ(*o.References().Find("15"), 15);
    EXPECT_EQ(o.Children().Count(), 1);
    o.ClearReferences();
    EXPECT_EQ(o.References().Count(), 0);
    EXPECT_EQ(o.Children().Count(), 1);
}

TEST(CSimObject, TiesBackWithoutOwningAndFollowsTheName) {
    auto db = std::make_shared<CDbObject>();
    auto sim = std::make_unique<CSimObject>();
    sim->Add(db.get(), "FEED", 3);
    // Taken before the move, since sim is null afterwards.
    CSimObject* raw = sim.get();
    db->setSimulatorReference(std::move(sim));
    EXPECT_EQ(db->SimulatorReference(), raw);
    EXPECT_EQ(raw->Association(), db.get());
    EXPECT_EQ(raw->Index(), 3);
    EXPECT_EQ(raw->DisplayName(), "FEED");
    raw->setSimulatorName("S-2");
    EXPECT_EQ(raw->DisplayName(), "S-2");

    // A weak pointer does not count as an owner, so it shows whether db was the last one. After
    // the reset raw must not be used.
    std::weak_ptr<CDbObject> watch = db;
    db.reset();
    EXPECT_TRUE(watch.expired());  // no ownership cycle keeps it alive
}

TEST(DbObjectSet, NamesDifferingOnlyInCaseCollide) {
    DbObjectSet set;
    auto a = std::make_shared<CDbObject>();
    auto b = std::make_shared<CDbObject>();
    EXPECT_TRUE(set.Add(a, "Feed"));
    EXPECT_FALSE(set.Add(b, "FEED"));
    // The refused add leaves the first object in place.
    EXPECT_EQ(*set.Find("fEEd"), a);
}

TEST(CSimCase, AssociationsAnswerMinusOneWhenAbsent) {
    CSimCase c;
    EXPECT_EQ(c.OID(), -1);
    EXPECT_EQ(c.AssociationCount(), 0);
    c.AddAssociation(12);
    c.AddAssociation(40);
    c.AddAssociation(12);
    EXPECT_EQ(c.AssociationCount(), 2);
    // A number is a position counted from 1 in order of adding, a string is an OID. Adding 12, 40,
    // 12 gives 12 at position 1 and 40 at 2; position 3 is past the end.
    EXPECT_EQ(c.AssociationItem(1), 12);
    EXPECT_EQ(c.AssociationItem(2), 40);
    EXPECT_EQ(c.AssociationItem(3), -1);
    EXPECT_EQ(c.AssociationItem("40"), 40);
    EXPECT_EQ(c.AssociationItem("41"), -1);
    c.RemoveAssociation("12");
    // Removing an absent OID changes nothing, and 40 moves up from position 2 to 1.
    c.RemoveAssociation("99");
    EXPECT_EQ(c.AssociationCount(), 1);
    EXPECT_EQ(c.AssociationItem(1), 40);
}

TEST(CSimCase, AssociationsLetWithEmptyCollectionInstallsAFreshSet) {
    CSimCase c;
    c.AddAssociation(5);
    c.setAssociations(OidSet());
    EXPECT_EQ(c.AssociationCount(), 0);
    OidSet given;
    given.Add(9, "9");
    c.setAssociations(std::move(given));
    EXPECT_EQ(c.AssociationItem("9"), 9);
}
