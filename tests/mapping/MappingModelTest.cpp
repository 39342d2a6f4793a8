/*
 * Checks the data underneath the mapping actions: the class table, the mapping set, the shortened
 * cell text, the option flags and the look-ups by name and OID. Classes and mapping keys are
 * compared without letter case, and entries are counted from 1. A mapping entry is identified by
 * its key together with its side, source or target. The last two tests run long random sequences
 * of additions and removals against a plain list that follows the same rules.
 */
#include "MappingFixture.h"
#include "mapping/MapList.h"
#include "mapping/MappingModel.h"

#include <gtest/gtest.h>

#include <random>

TEST(QuillonClass, AnAddedMappableClassKeepsItsFirstFlagAndDisplayName) {
    CQuillonClass entry(QStringLiteral("Block"), false, QStringLiteral("Block"));
    EXPECT_EQ(entry.MappableClassesCount(), 0);
    // Positions start at 1, so in an empty entry even the first gives null.
    EXPECT_EQ(entry.MappableClass(1), nullptr);
    EXPECT_EQ(entry.MappableClass(QStringLiteral("PUMP")), nullptr);
    entry.AddMappableClass(QStringLiteral("PUMP"), false, QStringLiteral("P"));
    // The name differs only in letter case, so the existing class comes back unchanged: name
    // "PUMP", no multi flag, display name "P". Callers who want another flag cannot get it by
    // adding again.
    CQuillonClass& again =
        entry.AddMappableClass(QStringLiteral("Pump"), true, QStringLiteral("Pump"));
    EXPECT_EQ(again.Name(), "PUMP");
    EXPECT_FALSE(again.IsMultiMappable());
    EXPECT_EQ(again.DisplayName(), "P");
    EXPECT_EQ(entry.MappableClassesCount(), 1);
    // Position and name lead to the same object, not to a copy.
    EXPECT_EQ(entry.MappableClass(1), &again);
    EXPECT_EQ(entry.MappableClass(QStringLiteral("pump")), &again);
}

TEST(GridMapping, KeysAreFiledWithTheirSide) {
    CGridMapping set(QStringLiteral("BlockMapGrid"));
    // Three additions under one key make one entry with three items, in the order added.
    for (const char* item : {"B1", "B2", "B3"}) set.Add("E-101", QString::fromLatin1(item), 1);
    EXPECT_TRUE(IsMappingKey(QStringLiteral("e-101"), &set, 1));
    EXPECT_FALSE(IsMappingKey(QStringLiteral("e-101"), &set, 0));
    EXPECT_FALSE(IsMappingKey(QStringLiteral("E-101"), nullptr, 1));
    EXPECT_EQ(ListCellText(*set.Item(QStringLiteral("E-101"), 1)), "B1; B2; B3");
    // A source of the same name gets a list of its own.
    set.Add("E-101", "T9", 0);
    EXPECT_EQ(*set.Item(QStringLiteral("E-101"), 0), QStringList{"T9"});
    EXPECT_EQ(set.Item(QStringLiteral("E-101"), 1)->size(), 3);
    // Counts the entries, not their items: E-101 as a target and E-101 as a source.
    EXPECT_EQ(set.Count(), 2);
    set.Remove("E-101", 1);
    // Removing a key that is not there changes nothing.
    set.Remove("missing", 0);
    EXPECT_EQ(set.Count(), 1);
    // The remaining entry moves up to position 1.
    EXPECT_EQ(set.Item(1)->Key, "E-101");
}

namespace {
// Makes names of equal length by padding: for length 20, "I1" gets 18 x and "I10" gets 17. The
// length must be at least that of the longest name.
QStringList Items(int count, int length) {
    QStringList items;
    for (int i = 1; i <= count; ++i) {
        QString name = QStringLiteral("I%1").arg(i);
        items << name + QString(length - name.size(), QLatin1Char('x'));
    }
    return items;
}
}  // namespace

