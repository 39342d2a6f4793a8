/*
 * Checks how ReaderRegistry finds reader plugins in a folder, creates a reader by server name and
 * reports names it cannot serve. The default registry looks in the program's own plugin folder,
 * while other tests pass a folder to control what is found.
 */
#include "PelloraTestSupport.h"

#include "external/ReaderRegistry.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(ReaderRegistry, FindsThePelloraPluginInTheProgramsFolder) {
    ReaderRegistry registry;
    EXPECT_TRUE(registry.Servers().contains("PELLORA.RESULTS"));
    EXPECT_TRUE(registry.PluginFileOf("pellora.results").endsWith("/plugins/libpellora.so"));
    // Server names compare in upper case.
    auto reader = registry.CreateReader("Pellora.Results", nullptr);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->OpenResults(FixturePath("small.pel"), QString()));
    EXPECT_EQ(reader->RunName(), "SMALL");
}

TEST(ReaderRegistry, ServerNoPluginServesIsNamed) {
    ReaderRegistry registry;
    // The name goes in as lower case and is expected in upper case in the message.
    const QString description =
        FailureOf([&] { registry.CreateReader("kelvo.nosuchreader", nullptr); });
    EXPECT_TRUE(
        description.startsWith("No results reader is installed for the server "
                               "KELVO.NOSUCHREADER"))
        << description.toStdString();
    EXPECT_FALSE(FailureOf([&] { registry.CreateReader("", nullptr); }).isEmpty());
}

TEST(ReaderRegistry, OtherFilesInThePluginFolderAreIgnored) {
    TempDir dir;
    // The name looks like a plugin but the content cannot be loaded, so the suffix alone must not
    // add a server.
    QFile fake(dir.File("libfake.so"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    QFile text(dir.File("readme.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    ReaderRegistry registry(dir.Path());
    EXPECT_TRUE(registry.Servers().isEmpty());
    EXPECT_TRUE(FailureOf([&] {
                    registry.CreateReader("PELLORA.RESULTS", nullptr);
                }).contains("PELLORA.RESULTS"));
}

TEST(ReaderRegistry, MissingFolderServesNothing) {
    // A missing folder has to give an empty list; an exception here would fail the test.
    ReaderRegistry registry("/nonexistent/plugins");
    EXPECT_TRUE(registry.Servers().isEmpty());
}
