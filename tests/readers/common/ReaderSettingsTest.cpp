#include "ReaderSettings.h"

#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using simreaders::ReaderSettings;

TEST(ReaderSettings, RelativeNamesAreTakenFromTheShareFolder) {
    const QString share = ReaderSettings::ShareFolder();
    EXPECT_TRUE(share.endsWith("/share/simimport"));
    EXPECT_EQ(ReaderSettings::ResolveFile("readers/pellora/units.txt"),
              share + "/readers/pellora/units.txt");
    EXPECT_EQ(ReaderSettings::ResolveFile("/etc/units.txt"), "/etc/units.txt");
    EXPECT_EQ(ReaderSettings::ResolveFile("  "), QString());
}

TEST(ReaderSettings, AbsentValuesMeanNoConversionAndEverything) {
    auto store = std::make_shared<MemorySettings>();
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
    bad.close();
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
