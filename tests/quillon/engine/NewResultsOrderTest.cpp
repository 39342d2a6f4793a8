// A new object's results are settled into the key's order with the last word
// on each key counting. The sort starts from the previous list's order, so a
// run of lists of one size (alike, shuffled, with repeats and removals,
// names in shared texts or in their own) must each settle exactly as a
// stable sort of that list alone would.
#include "quillon/engine/ObjectStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using Entry = quillon::NewResults::Entry;

std::vector<Entry> Reference(const std::vector<Entry>& set) {
    std::vector<Entry> sorted = set;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) {
        const int c = QStringView(a.Attribute).compare(QStringView(b.Attribute));
        return c != 0 ? c < 0 : a.ComponentIndex < b.ComponentIndex;
    });
    std::vector<Entry> settled;
    for (size_t k = 0; k < sorted.size(); ++k) {
        if (k + 1 < sorted.size() && sorted[k + 1].Attribute == sorted[k].Attribute &&
            sorted[k + 1].ComponentIndex == sorted[k].ComponentIndex)
            continue;
        if (!sorted[k].Removed) settled.push_back(sorted[k]);
    }
    return settled;
}

TEST(NewResultsOrder, EachListSettlesAsAStableSortOfItAlone) {
    std::mt19937 random(3);
    std::vector<QString> names;
    for (int i = 0; i < 12; ++i) names.push_back(QStringLiteral("ATT%1").arg(i * 7 % 12));
    names.push_back(QStringLiteral("ATT1X"));
    names.push_back(QStringLiteral("AT"));
    std::vector<Entry> shape;
    for (int list = 0; list < 3000; ++list) {
        // Mostly the shape of the list before, sometimes shuffled or new.
        const int kind = static_cast<int>(random() % 6);
        if (shape.empty() || kind == 0) {
            shape.clear();
            const int size = static_cast<int>(random() % 9) + (random() % 2 ? 20 : 1);
            for (int i = 0; i < size; ++i)
                shape.push_back({names[random() % names.size()], static_cast<int>(random() % 3),
                                 QString(), false});
        } else if (kind == 1) {
            std::shuffle(shape.begin(), shape.end(), random);
        }
        quillon::NewResults results;
        std::vector<Entry> set;
        // Now and then the same names in texts of their own.
        const bool ownTexts = random() % 4 == 0;
        for (Entry entry : shape) {
            if (ownTexts)
                entry.Attribute = QString(entry.Attribute.constData(), entry.Attribute.size());
            entry.Value = QString::number(random() % 1000);
            entry.Removed = random() % 10 == 0;
            set.push_back(entry);
            if (entry.Removed)
                results.Remove(entry.Attribute, entry.ComponentIndex);
            else
                results.Set(entry.Attribute, entry.ComponentIndex, entry.Value);
        }
        const std::vector<Entry> expected = Reference(set);
        const std::vector<Entry>& settled = results.Values();
        ASSERT_EQ(settled.size(), expected.size()) << list;
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(settled[i].Attribute, expected[i].Attribute) << list << " " << i;
            ASSERT_EQ(settled[i].ComponentIndex, expected[i].ComponentIndex) << list << " " << i;
            ASSERT_EQ(settled[i].Value, expected[i].Value) << list << " " << i;
        }
    }
}

}  // namespace
