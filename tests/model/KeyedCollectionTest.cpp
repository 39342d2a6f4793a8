/*
 * Exercises KeyedCollection as an ordered list whose items can be reached by one-based position or
 * by a key that ignores case. Small cases fix the answers for missing keys, positions out of range
 * and refused duplicates. Longer runs then mix additions with removals, so that positions, keys
 * and the stored order have to stay in step while items disappear. Each test builds its own
 * collection and shares nothing with the others.
 */
#include "model/KeyedCollection.h"

#include <gtest/gtest.h>

#include <random>

TEST(KeyedCollection, KeepsInsertionOrderWithOneBasedPositions) {
    KeyedCollection<int> c;
    EXPECT_TRUE(c.Add(10, "b"));
    EXPECT_TRUE(c.Add(20, "a"));
    // An item without a key still takes a position, so 30 stands at 3 and pushes 40 to 4, while
    // KeyAt(3) has no value to give.
    c.AddUnkeyed(30);
    EXPECT_TRUE(c.Add(40, "c"));
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(*c.At(1), 10);
    EXPECT_EQ(*c.At(3), 30);
    EXPECT_EQ(*c.At(4), 40);
    EXPECT_EQ(c.At(0), nullptr);
    EXPECT_EQ(c.At(5), nullptr);
    EXPECT_EQ(c.At(-1), nullptr);
    EXPECT_EQ(c.KeyAt(2).value(), "a");
    EXPECT_FALSE(c.KeyAt(3).has_value());
}

TEST(KeyedCollection, KeysIgnoreCaseForAnyLetters) {
    struct Row {
        const char* first;
        const char* second;
    };
    // Comparing letter by letter is not enough here: ß folds to two letters, so "Straße" and
    // "STRASSE" differ in length and still have to be one key.
    const Row rows[] = {{"Feed", "FEED"},        {"Straße", "STRASSE"}, {"Ölpumpe", "öLPUMPE"},
                        {"Σίγμα", "ΣΊΓΜΑ"},      {"Kühler", "KÜHLER"},  {"ǅemal", "ǆEMAL"},
                        {"İstanbul", "i̇stanbul"}};
    for (const auto& row : rows) {
        KeyedCollection<int> c;
        ASSERT_TRUE(c.Add(1, QString::fromUtf8(row.first)));
        // The refused Add must leave the first item alone, which is why Find by the second
        // spelling has to give 1 and not 2.
        EXPECT_FALSE(c.Add(2, QString::fromUtf8(row.second))) << row.first << " / " << row.second;
        ASSERT_NE(c.Find(QString::fromUtf8(row.second)), nullptr) << row.second;
        EXPECT_EQ(*c.Find(QString::fromUtf8(row.second)), 1);
        EXPECT_EQ(c.Count(), 1);
    }
}

TEST(KeyedCollection, DuplicateRefusedAndAbsentAnswered) {
    KeyedCollection<QString> c;
    EXPECT_TRUE(c.Add("x", "k"));
    EXPECT_FALSE(c.Add("y", "K"));
    EXPECT_EQ(*c.Find("k"), "x");
    EXPECT_EQ(c.Find("missing"), nullptr);
    EXPECT_FALSE(c.Remove("missing"));
    EXPECT_FALSE(c.RemoveAt(2));
    EXPECT_EQ(c.Count(), 1);
}

TEST(KeyedCollection, RemovalKeepsOrderAndFreesTheKey) {
    KeyedCollection<int> c;
    for (int i = 1; i <= 5; ++i) c.Add(i, QString::number(i));
    EXPECT_TRUE(c.Remove("2"));
    // With item 2 gone the positions close up to 1, 3, 4, 5, so position 3 now holds item 4.
    EXPECT_TRUE(c.RemoveAt(3));  // item 4
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(*c.At(1), 1);
    EXPECT_EQ(*c.At(2), 3);
    EXPECT_EQ(*c.At(3), 5);
    EXPECT_FALSE(c.Contains("4"));
    // A removed key can be used again, and its new item goes to the end instead of back to its old
    // place.
    EXPECT_TRUE(c.Add(40, "4"));
    EXPECT_EQ(*c.At(4), 40);
}

// Random adds and removals against a plain vector model, across compactions.
TEST(KeyedCollection, MatchesAVectorModelUnderRandomChurn) {
    std::mt19937 rng(7);
    KeyedCollection<int> c;
    std::vector<int> model;
    int next = 0;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 3);
        // Two draws in three add an item, so the collection grows over the run while removals keep
        // opening gaps in it.
        if (op < 2 || model.empty()) {
            c.Add(next, QString("k%1").arg(next));
            model.push_back(next++);
        } else if (rng() % 2) {
            const size_t at = rng() % model.size();
            ASSERT_TRUE(c.RemoveAt(static_cast<int>(at) + 1));
            model.erase(model.begin() + static_cast<long>(at));
        } else {
            const size_t at = rng() % model.size();
            // Items are added under "k" and removed under "K", so this branch also tests key
            // lookup without regard to case.
            ASSERT_TRUE(c.Remove(QString("K%1").arg(model[at])));
            model.erase(model.begin() + static_cast<long>(at));
        }
        // Comparing the whole content costs time in proportion to its size, so it is done at
        // intervals: steps 0, 997, 1994 and so on.
        if (step % 997 == 0) {
            ASSERT_EQ(c.Count(), static_cast<int>(model.size()));
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(*c.At(static_cast<int>(i) + 1), model[i]);
            ASSERT_EQ(c.Items(), model);
        }
    }
}

TEST(KeyedCollection, RemovingEveryItemByPositionFromTheFront) {
    KeyedCollection<int> c;
    const int n = 50000;
    for (int i = 0; i < n; ++i) c.Add(i, QString::number(i));
    for (int i = 0; i < n; ++i) {
        // Item i was added as the i-th from zero, so after i removals from the front it must be
        // the one at position 1.
        ASSERT_EQ(*c.At(1), i);
        ASSERT_TRUE(c.RemoveAt(1));
    }
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.At(1), nullptr);
}
