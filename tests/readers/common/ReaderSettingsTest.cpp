/*
 * Checks how ReaderSettings::Read turns a settings key into units, a property selection and a
 * schema file name, with a MemorySettings store standing for the real settings. Each opener is a
 * lambda that shares ownership of its store and opens keys below the store's top. The files named
 * by Units and Properties are read within Read, so a bad one shows up there as a Failure that
 * names it.
 */
#include "ReaderSettings.h"
#include "SettingsTextFile.h"

#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using simreaders::ReaderSettings;

TEST(ReaderSettings, RelativeNamesAreTakenFromTheShareFolder) {
    const QString share = ReaderSettings::ShareFolder();
    EXPECT_TRUE(share.endsWith("/share/simimport"));
    EXPECT_EQ(ReaderSettings::ResolveFile("readers/pellora/units.txt"),
              share + "/readers/pellora/units.txt");
    EXPECT_EQ(ReaderSettings::ResolveFile("/etc/units.txt"), "/etc/units.txt");
    // A name of blanks counts as no name; it must not resolve to the share folder itself.
    EXPECT_EQ(ReaderSettings::ResolveFile("  "), QString());
}

TEST(ReaderSettings, AbsentValuesMeanNoConversionAndEverything) {
    auto store = std::make_shared<MemorySettings>();
    // The key exists but has no Units or Properties value, so the test covers absent values and
    // not an absent key.
    store->Set(2, "Simulators\\Tiny", "SERVER", "TINY.RESULTS");
    const auto settings = ReaderSettings::Read(
        [store](const QString& path) { return store->Top()->OpenSubKey(path); },
        "Simulators\\Tiny");
    EXPECT_TRUE(settings.Units().IsEmpty());
    EXPECT_EQ(settings.Properties().ExportName(simreaders::ObjectKind::Stream, "X"), QString("X"));
    EXPECT_TRUE(settings.SchemaFile().isEmpty());
}

TEST(ReaderSettings, MissingOrBadFileNamesIt) {
    TempDir dir;
    auto store = std::make_shared<MemorySettings>();
    // The opener shares the store instead of copying it, so values set later are seen by the
    // second Read below.
    auto opener = [store](const QString& path) { return store->Top()->OpenSubKey(path); };
    store->Set(2, "Simulators\\Tiny", "Units", dir.File("absent.txt"));
    try {
        ReaderSettings::Read(opener, "Simulators\\Tiny");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Description().startsWith("The Units file " + dir.File("absent.txt") +
                                                     " cannot be read"));
    }
    QFile bad(dir.File("props.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[Stream]\nTEMP\nTEMP\n");
    // Closing writes out the buffered text before Read opens the file by name.
    bad.close();
    // An empty value counts as none. With the absent file still named, its failure could hide the
    // one expected from Properties.
    store->Set(2, "Simulators\\Tiny", "Units", "");
    store->Set(2, "Simulators\\Tiny", "Properties", bad.fileName());
    try {
        ReaderSettings::Read(opener, "Simulators\\Tiny");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(),
                  bad.fileName() + ", line 3: property TEMP is already listed at line 2");
    }
}

// A data file the settings name must be a regular file of modest size:
// /dev/zero would be read without end, a FIFO would block the open.
TEST(ReaderSettings, ADataFileThatIsNoRegularFileOrTooLargeIsRefusedByName) {
    TempDir dir;
    const QString fifo = dir.File("units.fifo");
    // Nothing ever opens the writing end, so code that simply opened this FIFO for reading would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString large = dir.File("large.txt");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. resize sets the
        // length without the test writing 16 MiB of data itself.
        ASSERT_TRUE(file.resize(simreaders::kSettingsFileLimit + 1));
    }
    const struct {
        const char* setting;
        QString path;
        QString expected;
    } cases[] = {
        {"Units", "/dev/zero",
         "The Units setting names /dev/zero, which is a device, not a regular file"},
        {"Properties", fifo,
         "The Properties setting names " + fifo +
             ", which is a FIFO (named pipe), not a regular "
             "file"},
        {"Units", dir.Path(),
         "The Units setting names " + dir.Path() + ", which is a folder, not a regular file"},
        {"Properties", large,
         "The Properties file " + large + " is larger than 16 MiB: it is not a Properties file"},
    };
    for (const auto& c : cases) {
        // A fresh store for each case leaves just one setting in the key, so the failure can only
        // come from that one.
        auto store = std::make_shared<MemorySettings>();
        store->Set(2, "Simulators\\Tiny", c.setting, c.path);
        try {
            ReaderSettings::Read([store](const QString& p) { return store->Top()->OpenSubKey(p); },
                                 "Simulators\\Tiny");
            // ADD_FAILURE lets the remaining cases run, where FAIL would end the test here.
            ADD_FAILURE() << "no failure for " << c.path.toStdString();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Description().toStdString(), c.expected.toStdString());
        }
    }
    // The readers' own data files (Config, Schema) go through the same door.
    EXPECT_THROW(simreaders::ReadSettingsData("/dev/zero", "Schema"), Failure);
    EXPECT_THROW(simreaders::ReadSettingsData(fifo, "Config"), Failure);
}
