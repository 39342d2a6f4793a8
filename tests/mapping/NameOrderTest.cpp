/*
 * Pins down the natural name order that SortStrings, NameGreater and their helpers give, where
 * digit runs compare by value rather than character by character. Hand-picked pairs and numbers
 * state the rules first, then seeded random lists check that the sort obeys them on larger input.
 * Two yardsticks recur: a stable sort driven by NameGreater, and the quicksort run directly on the
 * texts. Sizes of 61 and 62 matter because the sort changes its method between them. Null and
 * empty texts compare equal yet can be told apart, which lets some tests see where equal names
 * ended up.
 */
#include "mapping/NameOrder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <vector>

namespace {

// The list is taken by value, so the in-place sort works on a copy and callers can compare the
// result with their untouched input.
QStringList Sorted(QStringList names) {
    SortStrings(names, false);
    return names;
}

// The order NameGreater defines, worked out by a plain stable sort.
QStringList ReferenceOrder(QStringList names) {
    // The arguments are swapped on purpose: a goes before b exactly when b is greater than a.
    // Names that compare equal are false both ways, and the stable sort then leaves them in input
    // order.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return NameGreater(b, a); });
    return names;
}

TEST(NameOrder, DemoNamesComeOutInNaturalOrderFromEveryStartingOrder) {
    const QStringList expected = {"A", "P-9", "P-10", "P-100", "p-1", "9A", "10A"};
    QStringList names = expected;
    // next_permutation steps upwards and stops after the largest arrangement, so the walk has to
    // begin at the smallest one. This uses the plain QString order, which has nothing to do with
    // the order under test.
    std::sort(names.begin(), names.end());
    int permutations = 0;
    do {
        ASSERT_EQ(Sorted(names), expected) << names.join(", ").toStdString();
        ++permutations;
    } while (std::next_permutation(names.begin(), names.end()));
    // Seven distinct names have 7! = 5040 arrangements. The count proves that the loop visited
    // them all and did not start part of the way through.
    EXPECT_EQ(permutations, 5040);
}

struct PairCase {
    const char* lower;
    const char* higher;
};

class NameGreaterPairs : public ::testing::TestWithParam<PairCase> {};

// Checks both directions, because a comparison that answered true both ways would still pass the
// first check. The list is handed over in the wrong order, so the sort must really swap the two
// names to pass.
TEST_P(NameGreaterPairs, SortsAfterOneWayOnly) {
    const QString lower = QString::fromUtf8(GetParam().lower);
    const QString higher = QString::fromUtf8(GetParam().higher);
    EXPECT_TRUE(NameGreater(higher, lower));
    EXPECT_FALSE(NameGreater(lower, higher));
    EXPECT_EQ(Sorted({higher, lower}), QStringList({lower, higher}));
}

// Each pair is lower name first. In V1E2 against V101 the run 1E2 is read as 100, which is below
// 101; in X99 against X1E+20 the same reading puts the shorter-looking number far above 99. With
// the blank skipped, S 1 0 reads as S 10 and stays before S 11.
INSTANTIATE_TEST_SUITE_P(
    Examples, NameGreaterPairs,
    ::testing::Values(PairCase{"E-101", "E101"},  // the hyphen is not numeric
                      PairCase{"B1.10", "B1.5"},  // read as 1.1 and 1.5
                      PairCase{"7", "007"},       // both 7; the rest 07 is after nothing
                      PairCase{"", "A"},          // a name after an empty one
                      PairCase{"", "0"},          //
                      PairCase{"P-9", "P-10"},    // digits by value
                      PairCase{"P-10", "P-100"},  //
                      PairCase{"Z", "a"},         // upper case before lower case
                      PairCase{"-", "A"},         // hyphen before letters
                      PairCase{"ZZZ", "1"},       // a digit after every other character
                      PairCase{"P-1", "P-1A"},    // a prefix first
                      PairCase{"V1E2", "V101"},   // 1E2 reads as 100
                      PairCase{"V1D2", "V101"},   // D is an exponent mark too
                      PairCase{"S 1 0", "S 11"},  // blanks inside a run are passed over
                      PairCase{"X99", "X1E+20"},  //
                      PairCase{"K2.5", "K10"}));  // fractions by value

// A name must not be greater than itself, or a sort could move equal elements endlessly or past
// its bounds. The samples include blanks only, leading zeros and 1E400, whose value is beyond the
// range of a double.
TEST(NameOrder, EqualTextsNeverSortAfterEachOther) {
    for (const char* name : {"", "A", "P-10", "007", "1.5E3", "  ", "1E400"}) {
        const QString text = QString::fromUtf8(name);
        EXPECT_FALSE(NameGreater(text, text)) << name;
    }
}

TEST(NameOrder, EmptyNamesGoFirstAndKeepTheirOrder) {
    // A null and an empty text are equal names; which is which shows the order kept.
    QStringList names = {"B", QString(), "A", QString(""), "0"};
    SortStrings(names, false);
    ASSERT_EQ(names.size(), 5);
    // The null text stood before the empty one in the input, so it must come out first. QString's
    // == treats the two as equal, which is why isNull is asked instead of comparing texts.
    EXPECT_TRUE(names[0].isNull());
    EXPECT_TRUE(names[1].isEmpty());
    EXPECT_FALSE(names[1].isNull());
    EXPECT_EQ(names.mid(2), QStringList({"A", "B", "0"}));
}

// Lists with nothing to compare are the lower limit of the sort's index range: with no elements
// the last index would be -1.
TEST(NameOrder, SingleAndNoElementsAreLeftAlone) {
    QStringList none;
    SortStrings(none, false);
    EXPECT_TRUE(none.isEmpty());
    QStringList one = {"P-1"};
    SortStrings(one, false);
    EXPECT_EQ(one, QStringList({"P-1"}));
}

// The text is what gets parsed, the value is the number expected from its start, and the standard
// text is how that number is written back, which can differ from the input, as 1.10 becomes 1.1.
struct NumberCase {
    const char* text;
    double value;
    const char* standard;
};

class LeadingNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumbers, ReadAndWrittenBack) {
    const double value = LeadingNumber(QString::fromUtf8(GetParam().text));
    // Compares within a few units in the last place, since values such as 1.1 and 0.02 have no
    // exact binary form. The written text on the next line is compared exactly.
    EXPECT_DOUBLE_EQ(value, GetParam().value) << GetParam().text;
    EXPECT_EQ(NumberText(value), QString::fromUtf8(GetParam().standard)) << GetParam().text;
}