TEST(ListCell, TheLimitAndTheMarker) {
    const QStringList ten = Items(10, 20);
    // In full the text would have 10 * 20 + 9 * 2 = 218 characters. Only the last two items are
    // kept, although five would fit into 120 (5 * 20 + 4 * 2 = 108); the marker and the first item
    // follow.
    EXPECT_EQ(ListCellText(ten), ten[8] + "; " + ten[9] + "... ..." + ten[0]);

    struct Case {
        QStringList items;
        QString expected;
    };
    const QString a60(60, 'a'), b58(58, 'b'), b59(59, 'b'), c119(119, 'c'), c118(118, 'c');
    // Lengths include separators of two characters: 60 + 2 + 58 = 120 fits, 60 + 2 + 59 = 121 does
    // not. A single item is counted with a separator too, so 118 is its longest full length.
    const Case cases[] = {
        {{a60, b58}, a60 + "; " + b58},       // 120 characters: in full
        {{a60, b59}, b59 + "... ..." + a60},  // 121: the last item only was taken
        {{c118}, c118},                       // 118 + the separator fits
        {{c119}, "... ..." + c119},           // a single item of 119 is shortened
        {{"A", "B"}, "A; B"},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListCellText(c.items), c.expected) << c.items.join('|').size();
}

TEST(ListCell, ThreeItemsPastTheLimitKeepTheLastTwo) {
    const QString x(50, 'x'), y(40, 'y'), z(40, 'z');
    // All three need 50 + 2 + 40 + 2 + 40 = 134 characters. The last two take 82 and stay; the
    // first moves behind the marker. The marker and the first item do not count against the limit.
    EXPECT_EQ(ListCellText({x, y, z}), y + "; " + z + "... ..." + x);
}

TEST(RestoreItems, ReturnsTheNonEmptyItemsAndDropsTheKey) {
    std::unique_ptr<GridMappingSet> mappings;
    // The pointer starts out null; recording the first mapping creates the set.
    RecordMapping(mappings, "K", "A", "StreamMapGrid", 0);
    RecordMapping(mappings, "K", "", "StreamMapGrid", 0);
    RecordMapping(mappings, "K", "B", "StreamMapGrid", 0);
    ASSERT_TRUE(mappings);
    MapList list;
    list.SetEntries(QStringList{"Z"});
    RestoreItems(mappings.get(), "StreamMapGrid", "K", 0, list);
    // The empty item does not reach the list. The others are appended behind Z as recorded,
    // without sorting.
    EXPECT_EQ(list.Entries(), (QStringList{"Z", "A", "B"}));
    EXPECT_FALSE(IsMappingKey("K", mappings->Find("StreamMapGrid")->get(), 0));
    // The key is gone after the first call, so a repeat adds nothing; neither does an unknown grid
    // or a null set.
    RestoreItems(mappings.get(), "StreamMapGrid", "K", 0, list);
    RestoreItems(mappings.get(), "NoSuchGrid", "K", 0, list);
    RestoreItems(nullptr, "StreamMapGrid", "K", 0, list);
    EXPECT_EQ(list.ListCount(), 3);
}

