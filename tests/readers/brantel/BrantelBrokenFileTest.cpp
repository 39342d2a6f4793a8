#include "BrantelTestSupport.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace brantel_test;

namespace {

struct BrokenCase {
    const char* fixture;
    // The description after "<file>, ": the place, then what was expected.
    const char* expected;
    bool exact;  // else the description must start with it
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.fixture;
}

class BrantelBrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

QString OpenFailure(const QString& path) {
    Settings settings;
    settings.UseInstalledData();
    BrantelReader reader{settings.Opener()};
    const QString failure =
        FailureOf([&] { reader.OpenResults(path, QString::fromLatin1(kKeyPath)); });
    EXPECT_FALSE(reader.IsOpen());
    return failure;
}

}  // namespace

TEST_P(BrantelBrokenFileTest, FailsNamingTheFileAndThePlace) {
    const BrokenCase& c = GetParam();
    const QString path = Fixture(QString::fromLatin1(c.fixture));
    const QString failure = OpenFailure(path);
    const QString expected = path + QStringLiteral(", ") + QString::fromUtf8(c.expected);
    if (c.exact)
        EXPECT_EQ(failure.toStdString(), expected.toStdString());
    else
        EXPECT_TRUE(failure.startsWith(expected)) << failure.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrantelBrokenFileTest,
    ::testing::Values(
        BrokenCase{"truncated.bxml", "line 9, column 7: not well-formed XML: ", false},
        BrokenCase{"wrong-version.bxml",
                   "line 2, BrantelCase: format version \"2.0\" is not supported; expected 1.0",
                   true},
        BrokenCase{"unknown-element.bxml",
                   "line 9, BrantelCase/Streams/Strem: unknown element <Strem> in <Streams>; "
                   "expected <Stream>",
                   true},
        BrokenCase{"bad-number.bxml",
                   "line 8, BrantelCase/Streams/Stream[1]/Result[1]: attribute value is \"4O,5\"; "
                   "expected a number",
                   true},
        BrokenCase{"stream-twice.bxml",
                   "line 9, BrantelCase/Streams/Stream[2]: stream S1 is "
                   "named twice",
                   true},
        BrokenCase{"missing-stream.bxml",
                   "line 14, BrantelCase/Blocks/Block[1]/Port[2]: block V-100 port VAP is "
                   "connected to stream \"S9\", which does not exist",
                   true},
        BrokenCase{"empty.bxml",
                   "line 1: the file is empty; expected a Brantel case (<BrantelCase>)", true},
        BrokenCase{"doctype.bxml",
                   "line 2, column 116: a document type declaration is not accepted", false},
        BrokenCase{"unknown-model.bxml",
                   "line 12, BrantelCase/Blocks/Block[1]: block model \"FlashDrum\" is not one of "
                   "the models listed in ",
                   false},
        BrokenCase{"missing-attribute.bxml",
                   "line 3, BrantelCase/Run: expected attribute \"name\" on <Run>", true},
        BrokenCase{"stray-text.bxml",
                   "line 9, BrantelCase/Streams/Stream[2]: unexpected text \"hot\" in <Stream>",
                   true},
        BrokenCase{"bad-direction.bxml",
                   "line 13, BrantelCase/Blocks/Block[1]/Port[1]: attribute direction is "
                   "\"inward\"; expected in or out",
                   true}));

TEST(BrantelGeneratedBrokenFile, BinaryDataIsNotWellFormed) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("binary.bxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i) bytes.append(char((i * 131 + 7) % 256));
    file.write(bytes);
    file.close();
    const QString failure = OpenFailure(path);
    EXPECT_TRUE(failure.startsWith(path + QStringLiteral(", line 1, column ")))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("not well-formed XML"))) << failure.toStdString();
}

// Only the schema's elements are ever entered: very deep nesting stops at
// its first element, before any depth is built up.
TEST(BrantelGeneratedBrokenFile, DeepNestingStopsAtTheFirstUnknownElement) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("deep.bxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<BrantelCase version=\"1.0\">");
    for (int i = 0; i < 100000; ++i) file.write("<Streams>");
    file.close();
    EXPECT_EQ(OpenFailure(path).toStdString(),
              (path + QStringLiteral(", line 1, BrantelCase/Streams/Streams: unknown element "
                                     "<Streams> in <Streams>; expected <Stream>"))
                  .toStdString());
}