// Reading stops at the first character that cannot continue the number, so 1.2.3 gives 1.2, and an
// exponent mark without digits is dropped, so 12E+ gives 12. Writing keeps 15 significant digits:
// 123456789012345 stays plain, while the 16-digit number is rounded and takes an exponent. Too
// large a number is held at DBL_MAX and too small a one becomes 0, so neither infinity nor an
// error reaches the comparison.
INSTANTIATE_TEST_SUITE_P(
    Examples, LeadingNumbers,
    ::testing::Values(NumberCase{"007", 7, "7"}, NumberCase{"1.10", 1.1, "1.1"},
                      NumberCase{"100A", 100, "100"}, NumberCase{"2.50-B", 2.5, "2.5"},
                      NumberCase{"0.5", 0.5, "0.5"}, NumberCase{"1.2.3", 1.2, "1.2"},
                      NumberCase{"1 2\t3\n4x", 1234, "1234"}, NumberCase{"1.5E3x", 1500, "1500"},
                      NumberCase{"1.5e3", 1500, "1500"}, NumberCase{"2D2", 200, "200"},
                      NumberCase{"2E-2", 0.02, "0.02"}, NumberCase{"1E 2", 100, "100"},
                      NumberCase{"12E", 12, "12"}, NumberCase{"12E+", 12, "12"},
                      NumberCase{"12East", 12, "12"}, NumberCase{"1E+20", 1e20, "1E+20"},
                      NumberCase{"1E5", 1e5, "100000"}, NumberCase{"1E15", 1e15, "1E+15"},
                      NumberCase{"123456789012345", 123456789012345.0, "123456789012345"},
                      NumberCase{"1234567890123456", 1234567890123456.0, "1.23456789012346E+15"},
                      NumberCase{"1E-5", 1e-5, "1E-05"}, NumberCase{"0000", 0, "0"},
                      NumberCase{"1E-400", 0, "0"},
                      NumberCase{"5E99999999999", DBL_MAX, "1.79769313486232E+308"}));

