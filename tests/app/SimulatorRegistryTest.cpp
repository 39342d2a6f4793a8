/*
 * Tests reading the simulator list and its options from a layered settings store held in memory.
 * The user's values sit in layer 1 and the machine's in layer 2, and a key opened from the top
 * sees both, with the user's first. A test fills the store through Registry, opens the key with
 * Key() and passes it to the function under test, often with a hand-made list of names. Plain
 * helpers for splitting lists and finding folders are covered as well.
 */
#include "app/SimulatorRegistry.h"
#include "external/Failure.h"
#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");

// The key is opened on the first call of Key() and then kept, so the later calls in a test share
// one SettingsKey and its scope.
struct Registry {
    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();
    std::unique_ptr<SettingsKey> key;

    void Simulator(int layer, const QString& name, const QString& ext, const QString& file = {},
                   const QString& server = {}) {
        const QString path = kSims + '\\' + name;
        // This is written whatever the arguments are, whereas an empty ext, file or server is left
        // absent and not stored as an empty text.
        store->Set(layer, path, {}, {});
        if (!ext.isEmpty()) store->Set(layer, path, "EXTENSION", ext);
        if (!file.isEmpty()) store->Set(layer, path, "FILE", file);
        if (!server.isEmpty()) store->Set(layer, path, "SERVER", server);
    }
    SettingsKey& Key() {
        // The root path is written to the user's layer before it is opened, so that the key is
        // there even in a test that stores no simulator.
        store->Set(1, kSims, {}, {});
        if (!key) key = store->Top()->OpenSubKey(kSims);
        return *key;
    }
    QStringList Load(SimulatorFlags& flags) {
        const auto list = LoadSimulators(Key(), flags);
        QStringList names;
        list.ForEach([&](const QString& n) { names << n; });
        return names;
    }
};

// A list made by hand fixes the order of the simulators, which decides the order of the filter and
// which one wins a shared extension.
SimulatorNameList ListOf(const QStringList& names) {
    SimulatorNameList list;
    for (const auto& n : names) list.Add(n, n);
    return list;
}

}  // namespace

TEST(SimulatorRegistry, UserSimulatorsComeFirstAndEachOnce) {
    Registry r;
    r.Simulator(2, "Corvane", "crv");
    r.Simulator(2, "Pellora", "pel");
    r.Simulator(1, "PELLORA", "pel");
    r.Simulator(1, "Brantel", "bxml");
    SimulatorFlags flags;
    // The user's PELLORA and Brantel come first, in the order they were stored. The machine's
    // Pellora differs only in case and is dropped in favour of the user's spelling, which leaves
    // Corvane.
    EXPECT_EQ(r.Load(flags), (QStringList{"PELLORA", "Brantel", "Corvane"}));
    // The key is used again after loading, so LoadSimulators has to leave its scope at 0.
    EXPECT_EQ(r.Key().Scope(), 0);
}

TEST(SimulatorRegistry, FlagsReadTheUsersValueOverTheMachines) {
    struct Case {
        const char* echo;
        const char* report;
        bool before;
        bool echoAfter;
        bool reportAfter;
    };
    // Starting from false, "1", "-1" and "True" turn a flag on. Starting from true, "0" turns the
    // echo off although the machine's value is 1.
    const Case cases[] = {
        {"1", "0", false, true, false},       {"0", "5", true, false, true},
        {"-1", "True", false, true, true},    {"yes", "", true, true, true},
        {nullptr, nullptr, true, true, true},
    };
    for (const Case& c : cases) {
        Registry r;
        r.Simulator(2, "Corvane", "crv");
        r.store->Set(2, kSims, "EchoToFile", "1");  // the user's value wins
        r.store->Set(1, kSims, {}, {});
        if (c.echo) r.store->Set(1, kSims, "EchoToFile", c.echo);
        if (c.report) r.store->Set(1, kSims, "ShowReportDialog", c.report);
        // Both flags start from the same value. In the last row no layer holds ShowReportDialog,
        // and that flag keeps the true it started with.
        SimulatorFlags flags{c.before, c.before};
        r.Load(flags);
        EXPECT_EQ(flags.EchoFileEnabled, c.echoAfter) << (c.echo ? c.echo : "absent");
        EXPECT_EQ(flags.ShowReportDialog, c.reportAfter) << (c.report ? c.report : "absent");
    }
    // Without a value of the user's, the machine's serves as the default.
    Registry none;
    none.Simulator(2, "Corvane", "crv");
    none.store->Set(2, kSims, "EchoToFile", "1");
    SimulatorFlags flags;
    none.Load(flags);
    EXPECT_TRUE(flags.EchoFileEnabled);
    EXPECT_FALSE(flags.ShowReportDialog);
}

TEST(SimulatorRegistry, NoSimulatorsIsTheApplicationError) {
    Registry r;
    SimulatorFlags flags;
    try {
        r.Load(flags);
        // Reached only if Load returns normally, so a missing exception cannot pass unnoticed.
        FAIL() << "expected a failure";
    } catch (const Failure& f) {
        EXPECT_EQ(f.Number(), -2147221504);
        EXPECT_EQ(f.Description(), "No simulators listed in HK\\" + kSims);
    }
}

