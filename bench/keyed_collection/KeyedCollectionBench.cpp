// 100,000 inserts and key lookups in the keyed collection against a QHash
// with case-folded keys, measured in the same run. Prints the ratio.
#include "model/KeyedCollection.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

std::vector<QString> Names(int n) {
    std::vector<QString> names;
    names.reserve(static_cast<size_t>(n));
    const char* prefixes[] = {"P-", "E-", "V-", "Stream ", "K-", "Feed", "Ölkühler-"};
    // The factor 7919 scatters the numbers: i = 127 gives 1005713 % 1000003 = 5710, hence
    // "E-5710". No number repeats while n stays below the prime 1000003, but the int product fits
    // only up to i = 271181.
    for (int i = 0; i < n; ++i)
        names.push_back(QString::fromUtf8(prefixes[i % 7]) + QString::number(i * 7919 % 1000003));
    return names;
}

// Returns the fastest of five rounds. The containers are local to run(), so building and
// destroying them is timed too.
template <typename F>
double BestSeconds(F&& run) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main() {
    const int n = 100000;
    const auto names = Names(n);
    // One pass over the values 0 to 99999 adds 4999950000, more than 32 bits hold.
    long long sink = 0;

    const double collection = BestSeconds([&] {
        KeyedCollection<int> c;
        for (int i = 0; i < n; ++i) c.Add(i, names[static_cast<size_t>(i)]);
        // "Feed39595" is asked for as "FEED39595", so the lookup has to ignore case. The result is
        // dereferenced at once, which needs every key to be present.
        for (int i = n - 1; i >= 0; --i) sink += *c.Find(names[static_cast<size_t>(i)].toUpper());
    });
    const double baseline = BestSeconds([&] {
        QHash<QString, int> h;
        std::vector<int> order;
        for (int i = 0; i < n; ++i) {
            const QString key = names[static_cast<size_t>(i)].toCaseFolded();
            if (!h.contains(key)) {
                h.insert(key, i);
                order.push_back(i);
            }
        }
        for (int i = n - 1; i >= 0; --i)
            sink += h.value(names[static_cast<size_t>(i)].toUpper().toCaseFolded());
    });
    std::printf("keyed collection: %.1f ms, QHash with case-folded keys: %.1f ms, ratio %.2f\n",
                collection * 1e3, baseline * 1e3, collection / baseline);
    // Using sink here keeps the lookups from being optimised away.
    return sink == 42 ? 1 : 0;
}