TEST(NameOrder, ExponentRunsAndHugeNumbersCompareWithoutFailing) {
    // Four hundred nines exceed what a double can hold, yet the comparison must still give a
    // consistent answer in both directions and against itself.
    const QString huge = QString(400, u'9');
    EXPECT_TRUE(NameGreater(huge, u"1E300"));
    EXPECT_FALSE(NameGreater(u"1E300", huge));
    EXPECT_FALSE(NameGreater(huge, huge));
    // 1E5 is written back as six characters, more than the name holds.
    EXPECT_TRUE(NameGreater(u"1E5", u"99999"));
    // Neither name is greater than the other, so 1E5 and 100000 tie in this order although their
    // texts differ. Code that relies on the order must not take a tie to mean identical text.
    EXPECT_FALSE(NameGreater(u"1E5", u"100000"));
    EXPECT_FALSE(NameGreater(u"100000", u"1E5"));
}

// Distinct names in a shuffled order: 61 are sorted by insertion alone, 62
// are partitioned first; both must give the order NameGreater defines.
QStringList DistinctNames(int count, unsigned seed) {
    const char* prefixes[] = {"P-", "E-", "V-", "p-", "Feed ", "K-1", ""};
    QStringList names;
    // 37 and 101 share no factor, so i * 37 % 101 gives a different number for each i below 101;
    // the counts used here, 61 and 90, stay under that. For i = 3 the prefix is p- and the number
    // 111 % 101 = 10, giving p-10.
    for (int i = 0; i < count; ++i)
        names << QString::fromUtf8(prefixes[i % 7]) + QString::number(i * 37 % 101);
    // A fixed seed makes a failing arrangement reproducible, and the tests print the seed with the
    // failure.
    std::mt19937 random(seed);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

TEST(NameOrder, SixtyOneAndSixtyTwoNamesGiveTheSameOrder) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const QStringList names61 = DistinctNames(61, seed);
        QStringList names62 = names61;
        // One more name moves the list over the cut-off. The generated numbers end at 100, so
        // P-5000 cannot clash with a name already there.
        names62 << "P-5000";
        QStringList sorted61 = Sorted(names61);
        QStringList sorted62 = Sorted(names62);
        EXPECT_EQ(sorted61, ReferenceOrder(names61)) << seed;
        EXPECT_EQ(sorted62, ReferenceOrder(names62)) << seed;
        // With the extra name taken out again, both routes through the sort must leave the same 61
        // names in the same order.
        sorted62.removeOne("P-5000");
        EXPECT_EQ(sorted61, sorted62) << seed;
    }
}

TEST(NameOrder, PartitionPutsThePivotBetweenItsParts) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        QStringList names = DistinctNames(90, seed);
        // The span points into the list's own storage, so partitioning it changes names directly.
        // The list must not grow or be reallocated while the span is in use.
        std::span<QString> all(names.data(), static_cast<size_t>(names.size()));
        // The range is inclusive and leaves out the first and last of the 90 names, so the
        // partition is exercised with bounds other than the ends of the span.
        const int low = 1;
        const int high = 88;
        // The pivot is expected to be the middle element, here index 1 + 87 / 2 = 44. It is copied
        // before the call because partitioning moves the elements about.
        const QString middle = names[low + (high - low) / 2];
        const int p = PartitionRange(all, low, high);
        ASSERT_GE(p, low);
        ASSERT_LE(p, high);
        EXPECT_EQ(names[p], middle);
        // Names on the left may equal the pivot but not exceed it, and the loop after this one
        // asks the mirror image of the right side. Neither side needs to be sorted yet.
        for (int k = low; k < p; ++k) EXPECT_FALSE(NameGreater(names[k], middle)) << seed;
        for (int k = p + 1; k <= high; ++k) EXPECT_FALSE(NameGreater(middle, names[k])) << seed;
    }
}

TEST(NameOrder, LargeListsOfEqualAndDescendingNamesSort) {
    // Equal and reversed input are the classic cases in which a quicksort with poor pivots turns
    // quadratic or recurses too deeply; 20000 names make such a slide noticeable.
    QStringList equal(20000, QStringLiteral("P-1"));
    SortStrings(equal, false);
    EXPECT_EQ(equal, QStringList(20000, QStringLiteral("P-1")));

    QStringList descending;
    for (int i = 20000; i >= 1; --i) descending << QStringLiteral("E-%1").arg(i);
    SortStrings(descending, false);
    ASSERT_EQ(descending.size(), 20000);
    // By value the names run E-1, E-2 and so on, so E-i belongs at index i - 1. A plain text order
    // would put E-10 right after E-1.
    for (int i = 1; i <= 20000; ++i) ASSERT_EQ(descending[i - 1], QStringLiteral("E-%1").arg(i));
}

