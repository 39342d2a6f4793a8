/*
 * Creates the reader through ReaderRegistry from the built plugin folder and drives it through the
 * ResultsReader interface. One test opens a case with the installed data, the other without
 * setting anything, and both check a block type and a failure that has to cross the plugin
 * boundary.
 */
#include "BrantelTestSupport.h"

#include "external/ReaderRegistry.h"

#include <gtest/gtest.h>

using namespace brantel_test;

namespace {

QString PluginFolder() {
    return BinaryFolder(QStringLiteral("bin/plugins"));
}

}  // namespace

TEST(BrantelPlugin, IsFoundByItsServerName) {
    const ReaderRegistry registry(PluginFolder());
    // Servers holds the name in capitals; PluginFileOf and CreateReader are given other spellings
    // and must still find it.
    EXPECT_TRUE(registry.Servers().contains("BRANTEL.CASE"));
    EXPECT_TRUE(registry.PluginFileOf("brantel.case").endsWith("libbrantel.so"));

    Settings settings;
    settings.UseInstalledData();
    const std::unique_ptr<ResultsReader> reader =
        registry.CreateReader(QStringLiteral("Brantel.Case"), settings.Opener());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->OpenResults(DemoFile(), QString::fromLatin1(kKeyPath)));
    EXPECT_EQ(reader->RunName(), "DEMO-01");
    EXPECT_EQ(reader->BlockIds().Item(2).BlockType, "HXSHELL");
    // A failure raised inside the plugin reaches the program as a Failure.
    EXPECT_TRUE(FailureOf([&] { reader->GetStream(QStringLiteral("NOPE")); }).contains("NOPE"));
    reader->CloseGraphics();
    reader->CloseResults();
}

TEST(BrantelPlugin, CarriesItsBuiltInSchema) {
    const ReaderRegistry registry(PluginFolder());
    const std::unique_ptr<ResultsReader> reader =
        registry.CreateReader(QStringLiteral("BRANTEL.CASE"), SettingsOpener());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->OpenResults(Fixture(QStringLiteral("tiny.bxml")), QString()));
    EXPECT_EQ(reader->BlockIds().Item(1).BlockType, "Separator2");
    // The same reader opens this second file without closing the first, and the refusal must come
    // from the built-in schema.
    EXPECT_TRUE(FailureOf([&] {
                    reader->OpenResults(Fixture(QStringLiteral("wrong-version.bxml")), QString());
                }).contains("format version \"2.0\" is not supported"));
}
