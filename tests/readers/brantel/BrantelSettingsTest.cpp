/*
 * Checks what the Schema and Config settings do to the reader, and what the schema and model list
 * parsers behind them accept. Some tests call BrantelSchema and BrantelModels directly on short
 * texts, to pin the exact message and line of a fault. Others write a file, name it in Settings
 * and open a case, to show that the same settings and faults come through BrantelReader.
 */
#include "BrantelTestSupport.h"

#include "brantel/BrantelModels.h"
#include "brantel/BrantelSchema.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace brantel_test;

namespace {

QString Write(const TempDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.File(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

// tiny.bxml claiming the given version.
QString TinyOfVersion(const TempDir& dir, const char* version) {
    QByteArray text = ReadAll(Fixture(QStringLiteral("tiny.bxml")));
    // The pattern includes the closing bracket, so it matches the version that ends the root's
    // start tag and not the one in an XML declaration, which ends in a question mark.
    text.replace("version=\"1.0\">", QByteArray("version=\"") + version + "\">");
    return Write(dir, QStringLiteral("tiny-%1.bxml").arg(QLatin1String(version)), text);
}

}  // namespace

TEST(BrantelSchemaSetting, NamesTheVersionsTheReaderAccepts) {
    TempDir dir;
    const QString newer = TinyOfVersion(dir, "1.1");
    {
        // With no Schema set the built-in one applies, which accepts 1.0 alone; the same file
        // opens further down once the schema lists 1.1.
        BrantelReader reader{SettingsOpener()};
        EXPECT_TRUE(FailureOf([&] {
                        reader.OpenResults(newer, QString());
                    }).endsWith("format version \"1.1\" is not supported; expected 1.0"));
    }
    QByteArray schema = ReadAll(SourceFile(QStringLiteral("readers/brantel/data/schema.xml")));
    // An empty text would leave the replacement below without effect, and the test would then fail
    // for a misleading reason.
    ASSERT_FALSE(schema.isEmpty());
    schema.replace("<Version>1.0</Version>", "<Version>1.0</Version><Version>1.1</Version>");
    Settings settings;
    settings.Set("Schema", Write(dir, QStringLiteral("schema.xml"), schema));
    BrantelReader reader{settings.Opener()};
    EXPECT_TRUE(reader.OpenResults(newer, QString::fromLatin1(kKeyPath)));
    EXPECT_EQ(reader.RunName(), "TINY");
}

TEST(BrantelSchemaSetting, ABadSchemaNamesItsFileAndLine) {
    TempDir dir;
    const QString schema = Write(dir, QStringLiteral("schema.xml"),
                                 "<BrantelSchema root=\"BrantelCase\">\n"
                                 "  <Version>1.0</Version>\n"
                                 "  <Element path=\"BrantelCase\"/>\n"
                                 "  <Element path=\"BrantelCase/Run\" max=\"few\"/>\n"
                                 "</BrantelSchema>\n");
    // The unreadable max stands on the fourth line of the text, and the message names the file by
    // the full path given to Load.
    EXPECT_EQ(FailureOf([&] { brantel::BrantelSchema::Load(schema); }),
              schema + ", line 4, <Element>: max is \"few\"; expected a count or \"unbounded\"");

    Settings settings;
    settings.Set("Schema", schema);
    BrantelReader reader{settings.Opener()};
    // The reader is constructed outside FailureOf: a bad schema is reported when results are
    // opened, not when the reader is made.
    EXPECT_TRUE(FailureOf([&] {
                    reader.OpenResults(Fixture(QStringLiteral("tiny.bxml")),
                                       QString::fromLatin1(kKeyPath));
                }).startsWith(schema + ", line 4"));
}

TEST(BrantelSchemaSetting, AnElementBelowAnUndescribedParentIsRefused) {
    // BrantelCase/Run is never described, so its child has no parent to attach to; a schema must
    // list each parent ahead of its children.
    EXPECT_EQ(FailureOf([] {
                  brantel::BrantelSchema::Parse(
                      "<BrantelSchema root=\"BrantelCase\">\n"
                      "<Version>1.0</Version>\n"
                      "<Element path=\"BrantelCase\"/>\n"
                      "<Element path=\"BrantelCase/Run/Description\"/>\n"
                      "</BrantelSchema>",
                      "s.xml");
              }),
              "s.xml, line 4, <Element>: BrantelCase/Run/Description is not below an element "
              "described before it");
}

TEST(BrantelConfigSetting, ListsTheModelsAndTheirBlockTypes) {
    const brantel::BrantelModels models = brantel::BrantelModels::Parse(
        "# models\nSeparator2 = DRUM2\nMixer\n", QStringLiteral("models.txt"));
    EXPECT_EQ(models.BlockType("Separator2"), "DRUM2");
    EXPECT_EQ(models.BlockType("DRUM2"), "DRUM2");  // a block type stands for itself
    EXPECT_EQ(models.BlockType("Mixer"), "Mixer");
    EXPECT_EQ(models.BlockType("separator2"), std::nullopt);  // exact spelling
    // A default-constructed list restricts nothing and returns the name it is given, whereas a
    // parsed list answers nullopt for a name it does not hold.
    EXPECT_EQ(brantel::BrantelModels().BlockType("Anything"), "Anything");
}

TEST(BrantelConfigSetting, BadEntriesNameTheLine) {
    EXPECT_EQ(FailureOf([] {
                  brantel::BrantelModels::Parse("Pump = CENTPUMP\n\nPump = OTHER\n", "m.txt");
              }),
              "m.txt, line 3: model Pump is listed twice");
    // A model name cannot contain a blank, and the message quotes the whole entry.
    EXPECT_EQ(FailureOf([] { brantel::BrantelModels::Parse("Two Words = X\n", "m.txt"); }),
              "m.txt, line 1: expected \"model [= block type]\", found \"Two Words = X\"");
}

TEST(BrantelConfigSetting, AMissingFileIsAFailureNamingIt) {
    Settings settings;
    settings.Set("Config", "readers/brantel/no-such-models.txt");
    BrantelReader reader{settings.Opener()};
    // As with the schema, the file is looked for when results are opened, so the failure arises
    // inside this call.
    const QString failure = FailureOf([&] {
        reader.OpenResults(Fixture(QStringLiteral("tiny.bxml")), QString::fromLatin1(kKeyPath));
    });
    EXPECT_TRUE(failure.contains("no-such-models.txt")) << failure.toStdString();
}

// Plants written from other simulators' models (the generator uses the
// common model codes) read under the shipped model list.
TEST(BrantelConfigSetting, TheShippedListTakesEveryCommonModelCode) {
    const brantel::BrantelModels models = brantel::BrantelModels::Load(
        simreaders::ReaderSettings::ResolveFile(QStringLiteral("readers/brantel/models.txt")));
    // Each code has to come back unchanged, because such plants already use block types as their
    // model names.
    for (const char* code : {"TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL",
                             "NONEQCOL", "LLECOL", "HXSIMPLE", "HXSHELL", "HXMULTI", "CMPSINGLE",
                             "CMPMULTI", "DRUM2", "DRUM3", "CENTPUMP", "CENTRIF"})
        EXPECT_EQ(models.BlockType(QString::fromLatin1(code)), QString::fromLatin1(code)) << code;
    // A model name that is not itself a block type goes through its entry in the shipped list.
    EXPECT_EQ(models.BlockType("Separator3"), "DRUM3");
}