// Random names from the characters that make the order interesting.
QString RandomName(std::mt19937& random) {
    // The digits 0 and 1 are repeated so that leading zeros and short digit runs turn up often,
    // next to blanks, signs, points and the exponent letters E and D.
    static const QString alphabet = QStringLiteral("0123456789000111AaBbEeDdPpZz--..  \t+-");
    std::uniform_int_distribution<int> length(0, 10);
    // The distribution includes both ends, hence the last valid index and not the size.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> flavour(0, 9);
    QString name;
    // Up to ten pieces are joined, and three flavours in ten add two or three characters at once,
    // so a name has at most 30 characters. When no piece is drawn, the result is a null text.
    const int n = length(random);
    for (int i = 0; i < n; ++i) {
        switch (flavour(random)) {
            case 0:
                name += QStringLiteral("E-");
                break;  // exponent-like runs
            case 1:
                name += QStringLiteral("1D+");
                break;
            case 2:
                name += QStringLiteral("9E9");
                break;
            default:
                name += alphabet[pick(random)];
        }
    }
    return name;
}

TEST(NameOrder, RandomListsComeOutAscendingWithEveryElementKept) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> size(0, 160);
    for (int round = 0; round < 3000; ++round) {
        QStringList names;
        const int n = size(random);
        for (int i = 0; i < n; ++i) names << RandomName(random);
        if (round % 4 == 0 && n > 0)  // duplicates
            for (int i = 0; i < n / 3; ++i) names << names[i];

        QStringList sorted = Sorted(names);

        QStringList before = names;
        QStringList after = sorted;
        // Sorting both copies by the plain text order makes them equal only if they hold the same
        // names the same number of times, so a lost or doubled element shows here.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        ASSERT_EQ(after, before) << "round " << round;

        for (qsizetype i = 0; i + 1 < sorted.size(); ++i)
            ASSERT_FALSE(NameGreater(sorted[i], sorted[i + 1]))
                << "round " << round << ": \"" << sorted[i].toStdString() << "\" before \""
                << sorted[i + 1].toStdString() << "\"";
        // Neighbours in order imply the whole list in order only if the comparison is transitive.
        // Shorter lists therefore have each pair checked, at most 70 * 69 / 2 = 2415 of them, and
        // the limit still lets lists on both sides of the cut-off through.
        if (sorted.size() <= 70) {
            for (qsizetype i = 0; i < sorted.size(); ++i) {
                for (qsizetype j = i + 1; j < sorted.size(); ++j) {
                    ASSERT_FALSE(NameGreater(sorted[i], sorted[j])) << "round " << round;
                }
            }
        }
    }
}

TEST(NameOrder, RandomNamesCompareOneWayOnly) {
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        const QString x = RandomName(random);
        const QString y = RandomName(random);
        EXPECT_FALSE(NameGreater(x, y) && NameGreater(y, x))
            << x.toStdString() << " / " << y.toStdString();
        EXPECT_FALSE(NameGreater(x, x)) << x.toStdString();
    }
}

}  // namespace

// Up to 61 names are sorted by insertion alone, which keeps equal names in
// their order: a null and an empty text compare equal but can be told apart.
TEST(NameOrderCutOff, SixtyOneEqualNamesKeepTheirOrder) {
    QStringList names;
    // Each third name is null and the rest are empty, which gives 21 nulls among 61 names that
    // compare equal. The pattern survives only if no equal names change places.
    for (int i = 0; i < 61; ++i) names << (i % 3 == 0 ? QString() : QString(""));
    QStringList sorted = names;
    SortStrings(sorted);
    for (int i = 0; i < 61; ++i) EXPECT_EQ(sorted[i].isNull(), names[i].isNull()) << i;
}

