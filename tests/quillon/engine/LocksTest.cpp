// Locked (not editable) objects are never deleted, re-parented or unmapped.
#include "EngineFixture.h"

namespace {

// Adds two objects for the lock tests: K-101 from the seed, which is locked (editable = 0), and
// C1, a simulated block that may be changed.
class LocksTest : public EngineTest {
protected:
    void SetUp() override {
        // The base SetUp must run first, since the lookups below need the open connection and the
        // services.
        EngineTest::SetUp();
        design = CaseOid("Design");
        locked = ObjectOid("K-101");
        block = WriteSim("Block", "CMPSINGLE", "C1", {{"POWER", "30", ""}}, design);
    }
    // Counts rows with the object on either side, so one mapping counts for its source and for its
    // target.
    int Mappings(qint32 oid) {
        return Db()
            .Scalar(
                "SELECT COUNT(*) FROM object_mappings WHERE source_oid = ? OR"
                " target_oid = ?",
                {oid, oid})
            .toInt();
    }
    QVariant ParentOf(qint32 oid) {
        return Db().Scalar("SELECT parent_oid FROM objects WHERE oid = ?", {oid});
    }
    qint32 design = -1;
    qint32 locked = -1;
    qint32 block = -1;
};

TEST_F(LocksTest, DeletingALockedObjectIsRefusedByNameAndDeletesNothing) {
    const QString failure = FailureOf([&] {
        // The unlocked block comes first, so a deletion that checked locks one object at a time
        // would already have removed C1 when it reached K-101.
        objects->DeleteWorkspaceObjects(*connection, {block, locked});
    });
    EXPECT_TRUE(failure.startsWith("<KelvoError")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("K-101")) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QString::number(locked))) << failure.toStdString();
    EXPECT_NE(ObjectOid("K-101"), -1);
    EXPECT_NE(ObjectOid("C1"), -1);  // the whole call is refused
    ExpectClean();
}

TEST_F(LocksTest, DeletingTheParentOfALockedObjectIsRefused) {
    // The seed's ports hang on their equipment; a locked port keeps its parent.
    const qint32 port = ObjectOid("K-101 IN");
    ASSERT_EQ(ParentOf(port).toInt(), locked);
    // Moves the lock from K-101 to its port, so that only the child's lock can stop the deletion.
    Db().Execute("UPDATE objects SET editable = 1 WHERE oid = ?", {locked});
    Db().Execute("UPDATE objects SET editable = 0 WHERE oid = ?", {port});
    const QString failure =
        FailureOf([&] { objects->DeleteWorkspaceObjects(*connection, {locked}); });
    EXPECT_TRUE(failure.contains("K-101 IN")) << failure.toStdString();
    EXPECT_EQ(ParentOf(port).toInt(), locked);
}

TEST_F(LocksTest, CrossReferenceRefusesLockedChildrenAndCycles) {
    const qint32 s1 = WriteSim("Stream", "Stream", "S1", {{"TEMP", "1", ""}}, design);
    const qint32 s2 = WriteSim("Stream", "Stream", "S2", {{"TEMP", "1", ""}}, design);
    const qint32 s3 = WriteSim("Stream", "Stream", "S3", {{"TEMP", "1", ""}}, design);
    const qint32 steam = ObjectOid("Steam Supply");
    const QVariant steamParent = ParentOf(steam);

    struct Case {
        const char* What;
        qint32 Parent;
        qint32 Child;
        bool Linked;
    };
    // The cases run in order on the same objects and build on each other. The first and third make
    // the chain S1, S2, S3, and only then does putting S3 above S1 close a loop of three.
    const std::vector<Case> cases = {
        {"S1 becomes the parent of S2", s1, s2, true},
        {"S2 then the parent of S1: a cycle", s2, s1, false},
        {"S2 the parent of S3", s2, s3, true},
        {"S3 then the parent of S1: a longer cycle", s3, s1, false},
        {"a locked stream is not re-parented", s1, steam, false},
        {"an object is not its own parent", s1, s1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const QVariant before = ParentOf(c.Child);
        // A refused link is reported inside the reply, not raised as a Failure as a refused
        // deletion is. The parent must then be what it was before, even when that was none.
        const QString reply = data->TransferObjectResults(*connection, "XREFERENCE", "Stream", "",
                                                          -1, -1, {c.Parent}, {c.Child});
        EXPECT_EQ(reply.contains("<KelvoError"), !c.Linked) << reply.toStdString();
        if (c.Linked)
            EXPECT_EQ(ParentOf(c.Child).toInt(), c.Parent);
        else
            EXPECT_EQ(ParentOf(c.Child), before);
    }
    EXPECT_EQ(ParentOf(steam), steamParent);
    ExpectClean();
}

TEST_F(LocksTest, ClearingALockedObjectsMappingsIsRefusedAndMappingsOntoLockedObjectsStay) {
    const QString association = "Uo Equipment Transfer";
    const qint32 vessel = ObjectOid("V-100");
    // Inserted straight into the table, so that C1 is mapped onto a locked and an unlocked object
    // at once.
    Db().Execute(
        "INSERT INTO object_mappings (association, source_oid, target_oid) VALUES"
        " (?, ?, ?), (?, ?, ?)",
        {association, block, locked, association, block, vessel});

    const QString failure = FailureOf([&] {
        data->ClearObjectMappings(*connection, "ObjectMapping", "Block", design, {locked},
                                  association);
    });
    EXPECT_TRUE(failure.contains("K-101")) << failure.toStdString();
    // The refused call leaves the row from C1 to K-101 in place.
    EXPECT_EQ(Mappings(locked), 1);

    // Clearing the unlocked source removes its mapping onto V-100 only: the
    // locked K-101 keeps its own.
    data->ClearObjectMappings(*connection, "ObjectMapping", "Block", design, {block}, association);
    EXPECT_EQ(Mappings(vessel), 0);
    EXPECT_EQ(Mappings(locked), 1);
    // C1 goes from two mappings to one. The row left is the same one counted for K-101 above.
    EXPECT_EQ(Mappings(block), 1);
}

}  // namespace
