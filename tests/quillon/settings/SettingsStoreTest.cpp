/*
 * Exercises a settings store layered over two INI files, one for the user and one for the machine,
 * through the keys opened from it. A key's scope selects the layers: 2 works on the machine file
 * alone, 1 and 0 read both and write the user's file, and 1 lists only the user's sub-keys. The
 * tests prepare files in a temporary directory, act through keys, then compare the raw bytes or
 * open a second store. A new store has nothing in memory from the first, so it shows what really
 * reached the disk.
 */
#include "external/Failure.h"
#include "settings/SettingsStore.h"
#include "support/TempDir.h"

#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The file is closed, and so flushed, when f goes out of scope, which lets a store opened next see
// all the bytes. A failed ASSERT leaves this helper only, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file gives the same empty result as an empty one.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QStringList Names(const std::vector<std::unique_ptr<SettingsKey>>& keys) {
    QStringList out;
    for (const auto& k : keys) out << k->KeyName();
    return out;
}

// The directory must be declared before the two paths, since members are initialized in that order
// and the paths are made from it. Neither file exists until something writes it, and Open()
// returns a separate store at each call.
struct Layers {
    TempDir dir;
    QString user = dir.File("user.ini");
    QString machine = dir.File("machine.ini");
    std::shared_ptr<quillon::SettingsStore> Open() {
        return std::make_shared<quillon::SettingsStore>(user, machine);
    }
};

const QByteArray kMachine =
    "[Software\\Tarnwell\\Simulators]\n"
    "EquipmentFlags=12\n"
    "[Software\\Tarnwell\\Simulators\\Corvane]\n"
    "EXTENSION=crv, sum\n"
    "SERVER=Corvane.Results\n"
    "[Software\\Tarnwell\\Simulators\\Pellora]\n"
    "EXTENSION=pel\n";

}  // namespace

TEST(SettingsStore, ScopesChooseTheLayers) {
    Layers l;
    WriteFile(l.machine, kMachine);
    WriteFile(l.user,
              "[software\\tarnwell\\simulators\\pellora]\nFILE=Pellora runs\n"
              "[Software\\Tarnwell\\Simulators\\Brantel]\nEXTENSION=bxml\n");
    auto top = quillon::OpenSettingsTop(l.Open());
    // OpenSubKey takes a whole path with backslashes as well as a single name.
    auto sims = top->OpenSubKey("Software\\Tarnwell")->OpenSubKey("Simulators");
    EXPECT_EQ(sims->KeyPath(), "Software\\Tarnwell\\Simulators");
    EXPECT_EQ(sims->KeyName(), "Simulators");

    sims->SetScope(1);
    EXPECT_EQ(Names(sims->SubKeys()), (QStringList{"pellora", "Brantel"}));
    sims->SetScope(2);
    EXPECT_EQ(Names(sims->SubKeys()), (QStringList{"Corvane", "Pellora"}));
    sims->SetScope(0);
    // The merged list puts the user's keys first and then those only the machine has. Pellora is
    // in both under different letter case, so it appears once, in the user's spelling.
    EXPECT_EQ(Names(sims->SubKeys()), (QStringList{"pellora", "Brantel", "Corvane"}));

    auto pellora = sims->OpenSubKey("PELLORA");
    // FILE comes from the user's file and EXTENSION from the machine's: one key reads as the union
    // of both layers.
    EXPECT_EQ(pellora->GetValue("file"), "Pellora runs");
    EXPECT_EQ(pellora->GetValue("Extension"), "pel");
    EXPECT_EQ(pellora->GetValue("Missing"), "");
    pellora->SetScope(2);
    EXPECT_EQ(pellora->GetValue("FILE"), "");
    EXPECT_EQ(pellora->GetValue("EXTENSION"), "pel");
    // Scopes run from 0 to 2; another number is refused instead of being treated as a default.
    EXPECT_THROW(sims->SetScope(3), Failure);
}