namespace {

// Names as plants have them, with the texts that make the order subtle: the
// same tag in other letter case, leading zeros, fractions, exponents, blanks
// inside numbers, long digit runs, empty and null names and exact repeats.
QString PlantLikeName(std::mt19937& random) {
    static const char* stems[] = {"P-", "p-", "E-", "e-", "FEED", "Feed", "B", "b", "", "Area "};
    static const char* tails[] = {"",  "A",  "a", ".5",  ".10", "E3",  "D-2", " 7",
                                  "-", "00", " ", "\t1", "x9",  "-01", "1e+", "99999999999999999"};
    // The upper bounds are the last indexes of the two tables, ten stems and sixteen tails, and
    // must change with them.
    std::uniform_int_distribution<int> stem(0, 9), tail(0, 15), flavour(0, 19);
    std::uniform_int_distribution<int> number(0, 1200), zeros(0, 3);
    switch (flavour(random)) {
        case 0:
            return QString();
        case 1:
            return QString("");
        case 2:
            // One to four zeros go before the number, so two zeros and 7 give 007, a name that
            // begins with its digits.
            return QString(zeros(random) + 1, u'0') + QString::number(number(random));
        default:
            break;
    }
    QString name = QString::fromLatin1(stems[stem(random)]);
    name += QString(zeros(random) == 0 ? 1 : 0, u'0') + QString::number(number(random));
    name += QString::fromLatin1(tails[tail(random)]);
    // Three times in twenty a number follows the tail. It turns an unfinished exponent such as 1e+
    // into a complete one and lengthens other digit runs.
    if (flavour(random) < 3) name += QString::number(number(random));
    return name;
}

}  // namespace

// The sort goes through keys read once per name; it must give exactly the
// order of the same quicksort comparing the texts themselves.
TEST(NameOrder, SortingByKeysGivesTheOrderOfTheSortOnTexts) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        QStringList names;
        for (int i = 0; i < 40000; ++i) names << PlantLikeName(random);
        // The largest index read is 3999 * 7 = 27993, which lies within the first 40000 names, so
        // these are exact repeats of original entries.
        for (int i = 0; i < 4000; ++i) names << names[static_cast<qsizetype>(i * 7)];
        std::shuffle(names.begin(), names.end(), random);

        QStringList byTexts = names;
        // The bounds are inclusive, hence size minus one. This sort compares texts directly and
        // serves as the reference for the one that goes through keys.
        QuickSortRange(std::span<QString>(byTexts.data(), static_cast<size_t>(byTexts.size())), 0,
                       static_cast<int>(byTexts.size()) - 1);
        QStringList byKeys = names;
        SortStrings(byKeys, false);
        ASSERT_EQ(byKeys.size(), byTexts.size());
        for (qsizetype i = 0; i < byKeys.size(); ++i) {
            ASSERT_EQ(byKeys[i], byTexts[i]) << "seed " << seed << " at " << i;
            // Null and empty names pass the text comparison above as equal. Checking isNull as
            // well demands that tied names land in the same places, so both sorts must make the
            // same moves and not merely reach an equivalent order.
            ASSERT_EQ(byKeys[i].isNull(), byTexts[i].isNull()) << "seed " << seed << " at " << i;
        }
    }
}

TEST(NameOrder, LeadingZerosAndCaseVariantsSortAsTheTextsDo) {
    QStringList names = {"007",  "7", "07", "P-007", "P-7", "p-7", "P-07A",
                         "P-7a", "0", "00", "",      "P-",  "p-",  "P-0"};
    // Fourteen names doubled six times give 14 * 64 = 896 entries, 64 of each.
    for (int i = 0; i < 6; ++i) names += names;  // past the insertion cut-off, with ties
    std::mt19937 random(11);
    std::shuffle(names.begin(), names.end(), random);
    QStringList byTexts = names;
    QuickSortRange(std::span<QString>(byTexts.data(), static_cast<size_t>(byTexts.size())), 0,
                   static_cast<int>(byTexts.size()) - 1);
    SortStrings(names, false);
    EXPECT_EQ(names, byTexts);
    // 7, then 07, then 007: each is 7 followed by a rest that sorts after nothing.
    EXPECT_EQ(names.indexOf("07"), names.lastIndexOf("7") + 1);
    // Equal texts must form one unbroken block: the first 007 directly follows the last 07, with
    // no other spelling of 7 in between.
    EXPECT_EQ(names.indexOf("007"), names.lastIndexOf("07") + 1);
}
