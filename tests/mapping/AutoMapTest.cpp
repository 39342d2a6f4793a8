/*
 * Runs AutoMap on a Streams tab and checks which names are paired, in which row, and what stays in
 * the two lists. The small cases pin down the rules with a few names each: sources are taken from
 * the bottom up, names match whole without regard to letter case, and a refused pair stops the
 * run. The random cases compare AutoMap with QuadraticWalk, a plain double loop over the same
 * names, for the table's rows and for the leftovers of both lists.
 */
#include "MappingFixture.h"
#include "mapping/AutoMap.h"
#include "mapping/MapList.h"
#include "mapping/MappingModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <random>

using namespace MappingActions;

namespace {

// Fills a Streams tab whose every source may be mapped onto every target.
void Compatible(MappingFixture& f, const QStringList& sources, const QStringList& targets) {
    TabModel& tab = f.Tab(TabKind::Stream);
    // The oid is the lambda's own copy and counts up from the given start; sources from 1 and
    // targets from 100000 cannot meet with the few thousand names used here.
    auto set = [](const QStringList& names, const QString& cls, qint32 oid) {
        auto out = std::make_unique<DbObjectSet>();
        for (const QString& name : names) {
            auto object = std::make_shared<CDbObject>();
            object->setDisplayName(name);
            object->setClass(cls);
            object->setOID(oid++);
            out->Add(object, name);  // a second name of other letter case is not filed
        }
        return out;
    };
    tab.SetSources(set(sources, "Sim", 1));
    tab.SetTargets(set(targets, "Proc", 100000));
    tab.SourceList().SetEntries(sources);
    tab.TargetList().SetEntries(targets);
    f.Allow("Sim", "Proc");
}

}  // namespace

TEST(AutoMapTest, TheLowestMatchingSourceTakesATarget) {
    MappingFixture f;
    Compatible(f, {"B1", "B2", "B3"}, {"b2", "B1"});
    TabModel& tab = f.Tab(TabKind::Stream);
    AutoMap(tab);
    // B3 finds nothing, B2 takes b2 in row 1, and B1 comes last, in row 2. The blank row of the
    // empty table is filled, not kept, which makes two rows.
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"B2", "b2"}));
    EXPECT_EQ(f.Row(tab, 2), (QStringList{"B1", "B1"}));
    EXPECT_EQ(tab.Table().Rows(), 2);
    EXPECT_EQ(f.Texts(tab.SourceList()), QStringList{"B3"});
    EXPECT_TRUE(f.Texts(tab.TargetList()).isEmpty());
    EXPECT_TRUE(f.mapper.MappingsModified);
    EXPECT_FALSE(tab.Buttons().AutoMap);
}

TEST(AutoMapTest, NamesCompareWholeWithoutLetterCase) {
    MappingFixture f;
    // The second target merely begins with the source's name, so it stays in the list.
    Compatible(f, {"P-1"}, {"p-1", "P-1 <F-8>"});
    TabModel& tab = f.Tab(TabKind::Stream);
    AutoMap(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"P-1", "p-1"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), QStringList{"P-1 <F-8>"});
}

TEST(AutoMapTest, TheFirstRefusedPairEndsTheRun) {
    MappingFixture f;
    // From the bottom, A4 and A3 are mapped, A2 is of class Odd and refused, and A1 is then left
    // alone although its classes are allowed.
    f.Fill(TabKind::Stream, {{"A1", "Sim"}, {"A2", "Odd"}, {"A3", "Sim"}, {"A4", "Sim"}},
           {{"A1", "Proc"}, {"A2", "Proc"}, {"A3", "Proc"}, {"A4", "Proc"}});
    f.Allow("Sim", "Proc");
    TabModel& tab = f.Tab(TabKind::Stream);
    f.ExpectError("Cannot map A2<Odd> to A2<Proc>");
    AutoMap(tab);
    EXPECT_EQ(f.Row(tab, 1), (QStringList{"A4", "A4"}));
    EXPECT_EQ(f.Row(tab, 2), (QStringList{"A3", "A3"}));
    EXPECT_EQ(tab.Table().Rows(), 2);
    EXPECT_EQ(f.Texts(tab.SourceList()), (QStringList{"A1", "A2"}));
    EXPECT_EQ(f.Texts(tab.TargetList()), (QStringList{"A1", "A2"}));
}

TEST(AutoMapTest, TheSelectedRowIsSelectedAgain) {
    MappingFixture f;
    Compatible(f, {"A", "B", "C"}, {"A", "C"});
    TabModel& tab = f.Tab(TabKind::Stream);
    // B has no namesake among the targets, so its row stays first while A and C add two more.
    AddPair(tab, "B", "X", 0);
    SelectGridRow(tab, 1);
    AutoMap(tab);
    EXPECT_EQ(tab.SelectedRow(), 1);
    EXPECT_EQ(tab.Table().Rows(), 3);
}

