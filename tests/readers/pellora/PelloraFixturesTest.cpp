/*
 * Opens one good file and many broken ones, and pins how a fault is reported: the file's path,
 * then the place, then a message that stays short whatever the file holds. Most broken inputs are
 * fixture files listed in a table, while the binary, deeply nested and huge-key ones are written
 * to a temporary directory by their tests. A file that does not exist is the exception, answered
 * with false instead of a failure. The schema loader is held to the same form of message.
 */
#include "PelloraReader.h"
#include "PelloraSchema.h"
#include "PelloraTestSupport.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct BrokenFile {
    const char* file;
    const char* where;    // what follows "<path>, "
    const char* message;  // part of the rest
};

// The place takes two forms. Text that is not valid JSON is located by line and column with the
// path in brackets, while valid JSON with wrong content is located by the path alone. Indexes in
// paths count from 0.
const BrokenFile kBroken[] = {
    {"truncated.pel", "line 9, column 63 ($.streams[0].results[1][1])",
     "expected JSON text: unterminated array"},
    {"wrong-version.pel", "$.version", "version 7 is not supported; expected version 1"},
    {"version-text.pel", "$.version", "expected a whole number, found the text \"1\""},
    {"wrong-format.pel", "$.format",
     "expected \"pellora-results\", found the text \"corvane-run\""},
    {"unknown-section.pel", "$.sheets", "unknown key; expected one of \"format\", \"version\""},
    {"unknown-key.pel", "$.streams[1].colour",
     "unknown key; expected one of \"id\", \"name\", \"results\""},
    {"bad-number.pel", "$.streams[1].results[0][1]",
     "expected a number in C, found the text \"39,5\""},
    {"bad-number-syntax.pel", "line 15, column 32 ($.blocks[0].results[0][1])",
     "expected JSON text"},
    {"stream-twice.pel", "$.streams[1]", "stream FEED is named twice"},
    {"missing-stream.pel", "$.blocks[0].ports[1]",
     "block V-100 port VAP is connected to stream \"GAS9\", which does not exist"},
    {"bad-dir.pel", "$.blocks[0].ports[1].dir", "expected \"in\" or \"out\", found \"up\""},
    {"short-result.pel", "$.components[0].results[0]", "of 2 to 4 items, found 1 items"},
    {"empty.pel", "$", "expected a JSON object, the file is empty"},
    {"blank.pel", "$", "expected a JSON object, the file is empty"},
    {"top-list.pel", "$", "expected a JSON object, found a list"},
    {"no-run.pel", "$", "expected the key \"run\""},
};

}  // namespace

// Without a settings opener or key the reader still opens the file.
TEST(PelloraFixtures, SmallFileOpens) {
    PelloraReader reader(nullptr);
    ASSERT_TRUE(reader.OpenResults(FixturePath("small.pel"), QString()));
    EXPECT_EQ(reader.RunName(), "SMALL");
    EXPECT_EQ(reader.StreamIds().Item(2).DisplayName, "Gas One");
    EXPECT_EQ(reader.GetStream("GAS1").Results.at(1).Value, "VAPOR");
    EXPECT_EQ(reader.BlockIds().Item(1).SubID, "1");
}

TEST(PelloraFixtures, EachBrokenFileNamesFileAndPlace) {
    for (const BrokenFile& broken : kBroken) {
        const QString path = FixturePath(QString::fromLatin1(broken.file));
        // A new reader for each row keeps one file's outcome from affecting the next.
        PelloraReader reader(nullptr);
        const QString description = FailureOf([&] { reader.OpenResults(path, QString()); });
        // The colon closes the prefix, so the place must match in full: a longer path such as
        // $.streams[1].id would not pass for $.streams[1].
        const QString prefix = path + ", " + QString::fromUtf8(broken.where) + ": ";
        EXPECT_TRUE(description.startsWith(prefix))
            << broken.file << ": " << description.toStdString();
        EXPECT_TRUE(description.contains(QString::fromUtf8(broken.message)))
            << broken.file << ": " << description.toStdString();
        // A refused file must not leave the reader half open.
        EXPECT_FALSE(reader.IsOpen()) << broken.file;
    }
}