TEST(BrantelGeneratedBrokenFile, AGraphicOfAMissingBlockNamesItsLine) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("ghost.bxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<BrantelCase version=\"1.0\">\n"
        "  <Run name=\"R\"/>\n"
        "  <Sheets>\n"
        "    <Sheet name=\"Main\">\n"
        "      <Symbol block=\"GHOST\" symbol=\"PUMP\" x=\"1\" y=\"2\"/>\n"
        "    </Sheet>\n"
        "  </Sheets>\n"
        "</BrantelCase>\n");
    file.close();
    EXPECT_EQ(
        OpenFailure(path),
        path + QStringLiteral(", line 5, BrantelCase/Sheets/Sheet[1]/Symbol[1]: the symbol is "
                              "of block \"GHOST\", which does not exist"));
}

TEST(BrantelGeneratedBrokenFile, APointWithOneCoordinateIsRefused) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("point.bxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<BrantelCase version=\"1.0\"><Run name=\"R\"/>\n"
        "<Streams><Stream id=\"S1\"/></Streams>\n"
        "<Sheets><Sheet name=\"Main\"><Line stream=\"S1\">\n"
        "<Point x=\"1\" y=\"1\"/><Point x=\"2\"/></Line></Sheet></Sheets></BrantelCase>\n");
    file.close();
    EXPECT_EQ(
        OpenFailure(path),
        path + QStringLiteral(", line 4, BrantelCase/Sheets/Sheet[1]/Line[1]/Point[2]: expected "
                              "both x and y on <Point>, or neither for a point the line "
                              "does not give"));
}

TEST(BrantelMissingFile, OpenAnswersFalse) {
    BrantelReader reader{SettingsOpener()};
    EXPECT_FALSE(reader.OpenResults(Fixture(QStringLiteral("no-such-file.bxml")), QString()));
    EXPECT_FALSE(reader.IsOpen());
}

// Text arrives in pieces around entity references and CDATA; the white
// space between them belongs to the text.
TEST(BrantelText, KeepsEveryPieceOfAnElementsText) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("text.bxml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "<BrantelCase version=\"1.0\"><Run name=\"R\">"
        "<Description>  Oil &amp; <![CDATA[<gas>]]> &amp;&#x20;water </Description></Run>\n"
        "<Blocks><Block id=\"B1\" model=\"Mixer\"><Error><![CDATA[a&]]> "
        "<![CDATA[&b]]></Error></Block></Blocks>"
        "</BrantelCase>\n");
    file.close();
    BrantelReader reader{SettingsOpener()};
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    EXPECT_EQ(reader.RunDescription().toStdString(), "Oil & <gas> & water");
    EXPECT_EQ(reader.GetBlock("B1", "1", "Mixer").ErrorKeys, QStringList({"a& &b"}));
}

// No entity but XML's own is ever expanded: a document type declaration of
// any kind is refused where it ends, and an undeclared entity is not
// well-formed.
TEST(BrantelEntities, ADeclarationOrAnUnknownEntityIsRefused) {
    const struct {
        const char* text;
        const char* expected;  // after "<path>, "
    } cases[] = {
        {"<!DOCTYPE BrantelCase SYSTEM \"/etc/passwd\">\n<BrantelCase version=\"1.0\"/>\n",
         "line 1, column 43: a document type declaration is not accepted in a Brantel case file"},
        {"<!DOCTYPE BrantelCase [ <!ENTITY % p SYSTEM \"/etc/passwd\"> %p; ]>\n"
         "<BrantelCase version=\"1.0\"/>\n",
         "line 1, column 65: a document type declaration is not accepted in a Brantel case file"},
        {"<BrantelCase version=\"1.0\"><Run name=\"&lol;\"/></BrantelCase>\n",
         "line 1, column 27: not well-formed XML: undefined entity"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const QString path = dir.File(QStringLiteral("entity.bxml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        EXPECT_EQ(OpenFailure(path).toStdString(),
                  (path + QStringLiteral(", ") + QString::fromUtf8(c.expected)).toStdString());
    }
}