// Scope 1 lists the user's sub-keys and writes the user's file, but reads
// through both layers: a simulator only the machine layer has can be edited
// by a user, and a value the user never set reads as the machine's.
TEST(SettingsStore, ScopeOneReadsThroughBothLayersAndWritesTheUsers) {
    Layers l;
    WriteFile(l.machine, kMachine);
    WriteFile(l.user, "[Software\\Tarnwell\\Simulators\\Corvane]\nserver=Mine.Results\nNote=x\n");
    const QByteArray machineBefore = ReadFile(l.machine);
    auto sims = quillon::OpenSettingsTop(l.Open())->OpenSubKey("Software\\Tarnwell\\Simulators");
    sims->SetScope(1);
    EXPECT_EQ(sims->GetValue("EquipmentFlags"), "12");
    EXPECT_EQ(Names(sims->SubKeys()), (QStringList{"Corvane"}));

    sims->SetScope(2);
    auto machineKeys = sims->SubKeys();
    ASSERT_EQ(Names(machineKeys), (QStringList{"Corvane", "Pellora"}));
    // The reference points into machineKeys, which must stay alive as long as pellora is used.
    SettingsKey& pellora = *machineKeys[1];
    EXPECT_EQ(pellora.Scope(), 2);
    pellora.SetScope(1);
    ASSERT_EQ(pellora.Values().Count(), 1);
    EXPECT_EQ(pellora.GetValue("EXTENSION"), "pel");
    pellora.SetValue("EXTENSION", "pel, pel2");
    // The key was found through the machine layer, but its scope at the time of the write decides
    // the file, so the machine's bytes stay the same.
    EXPECT_EQ(ReadFile(l.machine), machineBefore);
    EXPECT_TRUE(ReadFile(l.user).contains(
        "[Software\\Tarnwell\\Simulators\\Pellora]\nEXTENSION=pel, pel2\n"));

    // Merged values keep the machine's order; the user's value sits in the
    // machine value's place and values only the user has come last.
    auto corvane = sims->OpenSubKey("Corvane");
    corvane->SetScope(1);
    const SettingsValues values = corvane->Values();
    ASSERT_EQ(values.Count(), 3);
    EXPECT_EQ(values.Item(1)->ValueName, "EXTENSION");
    // The user's file spells this name "server"; the merged entry keeps the machine's spelling
    // along with its place and takes only the value from the user.
    EXPECT_EQ(values.Item(2)->ValueName, "SERVER");
    EXPECT_EQ(values.Item(2)->Value, "Mine.Results");
    EXPECT_EQ(values.Item(3)->ValueName, "Note");
    corvane->SetScope(2);
    EXPECT_EQ(corvane->GetValue("SERVER"), "Corvane.Results");
    EXPECT_EQ(corvane->GetValue("Note"), "");
}

TEST(SettingsStore, WritesLandInTheUserFileAndSurviveARestart) {
    Layers l;
    WriteFile(l.machine, kMachine);
    const QByteArray machineBefore = ReadFile(l.machine);
    {
        // The block ends the life of the first store, so everything checked after it has to come
        // from the files.
        auto sims =
            quillon::OpenSettingsTop(l.Open())->OpenSubKey("Software\\Tarnwell\\Simulators");
        sims->SetScope(1);
        sims->SetValue("EchoToFile", "1");
        sims->SetScope(0);
        sims->SetValue("OpenFilePath", "/data/runs/");
        // Outer spaces, quotes and a line break would not survive as a bare name=value line, so
        // this value tests the quoting in both directions.
        sims->SetValue("Note", "  padded \"quoted\"\nsecond line");
    }
    EXPECT_EQ(ReadFile(l.machine), machineBefore);
    auto sims = quillon::OpenSettingsTop(l.Open())->OpenSubKey("Software\\Tarnwell\\Simulators");
    sims->SetScope(1);
    EXPECT_EQ(sims->GetValue("echotofile"), "1");
    EXPECT_EQ(sims->GetValue("OpenFilePath"), "/data/runs/");
    EXPECT_EQ(sims->GetValue("Note"), "  padded \"quoted\"\nsecond line");
    sims->SetScope(2);
    EXPECT_EQ(sims->GetValue("EchoToFile"), "");
    EXPECT_EQ(sims->GetValue("EquipmentFlags"), "12");
}

TEST(SettingsStore, AWriteKeepsWhatAnotherProgramWroteMeanwhile) {
    Layers l;
    // Both stores are opened before either writes, so the second has never seen One. Writing out
    // only what it has in memory would lose that value; it has to take in the file's current
    // content first.
    auto first = quillon::OpenSettingsTop(l.Open())->OpenSubKey("A");
    auto second = quillon::OpenSettingsTop(l.Open())->OpenSubKey("A");
    first->SetValue("One", "1");
    second->SetValue("Two", "2");
    auto fresh = quillon::OpenSettingsTop(l.Open())->OpenSubKey("A");
    EXPECT_EQ(fresh->GetValue("One"), "1");
    EXPECT_EQ(fresh->GetValue("Two"), "2");
}