TEST(PelloraFixtures, BinaryFileIsRefusedWithShortMessage) {
    TempDir dir;
    QFile file(dir.File("binary.pel"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // Since 131 is odd, the values run through all 256 bytes before repeating, 16 times in 4096
    // bytes. The first byte is 7, which cannot start JSON, so the fault is expected at the very
    // beginning.
    for (int i = 0; i < 4096; ++i) bytes += char((i * 131 + 7) % 256);
    file.write(bytes);
    // Closing writes out what is still buffered, and the reader opens the file by name right
    // after.
    file.close();
    PelloraReader reader(nullptr);
    const QString description = FailureOf([&] { reader.OpenResults(file.fileName(), QString()); });
    EXPECT_TRUE(
        description.startsWith(file.fileName() + ", line 1, column 2 ($): expected JSON text"))
        << description.toStdString();
    // The allowance of 200 characters beyond the path keeps the file's content from being poured
    // into the message.
    EXPECT_LT(description.size(), file.fileName().size() + 200);
}

TEST(PelloraFixtures, DeepNestingIsRefused) {
    TempDir dir;
    QFile file(dir.File("deep.pel"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"format\": \"pellora-results\", \"version\": 1, \"run\": " +
               QByteArray(200000, '[') + "\n");
    file.close();
    PelloraReader reader(nullptr);
    const QString description = FailureOf([&] { reader.OpenResults(file.fileName(), QString()); });
    EXPECT_TRUE(description.startsWith(file.fileName() + ", line 1, column "))
        << description.toStdString();
}

TEST(PelloraFixtures, MissingFileIsNotOpenedWithoutFailure) {
    PelloraReader reader(nullptr);
    EXPECT_FALSE(reader.OpenResults(FixturePath("absent.pel"), QString()));
}

TEST(PelloraFixtures, SchemaNarrowsTheVersions) {
    TempDir dir;
    // The file closes when the lambda returns, so its text is on disk before the caller loads it.
    // Opening for writing also empties an existing file, which lets the loop below reuse one name.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile file(dir.File(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString good = write("good.json", "{\"format\": \"pellora-results\", \"versions\": [1]}");
    EXPECT_EQ(pellora::PelloraSchema::Load(good).versions, QList<int>({1}));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\"format\": \"pellora-results\", \"versions\": [2]}",
         ", $.versions[0]: expected a format version"},
        {"{\"format\": \"pellora-results\", \"versions\": []}", ", $.versions: expected a list"},
        {"{\"format\": \"x\", \"versions\": [1]}", ", $.format: expected \"pellora-results\""},
        {"{\"format\": \"pellora-results\", \"versions\": [1], \"more\": 1}",
         ", $.more: unknown key"},
        {"[", ", $: expected a JSON object"},
    };
    for (const Case& c : cases) {
        const QString path = write("schema.json", c.text);
        const QString description = FailureOf([&] { pellora::PelloraSchema::Load(path); });
        EXPECT_TRUE(description.startsWith(path + QString::fromUtf8(c.expected)))
            << c.text << " -> " << description.toStdString();
    }
}

TEST(PelloraFixtures, HugeOrBinaryKeyIsCutShortInTheMessage) {
    TempDir dir;
    QFile file(dir.File("key.pel"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The key starts with an escaped control character followed by 100000 letters. The message
    // must show that character as readable \x01 and cut the rest with dots, staying within 200
    // characters of the path's length.
    file.write("{\"format\": \"pellora-results\", \"version\": 1, \"run\": {}, \"\\u0001" +
               QByteArray(100000, 'k') + "\": 1}");
    file.close();
    PelloraReader reader(nullptr);
    const QString description = FailureOf([&] { reader.OpenResults(file.fileName(), QString()); });
    EXPECT_TRUE(description.startsWith(file.fileName() + ", $[\"\\x01kkk"))
        << description.toStdString();
    EXPECT_TRUE(description.contains("...\"]: unknown key")) << description.toStdString();
    EXPECT_LT(description.size(), file.fileName().size() + 200);
}
