/*
 * Checks the hash index by comparing its answers with known contents. The index is handed a hash
 * and an equality test on every call, so a caller must pass the same hash for a key each time and
 * write the key into a newly inserted value itself. The churn test runs the same operations on a
 * std::map under several hashes, most of them poor on purpose; the other tests cover removal
 * marks, growth and clearing.
 */
#include "model/FlatIndex.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

namespace {

// The index holds each key's value as the pair (key, payload), so eq can
// tell keys apart whatever their hashes.
struct Value {
    int key = -1;
    int payload = 0;
};

auto KeyIs(int key) {
    return [key](const Value& v) { return v.key == key; };
}

struct WeakHash {
    // Becomes the suffix of the generated test's name, so it must be unique and made of letters
    // and digits.
    const char* name;
    std::function<size_t(int)> hash;
};

class FlatIndexChurn : public ::testing::TestWithParam<WeakHash> {};

TEST_P(FlatIndexChurn, MatchesAMapUnderRandomInsertsAndRemovals) {
    const auto& hash = GetParam().hash;
    // The fixed seed repeats the same sequence on a given standard library, so a reported step can
    // be reached again.
    std::mt19937 random(15);
    std::uniform_int_distribution<int> key(0, 700), op(0, 9);
    FlatIndex<Value> index;
    std::map<int, int> model;
    for (int step = 0; step < 40000; ++step) {
        const int k = key(random);
        if (op(random) < 6) {
            const auto [value, inserted] = index.FindOrInsert(hash(k), KeyIs(k));
            // Must run before model[k] is written below, which would itself create the entry.
            ASSERT_EQ(inserted, !model.count(k)) << step;
            // Without this, KeyIs(k) could not recognise the entry on later calls.
            if (inserted) value->key = k;
            value->payload = step;
            model[k] = step;
        } else {
            EXPECT_EQ(index.Erase(hash(k), KeyIs(k)), model.erase(k) == 1) << step;
        }
        ASSERT_EQ(index.Size(), static_cast<int>(model.size())) << step;
        // A full sweep is costly, so it runs at steps 0, 997, 1994 and so on. It covers absent
        // keys too, which catches entries that outlive their removal.
        if (step % 997 == 0) {
            for (int probe = 0; probe <= 700; ++probe) {
                const Value* found = index.Find(hash(probe), KeyIs(probe));
                const auto it = model.find(probe);
                // Stops the test on a mismatch, so it->second below is never read from the end
                // iterator.
                ASSERT_EQ(found != nullptr, it != model.end()) << step << " " << probe;
                if (found) {
                    EXPECT_EQ(found->payload, it->second) << step << " " << probe;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, FlatIndexChurn,
    ::testing::Values(WeakHash{"Spread",
                               [](int k) { return std::hash<int>()(k) * 0x9E3779B97F4A7C15ull; }},
                      WeakHash{"SevenValues", [](int k) { return static_cast<size_t>(k % 7); }},
                      WeakHash{"OneValue", [](int) { return size_t{42}; }},
                      // Equal low bits, different high bits: the same home cell.
                      WeakHash{"HighBitsOnly", [](int k) { return static_cast<size_t>(k) << 40; }}),
    [](const ::testing::TestParamInfo<WeakHash>& param) { return std::string(param.param.name); });

TEST(FlatIndex, RemovedKeysNeverFillTheTable) {
    // Each key is filed and dropped at once: the marks they leave must be
    // cleared in time, or a look-up of a missing key would find no empty cell.
    FlatIndex<Value> index;
    for (int k = 0; k < 100000; ++k) {
        const size_t h = static_cast<size_t>(k) * 2654435761u;
        index.FindOrInsert(h, KeyIs(k)).first->key = k;
        ASSERT_TRUE(index.Erase(h, KeyIs(k)));
    }
    EXPECT_EQ(index.Size(), 0);
    // No key -7 was ever filed, so this search can end only by running out of candidates.
    EXPECT_EQ(index.Find(size_t{12345}, KeyIs(-7)), nullptr);
    index.FindOrInsert(size_t{7}, KeyIs(7)).first->key = 7;
    EXPECT_NE(index.Find(size_t{7}, KeyIs(7)), nullptr);
}

TEST(FlatIndex, ReserveAndClearKeepWhatIsFiled) {
    FlatIndex<Value> index;
    EXPECT_EQ(index.Find(size_t{1}, KeyIs(1)), nullptr);
    EXPECT_FALSE(index.Erase(size_t{1}, KeyIs(1)));
    // Fifty keys share the hashes 0, 1 and 2, so about 17 collide on each and only the predicate
    // separates them. Reserve must keep them all reachable.
    for (int k = 0; k < 50; ++k)
        index.FindOrInsert(static_cast<size_t>(k % 3), KeyIs(k)).first->key = k;
    index.Reserve(5000);
    for (int k = 0; k < 50; ++k) {
        const Value* found = index.Find(static_cast<size_t>(k % 3), KeyIs(k));
        ASSERT_NE(found, nullptr) << k;
        EXPECT_EQ(found->key, k);
    }
    index.Clear();
    EXPECT_EQ(index.Size(), 0);
    EXPECT_EQ(index.Find(size_t{0}, KeyIs(0)), nullptr);
}

}  // namespace