TEST(SettingsStore, AWriteOfTheValueTheFileHoldsLeavesTheFileAlone) {
    Layers l;
    auto key = quillon::OpenSettingsTop(l.Open())->OpenSubKey("A");
    key->SetValue("One", "1");
    key->SetValue("Empty", "");
    // Another program writes meanwhile; the unchanged write still reads it.
    auto other = quillon::OpenSettingsTop(l.Open())->OpenSubKey("A");
    other->SetValue("Two", "2");
    // Replacing the file with a new one changes its inode, which shows a rewrite even when the
    // bytes are the same. Zero stands for a failed stat, hence the check that follows.
    const auto inode = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(l.user).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    ASSERT_NE(before, ino_t(0));
    const QByteArray bytes = ReadFile(l.user);
    // The name differs only in letter case, so this still counts as the value already held.
    key->SetValue("one", "1");
    key->SetValue("Empty", "");
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(ReadFile(l.user), bytes);
    EXPECT_EQ(key->GetValue("Two"), "2");
    // A changed value, or a new empty one, is written.
    key->SetValue("One", "1 ");
    EXPECT_NE(inode(), before);
    EXPECT_EQ(quillon::OpenSettingsTop(l.Open())->OpenSubKey("A")->GetValue("One"), "1 ");
    // An absent value also reads as empty, so the store has to tell absent from empty here rather
    // than compare texts alone.
    key->SetValue("Missing", "");
    EXPECT_TRUE(ReadFile(l.user).contains("Missing="));
}

TEST(SettingsStore, SeveralValuesAreWrittenTogetherOrNotAtAll) {
    Layers l;
    auto key = quillon::OpenSettingsTop(l.Open())->OpenSubKey("Recent");
    // R1 and r1 are the same name, so the later "c" replaces "a" within a single call.
    key->SetValues({{"R1", "a"}, {"R2", "b"}, {"r1", "c"}});
    auto fresh = quillon::OpenSettingsTop(l.Open())->OpenSubKey("Recent");
    EXPECT_EQ(fresh->GetValue("R1"), "c");
    EXPECT_EQ(fresh->GetValue("R2"), "b");
    const QByteArray before = ReadFile(l.user);
    // R3 is valid and comes first, yet must not be written. An equals sign cannot be part of a
    // name because it separates name from value in the file.
    EXPECT_THROW(key->SetValues({{"R3", "x"}, {"bad=name", "y"}}), Failure);
    EXPECT_EQ(ReadFile(l.user), before);
}

TEST(SettingsStore, ABrokenLayerIsNamedAndNeverWrittenOver) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* expected;
    };
    // The binary sample passes its length, 10, because it contains null bytes that would otherwise
    // end the string early. Its literal is split after \x7f since the E that follows is a hex
    // digit and would be read as part of the escape.
    const Case cases[] = {
        {"truncated header", "[Software\\Tarnwell\\Simul", "line 1"},
        {"binary",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         "binary"},
        {"not utf-8", "[A]\nName=\xff\xfe\n", "UTF-8"},
        {"stray line", "[A]\nName=1\njust words\n", "line 3"},
        {"value before key", "Name=1\n", "line 1"},
        {"open quote", "[A]\nName=\"abc\n", "line 2"},
    };
    for (const Case& c : cases) {
        Layers l;
        WriteFile(l.machine, kMachine);
        WriteFile(l.user, c.bytes);
        auto store = l.Open();
        ASSERT_EQ(store->Problems().size(), 1) << c.what;
        const QString problem = store->Problems().front();
        EXPECT_TRUE(problem.contains(l.user)) << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.expected)) << c.what << ": " << problem.toStdString();

        auto sims = quillon::OpenSettingsTop(store)->OpenSubKey("Software\\Tarnwell\\Simulators");
        // The broken user layer is left out, and the machine layer still answers.
        EXPECT_EQ(Names(sims->SubKeys()), (QStringList{"Corvane", "Pellora"})) << c.what;
        // A write would have to rebuild a file that could not be understood, so it is refused and
        // the user's bytes stay as they were.
        EXPECT_THROW(sims->SetValue("EchoToFile", "1"), Failure) << c.what;
        EXPECT_EQ(ReadFile(l.user), c.bytes) << c.what;
    }
}