TEST(IsMappable, LearnsATargetClassDerivedFromTheSecondMappableClass) {
    MappingFixture f;
    f.Allow("Block", "Vessel");
    f.Allow("Block", "Rotating", true);
    f.Derive("Pump", "Rotating");
    QuillonClassSet* classes = f.mapper.QuillonClasses.get();
    // This function takes the target class first and the source class second, the reverse of
    // IsMappable. Pump is not in the table yet, so the answer is no.
    EXPECT_FALSE(IsMultiMappablePair(classes, "Pump", "Block"));
    // Pump is not listed for Block, so the derivation test decides. Vessel does not match,
    // Rotating does, and Pump is added to the table.
    EXPECT_TRUE(IsMappable(classes, f.mapper.IsDerivedClass(), "Block", "Pump"));
    const CQuillonClass* learnt = (*classes->Find("Block"))->MappableClass(QStringLiteral("Pump"));
    ASSERT_NE(learnt, nullptr);
    // The learnt class takes the multi flag and the display name from Rotating, the class it
    // derives from, and keeps its own name.
    EXPECT_TRUE(learnt->IsMultiMappable());
    EXPECT_EQ(learnt->DisplayName(), "Rotating");
    EXPECT_EQ((*classes->Find("Block"))->MappableClassesCount(), 3);
    EXPECT_TRUE(IsMultiMappablePair(classes, "Pump", "Block"));
    const int asked = f.derivationQuestions;
    EXPECT_TRUE(IsMappable(classes, f.mapper.IsDerivedClass(), "block", "PUMP"));
    // The second question is answered from the table, in another letter case and without asking
    // the workspace again.
    EXPECT_EQ(f.derivationQuestions, asked);
}

TEST(IsMappable, AnswersNoAndLearnsNothingWithoutAnEntryOrAWorkingTest) {
    MappingFixture f;
    f.Allow("Block", "Vessel");
    f.Derive("Drum", "Vessel");
    QuillonClassSet* classes = f.mapper.QuillonClasses.get();
    EXPECT_FALSE(IsMappable(classes, f.mapper.IsDerivedClass(), "Stream", "Vessel"));
    EXPECT_FALSE(IsMappable(nullptr, f.mapper.IsDerivedClass(), "Block", "Vessel"));
    // Drum does derive from Vessel, so the answer is no only because there is no test to ask.
    EXPECT_FALSE(IsMappable(classes, {}, "Block", "Drum"));
    f.derivationFails = true;
    // An exception from the test counts as a no and does not reach the caller. Nothing is learnt,
    // so the same question can still succeed later.
    EXPECT_FALSE(IsMappable(classes, f.mapper.IsDerivedClass(), "Block", "Drum"));
    EXPECT_EQ((*classes->Find("Block"))->MappableClassesCount(), 1);
    f.derivationFails = false;
    EXPECT_FALSE(IsMappable(classes, f.mapper.IsDerivedClass(), "Block", "Column"));
    // With the test working again, Column is refused because it derives from nothing. A refusal is
    // not stored either.
    EXPECT_EQ((*classes->Find("Block"))->MappableClassesCount(), 1);
}

TEST(IsMultiMappablePair, NeedsBothFlags) {
    MappingFixture f;
    // The pair lacks the flag while the source class has it.
    f.Allow("Block", "Vessel", false);
    QuillonClassSet* classes = f.mapper.QuillonClasses.get();
    (*classes->Find("Block"))->setIsMultiMappable(true);
    EXPECT_FALSE(IsMultiMappablePair(classes, "Vessel", "Block"));
    // Now the other way round: Allow sets both flags, and the one of the source class is cleared
    // again.
    f.Allow("Unit", "Vessel", true);
    (*classes->Find("Unit"))->setIsMultiMappable(false);
    EXPECT_FALSE(IsMultiMappablePair(classes, "Vessel", "Unit"));
    f.Allow("Reactor", "Vessel", true);
    EXPECT_TRUE(IsMultiMappablePair(classes, "Vessel", "Reactor"));
    EXPECT_FALSE(IsMultiMappablePair(classes, "Vessel", "Missing"));
}

TEST(TransferOptionsTest, BitsOfTheFlags) {
    TransferOptions o;
    // 12 is 4 + 8, the two bits for unit operations and ports; the other options stay off. The
    // number itself is kept in OptionFlags.
    o.SetOptions(12);
    EXPECT_FALSE(o.TransferStreams);
    EXPECT_TRUE(o.TransferUnitOps);
    EXPECT_TRUE(o.TransferPorts);
    EXPECT_FALSE(o.DeleteUnmapped);
    EXPECT_FALSE(o.ShowReport);
    EXPECT_EQ(o.OptionFlags, 12);
    o.SetOptions(TransferOptions::kAll);
    EXPECT_TRUE(o.TransferStreams && o.TransferUnitOps && o.TransferPorts && o.DeleteUnmapped &&
                o.ShowReport);
}

