#include "ResultPack.h"
#include "ResultsAhead.h"

#include <gtest/gtest.h>

#include <random>

namespace {

void ExpectSame(const std::vector<SimResult>& got, const std::vector<SimResult>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const std::pair<const QString&, const QString&> texts[] = {
            {got[i].Name, want[i].Name},
            {got[i].Value, want[i].Value},
            {got[i].Unit, want[i].Unit},
            {got[i].ComponentID, want[i].ComponentID}};
        for (const auto& [a, b] : texts) {
            EXPECT_EQ(a, b) << "result " << i;
            EXPECT_EQ(a.isNull(), b.isNull()) << "result " << i << " " << b.toStdString();
        }
    }
}

}  // namespace

TEST(ResultPack, GivesBackEachObjectsResultsAsAdded) {
    simdata::ResultPack pack;
    const std::vector<SimResult> first = {{"TEMP", "313.15", "K", ""},
                                          {"PHASE", "VAPOR", QString(), QString()},
                                          {"COMPFLOW", QString(), "kmol/h", "WATER"}};
    // Null and empty texts stay what they were: the workspace may tell them apart.
    const std::vector<SimResult> second = {
        {"TEMP", QLatin1String(""), "", QString()},
        {"NOTE", QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"), QString(), QString()}};
    pack.Add(first);
    pack.Add({});
    pack.Add(second);
    ASSERT_EQ(pack.ObjectCount(), 3u);
    EXPECT_EQ(pack.ResultCount(0), 3u);
    EXPECT_EQ(pack.ResultCount(1), 0u);
    ExpectSame(pack.Results(0), first);
    EXPECT_TRUE(pack.Results(1).empty());
    ExpectSame(pack.Results(2), second);
    ExpectSame(pack.Results(0), first);  // read as often as asked
}

TEST(ResultPack, ManyRandomObjectsComeBackUnchanged) {
    std::mt19937 random(7);
    const auto text = [&](int maxSize) {
        const int kind = int(random() % 5);
        if (kind == 0) return QString();
        if (kind == 1) return QString(QLatin1String(""));
        QString t;
        const int size = 1 + int(random() % unsigned(maxSize));
        for (int i = 0; i < size; ++i) t += QChar(char16_t(0x20 + random() % 0x3000));
        return t;
    };
    simdata::ResultPack pack;
    std::vector<std::vector<SimResult>> objects(500);
    for (auto& results : objects) {
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            results.push_back({QStringLiteral("P%1").arg(random() % 30), text(12), text(3),
                               random() % 2 ? QString() : QStringLiteral("C%1").arg(random() % 5)});
        pack.Add(results);
    }
    ASSERT_EQ(pack.ObjectCount(), objects.size());
    for (size_t i = 0; i < objects.size(); ++i) ExpectSame(pack.Results(i), objects[i]);
}

// Plain values are kept one byte a character and the rest as UTF-16, side
// by side in one block: values of every kind, a character past Latin-1
// anywhere in them, must come back exactly, and so must their neighbours.
TEST(ResultPack, PlainAndWideValuesSideBySideComeBackUnchanged) {
    std::mt19937 random(2026);
    const std::vector<std::pair<char16_t, char16_t>> ranges = {
        {u'0', u'9'}, {0x20, 0x7E}, {0x80, 0xFF}, {0x100, 0x17F}, {0x4E00, 0x4E20}};
    const auto character = [&](size_t range) {
        const auto [low, high] = ranges[range];
        return QChar(char16_t(low + random() % unsigned(high - low + 1)));
    };
    const auto value = [&] {
        const int kind = int(random() % 8);
        if (kind == 0) return QString();
        if (kind == 1) return QString(QLatin1String(""));
        QString t;
        const int size = 1 + int(random() % 20);
        // Mostly one range per value, as files have them; now and then
        // one wide character at a random place, or a surrogate pair.
        const size_t range = random() % ranges.size();
        for (int i = 0; i < size; ++i) t += character(range);
        if (kind == 2) t.insert(int(random() % unsigned(size + 1)), character(3));
        if (kind == 3)
            t.insert(int(random() % unsigned(size + 1)), QString::fromUtf8("\xF0\x9F\x98\x80"));
        return t;
    };
    simdata::ResultPack pack;
    std::vector<std::vector<SimResult>> objects(3000);
    for (auto& results : objects) {
        const int count = int(random() % 30);
        for (int i = 0; i < count; ++i)
            results.push_back({QStringLiteral("P%1").arg(random() % 30), value(), "K", QString()});
        pack.Add(results);
    }
    pack.Shrink();
    ASSERT_EQ(pack.ObjectCount(), objects.size());
    // Read back out of order too: each object finds its own bytes.
    for (size_t i = objects.size(); i-- > 0;) ExpectSame(pack.Results(i), objects[i]);
    for (size_t i = 0; i < objects.size(); ++i) ExpectSame(pack.Results(i), objects[i]);
}

// An object's values come out sharing one block of characters: each must
// still behave as a text of its own, ending in a NUL, however it is changed
// and whichever of its neighbours is gone by then.
TEST(ResultPack, ValuesChangedLaterLeaveTheirNeighboursAlone) {
    const std::vector<SimResult> added = {
        {"A", "12.5", "K", QString()},
        {"B", QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"), QString(), QString()},
        {"C", "VAPOR", QString(), QString()},
        {"D", QLatin1String(""), QString(), QString()},
        {"E", "7", QString(), QString()}};
    simdata::ResultPack pack;
    pack.Add(added);
    using Change = void (*)(QString&);
    const Change changes[] = {
        [](QString& v) { v.append(QStringLiteral("xyz0123456789")); },
        [](QString& v) { v.prepend(QStringLiteral("--")); },
        [](QString& v) {
            if (!v.isEmpty()) v.data()[0] = u'#';
        },
        [](QString& v) { v.resize(v.size() + 40, u'!'); },
        [](QString& v) { v.replace(0, 1, QStringLiteral("ABCDEFGH")); },
        [](QString& v) { v.chop(1); },
        [](QString& v) { v.squeeze(); },
    };
    for (size_t change = 0; change < std::size(changes); ++change) {
        for (size_t target = 0; target < added.size(); ++target) {
            // With every neighbour alive, and with every neighbour gone.
            for (const bool keepOthers : {true, false}) {
                std::vector<SimResult> results = pack.Results(0);
                QString value = results[target].Value;
                if (!keepOthers) results.clear();
                QString expected = added[target].Value;
                changes[change](expected);
                changes[change](value);
                EXPECT_EQ(value, expected) << change << " " << target;
                EXPECT_EQ(value.utf16()[value.size()], 0) << change << " " << target;
                if (keepOthers) ExpectSame(results, added);
                const std::vector<SimResult> again = pack.Results(0);
                ExpectSame(again, added);
                for (const SimResult& r : again)
                    EXPECT_EQ(r.Value.utf16()[r.Value.size()], 0) << r.Name.toStdString();
            }
        }
    }
}

namespace {

// A run of objects packed apart from any pack, as a worker packs them: each
// text as it is handed over (the same text may come more than once).
struct PackedRun {
    QList<QString> texts{QString()};
    std::vector<simdata::ResultPack::PackedItem> items;
    std::vector<simdata::ResultPack::PackedEnd> ends;
    std::vector<char> values;

    std::uint32_t TextIndex(const QString& text) {
        if (text.isNull()) return 0;
        texts.push_back(text);
        return std::uint32_t(texts.size() - 1);
    }
    void AddResult(const SimResult& result) {
        const std::uint32_t name = TextIndex(result.Name);
        const std::uint32_t unit = TextIndex(result.Unit);
        const std::uint32_t component = TextIndex(result.ComponentID);
        items.push_back(
            {name, unit, component, simdata::ResultPack::PackValue(result.Value, values)});
    }
    void EndObject() { ends.push_back({items.size(), values.size()}); }
};

void ExpectSamePacks(const simdata::ResultPack& got, const simdata::ResultPack& want,
                     const std::string& what) {
    ASSERT_EQ(got.ObjectCount(), want.ObjectCount()) << what;
    for (size_t i = 0; i < want.ObjectCount(); ++i) {
        ASSERT_EQ(got.ResultCount(i), want.ResultCount(i)) << what << ", object " << i;
        ExpectSame(got.Results(i), want.Results(i));
    }
}

}  // namespace

// Appending a run packed apart gives the pack appending each result gives:
// over many runs, with texts the pack already holds and new ones, null,
// empty, plain, wide and long values, objects without results and runs
// without objects.
TEST(ResultPack, AppendingARunPackedApartMatchesAddingEachResult) {
    std::mt19937 random(4242);
    const auto pick = [&](unsigned n) { return unsigned(random() % n); };
    const auto characters = [&](int size, char16_t low, char16_t high) {
        QString t;
        t.reserve(size);
        for (int i = 0; i < size; ++i) t += QChar(char16_t(low + pick(unsigned(high - low + 1))));
        return t;
    };
    const auto value = [&] {
        if (pick(300) == 0) return characters(int(pick(20000)), 0x20, 0x7E);
        switch (pick(11)) {
            case 0:
                return QString();
            case 1:
                return QString(QLatin1String(""));
            case 2:
                return characters(1 + int(pick(40)), 0x80, 0xFF);
            case 3:
                return characters(1 + int(pick(40)), 0x100, 0x3000);
            case 4:
                return characters(60 + int(pick(10)), 0x20, 0x7E);  // either side of 64
            case 5: {
                QString t = characters(65 + int(pick(300)), 0x20, 0xFF);
                t[qsizetype(pick(unsigned(t.size())))] = QChar(char16_t(0x20AC));
                return t;
            }
            default:
                return QString::number(double(random()) / 1e5, 'g', 1 + int(pick(17)));
        }
    };
    // Names shared by every run, and names only one run has.
    const auto text = [&](int run) {
        switch (pick(6)) {
            case 0:
                return QString();
            case 1:
                return QString(QLatin1String(""));
            case 2:
                return QStringLiteral("R%1-%2").arg(run).arg(pick(50));
            case 3:
                return QStringLiteral("%1").arg(QChar(char16_t(0x4E00 + pick(40))));
            default:
                return QStringLiteral("P%1").arg(pick(60));
        }
    };
    for (int trial = 0; trial < 4; ++trial) {
        simdata::ResultPack oneByOne, inRuns;
        // Some objects added before the runs, so that the runs meet texts
        // the packs already hold.
        for (int o = 0; o < 20; ++o) {
            std::vector<SimResult> results;
            for (unsigned r = pick(10); r-- > 0;)
                results.push_back({text(-1), value(), text(-1), text(-1)});
            oneByOne.Add(results);
            inRuns.Add(results);
        }
        const int runs = 1 + int(pick(12));
        for (int run = 0; run < runs; ++run) {
            PackedRun packed;
            const unsigned objects = pick(5) == 0 ? 0 : pick(trial == 3 ? 3000 : 400);
            for (unsigned o = 0; o < objects; ++o) {
                for (unsigned r = pick(4) == 0 ? 0 : pick(40); r-- > 0;) {
                    const SimResult result{text(run), value(), text(run), text(run)};
                    // In the order the run hands its texts over.
                    const std::uint32_t name = oneByOne.TextIndex(result.Name);
                    const std::uint32_t unit = oneByOne.TextIndex(result.Unit);
                    const std::uint32_t component = oneByOne.TextIndex(result.ComponentID);
                    oneByOne.AddResult(name, unit, component, result.Value);
                    packed.AddResult(result);
                }
                oneByOne.EndObject();
                packed.EndObject();
            }
            inRuns.AppendPacked(packed.texts, packed.items, packed.ends, packed.values);
        }
        const std::string what = "trial " + std::to_string(trial);
        ExpectSamePacks(inRuns, oneByOne, what);
        // Every text known to both under the same number, and a new one
        // numbered next in both.
        for (int run = -1; run < runs; ++run)
            for (int n = 0; n < 50; ++n) {
                const QString name = QStringLiteral("R%1-%2").arg(run).arg(n);
                EXPECT_EQ(inRuns.TextIndex(name), oneByOne.TextIndex(name)) << what;
            }
        EXPECT_EQ(inRuns.TextIndex(QStringLiteral("new")),
                  oneByOne.TextIndex(QStringLiteral("new")));
        // Objects added after the runs land after them.
        const std::vector<SimResult> last = {{"LAST", "1", "K", QString()}};
        oneByOne.Add(last);
        inRuns.Add(last);
        inRuns.Shrink();
        ExpectSamePacks(inRuns, oneByOne, what + " after one more object");
    }
}

// Objects made ahead on a thread of their own come out as the pack gives
// them, however they are asked for: in order, skipping some, going back,
// twice, from the end, and with the maker let go of while it is busy.
TEST(ResultsAhead, AnswersAsThePackInAnyOrder) {
    std::mt19937 random(17);
    simdata::ResultPack pack;
    std::vector<std::vector<SimResult>> objects(3000);
    for (auto& results : objects) {
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            results.push_back({QStringLiteral("P%1").arg(random() % 30),
                               random() % 9 ? QString::number(random()) : QString(),
                               random() % 2 ? QStringLiteral("K") : QString(),
                               random() % 3 ? QString() : QStringLiteral("C%1").arg(random() % 5)});
        pack.Add(results);
    }
    const size_t n = objects.size();
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i) order.push_back(i);                    // the program's order
    for (size_t i = 0; i < n; i += 1 + random() % 7) order.push_back(i);  // skipping
    for (int k = 0; k < 500; ++k) order.push_back(size_t(random() % n));  // anywhere
    for (size_t i = n; i-- > n - 100;) order.push_back(i);                // backwards
    for (size_t i = 0; i < 50; ++i) order.insert(order.end(), {i, i});    // twice
    // Made ahead throughout, and made on the spot after a few misses or
    // once the asking is judged a walk.
    struct Setting {
        size_t window;
        int misses, judged;
    };
    for (const Setting& setting : {Setting{1, 1 << 30, 0}, Setting{64, 1 << 30, 0},
                                   Setting{64, 4, 0}, Setting{8, 1, 0}, Setting{256, 64, 64}}) {
        simdata::ResultsAhead ahead(pack, setting.window, setting.misses, setting.judged);
        for (const size_t i : order) ExpectSame(ahead.Results(i), objects[i]);
    }
    // Let go of at once and after a few, while objects are being made.
    for (int k = 0; k < 20; ++k) {
        simdata::ResultsAhead ahead(pack);
        for (int i = 0; i < k; ++i) ExpectSame(ahead.Results(size_t(i)), objects[size_t(i)]);
    }
}