TEST(SimulatorRegistry, FileFilterListsEntriesInReverse) {
    Registry r;
    r.Simulator(1, "A", "abc, abd", "Run results");
    r.Simulator(1, "B", "xyz", "Case file");
    r.Simulator(1, "NoFile", "nof");
    r.Simulator(1, "NoExt", {}, "Nothing");
    // Each extension gets an entry of its own, put in front of the earlier ones: abc, then abd,
    // then xyz, which reads backwards in the result, with the entry for all files at the head.
    // NoFile has no description and NoExt no extension, so neither gives an entry.
    EXPECT_EQ(BuildFileFilter(r.Key(), ListOf({"A", "B", "NoFile", "NoExt"})),
              "All files (*.*)|*.*|Case file (*.xyz)|*.xyz|Run results (*.abd)|*.abd|"
              "Run results (*.abc)|*.abc");

    Registry sum;
    sum.Simulator(1, "Corvane", "SUM, sum2", "Corvane summary");
    // The blank after the comma is trimmed, and the stored case is kept: SUM stays in capitals.
    EXPECT_EQ(BuildFileFilter(sum.Key(), ListOf({"Corvane"})),
              "All files (*.*)|*.*|Corvane summary (*.sum2)|*.sum2|Corvane summary (*.SUM)|*.SUM");

    Registry empty;
    empty.Simulator(1, "X", "");
    EXPECT_EQ(BuildFileFilter(empty.Key(), ListOf({"X"})), "All files (*.*)|*.*");
}

TEST(SimulatorRegistry, FindSimulatorByExtension) {
    Registry r;
    r.Simulator(1, "Corvane", "SUM, sum2,crv");
    r.Simulator(1, "Other", "crv,pel");
    r.Simulator(1, "Dotless", "README");
    const auto list = ListOf({"Corvane", "Other", "Dotless"});
    struct Case {
        const char* file;
        const char* simulator;
    };
    // Matching ignores case and takes the text after the last dot, so a.b.crv looks for crv; both
    // Corvane and Other list it, and the first in the list wins. Without a dot the whole name is
    // compared, which is how readme finds Dotless. An empty extension matches nothing, and sum3
    // must not match sum2 or SUM by its beginning.
    const Case cases[] = {
        {"/runs/RUN.Sum", "Corvane"},
        {"plant.SUM2", "Corvane"},
        {"a.b.crv", "Corvane"},
        {"x.pel", "Other"},
        {"noext", ""},
        {"readme", "Dotless"},
        {"trailing.", ""},
        {"x.sum3", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindSimulator(c.file, list, r.Key()), c.simulator) << c.file;
}

TEST(SimulatorRegistry, ServerNameIsUpperCase) {
    Registry r;
    r.Simulator(1, "Corvane", "crv", "x", "Corvane.Results");
    r.Simulator(1, "Bare", "b");
    // The name is looked up without regard to case, and the value is put in capitals. A simulator
    // with no SERVER value gives an empty text, not a failure.
    EXPECT_EQ(GetServerName("corvane", r.Key()), "CORVANE.RESULTS");
    EXPECT_EQ(GetServerName("Bare", r.Key()), "");
}

TEST(SimulatorRegistry, SplitListAndFolderOf) {
    // An empty text still yields one empty item, so a caller cannot take a non-empty list as proof
    // of content.
    EXPECT_EQ(SplitList(""), QStringList{""});
    EXPECT_EQ(SplitList("a,,b", ","), (QStringList{"a", "", "b"}));
    // Items are trimmed, and a separator at the end adds an empty last item.
    EXPECT_EQ(SplitList(" a ; b;", ";"), (QStringList{"a", "b", ""}));
    EXPECT_EQ(SplitList("a;b"), (QStringList{"a", "b"}));
    // The second argument is a set of separators, not one string: the comma alone splits the text
    // here.
    EXPECT_EQ(SplitList("a,b", ",;"), (QStringList{"a", "b"}));
    EXPECT_EQ(FolderOf("/data/runs/plant.crv"), "/data/runs/");
    // Without a slash the whole text comes back, so the result is not always a folder.
    EXPECT_EQ(FolderOf("plant.crv"), "plant.crv");
    EXPECT_EQ(FolderOf("/"), "/");
}

TEST(SimulatorRegistry, EquipmentFlagsZeroOrAbsentMeanThirty) {
    struct Case {
        const char* stored;
        int flags;
    };
    // Text that is not a number, such as abc, also falls back to 30, while 62 and 2 pass through
    // unchanged.
    const Case cases[] = {{nullptr, 30}, {"0", 30}, {"", 30}, {"abc", 30}, {"62", 62}, {"2", 2}};
    for (const Case& c : cases) {
        Registry r;
        if (c.stored) r.store->Set(1, kSims, "EquipmentFlags", c.stored);
        EXPECT_EQ(ReadEquipmentFlags(r.Key()), c.flags) << (c.stored ? c.stored : "absent");
    }
}