TEST(MapperLookups, SourceTargetAndFindSource) {
    MappingFixture f;
    // The sources get the OIDs 100 and 101 and the target 102, so 101 below is S2.
    f.Fill(TabKind::Port, {{"S1", "Stream"}, {"S2", "Stream"}}, {{"P1", "Port"}});
    EXPECT_EQ(f.mapper.SourceObject("s1", "Port")->DisplayName(), "S1");
    EXPECT_EQ(f.mapper.TargetObject("P1", "Port")->Class(), "Port");
    // The second argument names the tab, not the class: S1 has the class Stream but lies on the
    // Port tab. The OID look-up is bound to the tab in the same way.
    EXPECT_EQ(f.mapper.SourceObject("S1", "Stream"), nullptr);
    EXPECT_EQ(f.mapper.SourceObject("S1", "Equipment"), nullptr);
    EXPECT_EQ(f.mapper.FindSource(101, "Port")->DisplayName(), "S2");
    EXPECT_EQ(f.mapper.FindSource(999, "Port"), nullptr);
    EXPECT_EQ(f.mapper.FindSource(101, "Block"), nullptr);
}

namespace {

// The mapping set as a plain list: keys with their side, compared without
// letter case, each with its items in the order added.
struct GridModel {
    struct Entry {
        QString key;
        int side;
        QStringList items;
    };
    std::vector<Entry> entries;

