// SortStrings on 100,000 generated equipment and stream names against
// std::sort with the same comparator, measured in the same run. Prints the
// ratio (the goal is 1.5 or less).
#include "mapping/NameOrder.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Names as a large plant has them: tags with area and sequence numbers,
// stream names with numbered suffixes, a few free texts and duplicates.
std::vector<QString> PlantNames(int n, unsigned seed) {
    const char* tags[] = {"P-", "E-", "V-", "T-", "K-", "X-", "HX-", "PUMP-", "p-"};
    const char* streams[] = {"FEED", "GAS", "OIL", "WATER", "COND", "Steam Supply ", "CW"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> number(1, 9999);
    std::vector<QString> names;
    names.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int kind = pick(random);
        if (kind < 45) {
            names.push_back(QString::fromUtf8(tags[pick(random) % 9]) +
                            QString::number(number(random)) +
                            (kind % 5 == 0 ? QStringLiteral("A") : QString()));
        } else if (kind < 85) {
            names.push_back(QString::fromUtf8(streams[pick(random) % 7]) +
                            QString::number(number(random)));
        } else if (kind < 95) {
            names.push_back(QStringLiteral("Area %1 Line %2.%3")
                                .arg(pick(random) % 20)
                                .arg(number(random) % 100)
                                .arg(pick(random)));
        } else {
            names.push_back(names.empty() ? QStringLiteral("FEED") : names[names.size() / 2]);
        }
    }
    return names;
}

template <typename F>
double Seconds(const std::vector<QString>& input, F&& sort) {
    std::vector<QString> names = input;
    const auto start = std::chrono::steady_clock::now();
    sort(names);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    for (size_t i = 1; i < names.size(); ++i)
        if (NameGreater(names[i - 1], names[i])) std::printf("out of order at %zu\n", i);
    return took.count();
}

// Rounds alternate between the two sorts so that a busy machine slows both
// alike; the best round of each counts.
void Compare(const char* label, const std::vector<QString>& names) {
    double ours = 1e9;
    double baseline = 1e9;
    for (int round = 0; round < 7; ++round) {
        ours =
            std::min(ours, Seconds(names, [](std::vector<QString>& v) { SortStrings(v, false); }));
        baseline = std::min(
            baseline, Seconds(names, [](std::vector<QString>& v) {
                std::sort(v.begin(), v.end(),
                          [](const QString& a, const QString& b) { return NameGreater(b, a); });
            }));
    }
    std::printf("%s: SortStrings %.1f ms, std::sort with NameGreater %.1f ms, ratio %.2f\n", label,
                ours * 1e3, baseline * 1e3, ours / baseline);
}

}  // namespace

int main() {
    std::vector<QString> names = PlantNames(100000, 42);
    Compare("100,000 plant names", names);
    // A reload sorts names that are mostly in order already.
    SortStrings(names, false);
    Compare("already sorted", names);
    return 0;
}