namespace {

struct Outcome {
    std::vector<QStringList> rows;
    QStringList sources, targets;
};

// The walk as written: every source from the bottom against the targets from
// the top, rows found by their key as AddPair finds them.
Outcome QuadraticWalk(QStringList sources, QStringList targets) {
    Outcome out;
    // Going down keeps the index right after a removal, since entries below i do not move.
    for (qsizetype i = sources.size() - 1; i >= 0; --i) {
        for (qsizetype j = 0; j < targets.size(); ++j) {
            if (targets[j].toUpper() != sources[i].toUpper()) continue;
            // Rows are keyed by exact spelling although targets match without case. Sources P-1
            // and p-1 get a row each, while P-1 twice, with targets p-1 and P-1, makes one row
            // whose list is "p-1; P-1".
            auto row = std::find_if(out.rows.begin(), out.rows.end(),
                                    [&](const QStringList& r) { return r[0] == sources[i]; });
            if (row == out.rows.end())
                out.rows.push_back({sources[i], targets[j]});
            else
                (*row)[1] += "; " + targets[j];
            // Each source takes one target at most. The inner loop must end after the removals, as
            // sources[i] may now be another name or past the end.
            targets.removeAt(j);
            sources.removeAt(i);
            break;
        }
    }
    out.sources = sources;
    out.targets = targets;
    return out;
}

QString RandomName(std::mt19937& random) {
    static const char* stems[] = {"p-", "P-", "Feed", "FEED", "gas", "E-", "e-"};
    // Seven stems and 400 numbers give 2800 spellings, fewer than the 3000 names drawn per list,
    // so each list is sure to hold repeats.
    std::uniform_int_distribution<int> stem(0, 6), number(1, 400);
    return QString::fromLatin1(stems[stem(random)]) + QString::number(number(random));
}

}  // namespace

TEST(AutoMapTest, GivesTheRowsOfTheQuadraticWalkOnRandomNames) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        QStringList sources, targets;
        for (int i = 0; i < 3000; ++i) sources << RandomName(random);
        for (int i = 0; i < 3000; ++i) targets << RandomName(random);
        MappingFixture f;
        Compatible(f, sources, targets);
        TabModel& tab = f.Tab(TabKind::Stream);
        QAbstractItemModelTester tester(&tab.Table(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        AutoMap(tab);
        const Outcome expected = QuadraticWalk(sources, targets);
        ASSERT_EQ(tab.Table().Rows(), static_cast<int>(expected.rows.size())) << seed;
        for (int r = 1; r <= tab.Table().Rows(); ++r)
            ASSERT_EQ(f.Row(tab, r), expected.rows[static_cast<size_t>(r - 1)]) << seed << " " << r;
        EXPECT_EQ(f.Texts(tab.SourceList()), expected.sources);
        EXPECT_EQ(f.Texts(tab.TargetList()), expected.targets);
    }
}

// Upper case beyond ASCII: "straße" and "STRASSE" have one upper-case form,
// so do the ligature "ﬁ" and "FI", and the three forms of "Ǆ".
TEST(AutoMapTest, GivesTheRowsOfTheQuadraticWalkOnNamesBeyondAscii) {
    static const char* stems[] = {"straße-", "STRASSE-", "Strasse-", "Ärger-", "ärger-", "ÄRGER-",
                                  "ﬁlter-",  "FILTER-",  "ǆ-",       "Ǆ-",     "ǅ-",     "dz-"};
    for (unsigned seed : {4u, 5u}) {
        std::mt19937 random(seed);
        // Twelve stems and 60 numbers give 720 spellings for 800 draws, so repeats are certain
        // here too. There are five upper-case stems: the last one, d and z as two letters, does
        // not match the single-letter forms before it.
        std::uniform_int_distribution<int> stem(0, 11), number(1, 60);
        auto name = [&] {
            return QString::fromUtf8(stems[stem(random)]) + QString::number(number(random));
        };
        QStringList sources, targets;
        for (int i = 0; i < 800; ++i) sources << name();
        for (int i = 0; i < 800; ++i) targets << name();
        MappingFixture f;
        Compatible(f, sources, targets);
        TabModel& tab = f.Tab(TabKind::Stream);
        AutoMap(tab);
        const Outcome expected = QuadraticWalk(sources, targets);
        ASSERT_EQ(tab.Table().Rows(), static_cast<int>(expected.rows.size())) << seed;
        for (int r = 1; r <= tab.Table().Rows(); ++r)
            ASSERT_EQ(f.Row(tab, r), expected.rows[static_cast<size_t>(r - 1)]) << seed << " " << r;
        EXPECT_EQ(f.Texts(tab.SourceList()), expected.sources);
        EXPECT_EQ(f.Texts(tab.TargetList()), expected.targets);
    }
}
