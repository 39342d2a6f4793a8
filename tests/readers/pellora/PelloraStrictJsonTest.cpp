/*
 * Writes small Pellora result files into a temporary folder and opens them with PelloraReader to
 * pin how strictly it reads JSON. The first test expects a failure whose whole text matches,
 * position and JSON path included; the second expects permitted escapes to arrive decoded. Plant
 * supplies the surrounding document, so a case spells out just the part under test.
 */
#include "PelloraReader.h"
#include "PelloraTestSupport.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

// What the JSON standard refuses and Qt's parser would let through, each
// reported at its JSON path.
namespace {

QByteArray Plant(const QByteArray& streams, const QByteArray& more = QByteArray()) {
    return "{\"format\": \"pellora-results\", \"version\": 1, \"run\": {\"name\": \"R\"},\n"
           "\"streams\": [" +
           streams + "]" + more + "}\n";
}

struct StrictCase {
    const char* what;
    QByteArray text;
    const char* expected;  // after "<path>, "
};

}  // namespace

TEST(PelloraStrictJson, RefusesWhatTheStandardRefusesOnItsPath) {
    // Columns count from 1. In the first case the brace is at 13, the value's opening quote at 20,
    // F and E at 21 and 22, so the control character is at 23. Its literal is split because a C++
    // hex escape would swallow the E and D as further digits.
    const StrictCase cases[] = {
        {"a raw control character",
         Plant("{\"id\": \"FE\x01"
               "ED\"}"),
         "line 2, column 23 ($.streams[0].id): a text holds the control character \\x01; "
         "expected it written as \\u0001"},
        {"a raw tab in a key", Plant("{\"i\td\": \"FEED\"}"),
         "line 2, column 16 ($.streams[0][\"i\\x09d\"]): a text holds the control character "
         "\\x09; expected it written as \\u0009"},
        {"a key given twice", Plant("{\"id\": \"FEED\"}", ", \"streams\": []"),
         "line 2, column 30 ($.streams): the key \"streams\" is given twice in one object; a "
         "key may be given once"},
        {"a key twice in a stream", Plant("{\"id\": \"A\", \"name\": \"x\", \"id\": \"B\"}"),
         "line 2, column 38 ($.streams[0].id): the key \"id\" is given twice in one object; a "
         "key may be given once"},
        {"a key twice, once escaped", Plant("{\"id\": \"A\", \"\\u0069d\": \"B\"}"),
         "line 2, column 25 ($.streams[0].id): the key \"id\" is given twice in one object; a "
         "key may be given once"},
        {"a lone high surrogate", Plant("{\"id\": \"FE\\ud800ED\"}"),
         "line 2, column 23 ($.streams[0].id): a text holds the lone surrogate \\ud800; "
         "expected a pair of a high (\\uD800-\\uDBFF) and a low (\\uDC00-\\uDFFF) surrogate"},
        {"a lone low surrogate", Plant("{\"id\": \"\\udc00\"}"),
         "line 2, column 21 ($.streams[0].id): a text holds the lone surrogate \\udc00; "
         "expected a pair of a high (\\uD800-\\uDBFF) and a low (\\uDC00-\\uDFFF) surrogate"},
        {"a NUL in a name", Plant("{\"id\": \"S1\", \"name\": \"FE\\u0000ED\"}"),
         "line 2, column 37 ($.streams[0].name): a text holds \\u0000 (a NUL character), which "
         "no name or value may hold"},
    };
    TempDir dir;
    for (const StrictCase& c : cases) {
        const QString path = dir.File("strict.pel");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        PelloraReader reader(nullptr);
        // FailureOf gives an empty text when nothing is thrown, so a file accepted by mistake
        // fails this comparison too.
        EXPECT_EQ(FailureOf([&] { reader.OpenResults(path, QString()); }).toStdString(),
                  (path + ", " + QString::fromUtf8(c.expected)).toStdString())
            << c.what;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
    }
}

TEST(PelloraStrictJson, AcceptsEscapesThePlantMayHold) {
    TempDir dir;
    const QString path = dir.File("escapes.pel");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A surrogate pair, an escaped quote and backslash, a tab written as \t.
    file.write(Plant("{\"id\": \"S1\", \"name\": \"Gas \\ud83d\\ude00 \\\"\\\\\\t1\"}"));
    file.close();
    PelloraReader reader(nullptr);
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    // The pair d83d, de00 is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, in UTF-8 the bytes F0 9F 98
    // 80.
    EXPECT_EQ(reader.StreamIds().Item(1).DisplayName,
              QString::fromUtf8("Gas \xF0\x9F\x98\x80 \"\\\t1"));
}