    // Reduces the column to a side as the real set does. The pointer goes into the vector and is
    // valid only until an entry is added or removed.
    Entry* Find(const QString& key, int column) {
        for (Entry& e : entries)
            if (e.side == (column == 0 ? 0 : 1) && e.key.compare(key, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
};

}  // namespace

// Adds with letter-case variants on both sides, removals past the point where
// holes are compacted, and look-ups by key and by position, against the list.
TEST(GridMapping, MatchesAPlainListUnderRandomChurn) {
    // A fixed seed repeats the same run, so a step number printed on failure can be found again.
    std::mt19937 random(15);
    // 301 names on two sides give at most 602 entries for 20000 steps, so keys are often added to,
    // removed and added again.
    std::uniform_int_distribution<int> name(0, 300), op(0, 9), column(0, 2);
    CGridMapping set;
    GridModel model;
    for (int step = 0; step < 20000; ++step) {
        QString key = QStringLiteral("e-%1").arg(name(random));
        // About half of the keys come in upper case. An entry keeps the spelling of its first
        // addition, which the exact comparison of the keys below relies on.
        if (random() % 2) key = key.toUpper();
        const int side = column(random);  // 2 files like 1: anything but 0 is the target side
        if (op(random) < 6) {
            const QString item = QStringLiteral("I%1").arg(step);
            set.Add(key, item, side);
            if (GridModel::Entry* e = model.Find(key, side))
                e->items << item;
            else
                model.entries.push_back({key, side == 0 ? 0 : 1, {item}});
        } else {
            set.Remove(key, side);
            if (GridModel::Entry* e = model.Find(key, side))
                model.entries.erase(model.entries.begin() + (e - model.entries.data()));
        }
        // A full comparison at every step would be slow, so it is made at step 0, after each 499
        // steps and at the end.
        if (step % 499 == 0 || step == 19999) {
            ASSERT_EQ(set.Count(), static_cast<int>(model.entries.size())) << step;
            for (size_t i = 0; i < model.entries.size(); ++i) {
                // Position i + 1 in the set must be entry i of the list: removals keep the order
                // of the rest, and a key added again goes to the end.
                const CGridMapping::Entry* e = set.Item(static_cast<int>(i) + 1);
                ASSERT_NE(e, nullptr) << step;
                EXPECT_EQ(e->Key, model.entries[i].key) << step;
                // The column may be stored as 2, so both sides are reduced to 0 or 1 before
                // comparing.
                EXPECT_EQ(e->KeyColumn == 0 ? 0 : 1, model.entries[i].side) << step;
                EXPECT_EQ(e->Items, model.entries[i].items) << step;
                // Looks up in lower case what may be stored in upper case.
                const MappedItems* items =
                    set.Item(model.entries[i].key.toLower(), model.entries[i].side);
                ASSERT_NE(items, nullptr) << step;
                EXPECT_EQ(*items, model.entries[i].items) << step;
            }
            // Both ends of the range: one past the last entry and 0 give null.
            EXPECT_EQ(set.Item(set.Count() + 1), nullptr);
            EXPECT_EQ(set.Item(0), nullptr);
        }
    }
}

// Keys in ASCII are compared through their lower-case form and others
// through their full fold, so an ASCII key and a non-ASCII one can be the
// same key ("STRASSE", "Straße"); removals run past the compaction point.
TEST(GridMapping, MixedAsciiAndFoldedKeysMatchAPlainListUnderChurn) {
    // The spellings of one word meet when they get the same number, such as "Straße7" and
    // "strasse7". The empty stem leaves a key of digits only.
    static const char* stems[] = {"Straße", "STRASSE", "strasse",  "Ärger", "ÄRGER", "ärger",
                                  "e-",     "E-",      "Ångström", "",      "x"};
    std::mt19937 random(16);
    std::uniform_int_distribution<int> stem(0, 10), number(0, 50), op(0, 9), column(0, 1);
    struct Entry {
        QString key;
        int side;
        QStringList items;
    };
    std::vector<Entry> model;
    // Compares through FoldKey, because a comparison that only ignores letter case would not match
    // "ß" with "ss".
    const auto find = [&](const QString& key, int side) -> Entry* {
        for (Entry& e : model)
            if (e.side == side && FoldKey(e.key) == FoldKey(key)) return &e;
        return nullptr;
    };
    CGridMapping set;
    for (int step = 0; step < 12000; ++step) {
        const QString key =
            QString::fromUtf8(stems[stem(random)]) + QString::number(number(random));
        const int side = column(random);
        if (op(random) < 5) {
            const QString item = QStringLiteral("I%1").arg(step);
            set.Add(key, item, side);
            if (Entry* e = find(key, side))
                e->items << item;
            else
                model.push_back({key, side, {item}});
        } else {
            set.Remove(key, side);
            if (Entry* e = find(key, side)) model.erase(model.begin() + (e - model.data()));
        }
        if (step % 613 == 0 || step == 11999) {
            ASSERT_EQ(set.Count(), static_cast<int>(model.size())) << step;
            for (size_t i = 0; i < model.size(); ++i) {
                const CGridMapping::Entry* e = set.Item(static_cast<int>(i) + 1);
                ASSERT_NE(e, nullptr) << step;
                EXPECT_EQ(e->Key, model[i].key) << step;
                EXPECT_EQ(e->Items, model[i].items) << step;
                // Upper case turns "Straße7" into "STRASSE7", so a key stored with a non-ASCII
                // letter is looked up by a purely ASCII one.
                const MappedItems* items = set.Item(model[i].key.toUpper(), model[i].side);
                ASSERT_NE(items, nullptr) << step << " " << model[i].key.toStdString();
                EXPECT_EQ(*items, model[i].items) << step;
                // 1 - side is the other side. The key may or may not be there as well, so the list
                // decides what to expect.
                EXPECT_EQ(set.Contains(model[i].key.toLower(), 1 - model[i].side),
                          find(model[i].key, 1 - model[i].side) != nullptr)
                    << step;
            }
        }
    }
}