TEST(SettingsStore, AnUnreadableFileIsNamed) {
    // Permission bits do not stop root from reading, so the condition under test cannot be set up
    // there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Layers l;
    WriteFile(l.user, "[A]\nB=1\n");
    QFile::setPermissions(l.user, QFileDevice::Permissions());
    auto store = l.Open();
    ASSERT_EQ(store->Problems().size(), 1);
    EXPECT_TRUE(store->Problems().front().contains(l.user));
}

TEST(SettingsStore, AWriteKeepsTheFilesCommentsAndLayout) {
    Layers l;
    const QByteArray before =
        "; Machine-wide settings\n"
        "\n"
        "[Software\\Tarnwell\\Simulators\\Corvane]\n"
        "# the reader's own files\n"
        "Units=/opt/units.txt\n"
        "SERVER=Corvane.Results\n"
        "; end of Corvane\n";
    WriteFile(l.machine, before);
    auto corvane =
        quillon::OpenSettingsTop(l.Open())->OpenSubKey("Software\\Tarnwell\\Simulators\\Corvane");
    corvane->SetScope(2);
    corvane->SetValue("units", "/opt/units2.txt");
    // The value changes in place and the name keeps the file's spelling, "Units", although the
    // write said "units". The copy is needed because replace() alters the array it is called on.
    EXPECT_EQ(ReadFile(l.machine), QByteArray(before).replace("/opt/units.txt", "/opt/units2.txt"));
    // A new value goes after the key's last value, ahead of the closing comment.
    corvane->SetValue("Properties", "/opt/p.txt");
    // The sub-key does not exist yet. Writing to it adds a section with the full path at the end,
    // after a blank line.
    auto extra = corvane->OpenSubKey("Extra");
    extra->SetScope(2);
    extra->SetValue("A", "1");
    EXPECT_EQ(ReadFile(l.machine).toStdString(),
              "; Machine-wide settings\n"
              "\n"
              "[Software\\Tarnwell\\Simulators\\Corvane]\n"
              "# the reader's own files\n"
              "Units=/opt/units2.txt\n"
              "SERVER=Corvane.Results\n"
              "Properties=/opt/p.txt\n"
              "; end of Corvane\n"
              "\n"
              "[Software\\Tarnwell\\Simulators\\Corvane\\Extra]\n"
              "A=1\n");
}

// Keys and values are found by name without regard to case, however many
// the file holds: a repeated header continues its key, a repeated value
// (in any letter case) replaces the earlier one in its place.
TEST(SettingsStore, ManyKeysLoadWithRepeatsMergedWithoutRegardToCase) {
    Layers l;
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text += "[Software\\Tarnwell\\Simulators\\Sim" + QByteArray::number(i) + "]\nSERVER=S" +
                QByteArray::number(i) + "\n";
    // Repeats Sim7 in other letter case: server replaces its S7, and FILE is added to the same
    // key.
    text += "[software\\tarnwell\\simulators\\SIM7]\nserver=Again\nFILE=Seven\n";
    text += "[Software\\Tarnwell\\Simulators\\Big]\n";
    for (int i = 0; i < 3000; ++i)
        text += "V" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    text += "v1500=replaced\n";
    WriteFile(l.machine, text);
    auto sims = quillon::OpenSettingsTop(l.Open())->OpenSubKey("Software\\Tarnwell\\Simulators");
    sims->SetScope(2);
    // 3000 numbered keys plus Big; the repeated SIM7 header adds none.
    EXPECT_EQ(sims->SubKeys().size(), 3001u);
    auto seven = sims->OpenSubKey("sim7");
    EXPECT_EQ(seven->GetValue("Server"), "Again");
    EXPECT_EQ(seven->GetValue("file"), "Seven");
    EXPECT_EQ(seven->Values().Count(), 2);
    auto big = sims->OpenSubKey("BIG");
    EXPECT_EQ(big->Values().Count(), 3000);
    // Items count from 1 and V0 is the first, so V1500 is item 1501. It keeps its place and its
    // first spelling although "v1500" supplied the value.
    EXPECT_EQ(big->Values().Item(1501)->ValueName, "V1500");
    EXPECT_EQ(big->GetValue("V1500"), "replaced");
    EXPECT_EQ(big->GetValue("v2999"), "2999");
}
