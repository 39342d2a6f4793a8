/*
 * Tests how a failure becomes the message a user reads, along with two small helpers for fonts and
 * for the command line text. ShowError gives the workspace both the full text and the shortened
 * message, and falls back on a modal box when no factory is installed. The results are read from
 * the fake workspace's errors or the scripted modal's messages.
 */
#include "app/CharSetUtils.h"
#include "app/CommandLine.h"
#include "app/ShowError.h"
#include "external/Failure.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(ShowError, MessageIsTheDescAttributeOfAKelvoError) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The element name matches in either case, but Desc must be spelt exactly, the element must
    // open the text and the value needs its closing quote. Where one of these fails, the message
    // is the whole text unchanged.
    const Case cases[] = {
        {"<KelvoError Number=\"5\" Desc=\"Class TANK is unknown\"/>", "Class TANK is unknown"},
        {"<kelvoerror Desc=\"lower-case element\"/>", "lower-case element"},
        {"<KelvoError desc=\"lower-case attribute\"/>",
         "<KelvoError desc=\"lower-case attribute\"/>"},
        {"<KelvoError Desc=\"unterminated", "<KelvoError Desc=\"unterminated"},
        {"Plain failure text", "Plain failure text"},
        {"Desc=\"not at the start\"", "Desc=\"not at the start\""},
        {"<KelvoError Desc=\"x\"/>", "x"},
        // An empty Desc has no message of its own: the whole text is shown.
        {"<KelvoError Desc=\"\" Source=\"engine\"/>", "<KelvoError Desc=\"\" Source=\"engine\"/>"},
    };
    ScopedFakeWorkspace world;
    for (const Case& c : cases) {
        // Cleared so that entry 0 below belongs to the current case.
        world->errors.clear();
        ShowError(Failure(QString::fromUtf8(c.text)));
        ASSERT_EQ(world->errors.size(), 1u);
        EXPECT_EQ(world->errors[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(world->errors[0].message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(world->errors[0].title, "Kelvo Simulation Importer");
    }
}

TEST(ShowError, WithoutTheSuiteAMessageBoxStillTells) {
    ScopedScriptedModal modal;
    // The answer is queued first, as a box without one would fail the test.
    modal->messageAnswers.push_back(MsgAnswer::Ok);
    InstallExternalFactory(nullptr);
    ShowError(Failure("<KelvoError Desc=\"Disk full\"/>"));
    ASSERT_EQ(modal->Messages().size(), 1u);
    EXPECT_EQ(modal->Messages()[0].text, "Disk full");
    EXPECT_EQ(modal->Messages()[0].icon, MsgIcon::Error);
}

TEST(ApplyFontCharset, OnlyAJapaneseLocaleChangesFonts) {
    QWidget window;
    auto* label = new QLabel("x", &window);
    auto* button = new QPushButton("y", &window);
    const QStringList before = label->font().families();
    ApplyFontCharset(window, 1033);
    EXPECT_EQ(label->font().families(), before);
    ApplyFontCharset(window, 1041);
    // The call is given the window, yet the fonts are checked on its children, so the change has
    // to reach those as well.
    EXPECT_TRUE(label->font().families().contains("Noto Sans CJK JP"));
    EXPECT_TRUE(button->font().families().contains("Noto Sans CJK JP"));
}

TEST(CommandLine, ArgumentsWithBlanksAreQuoted) {
    EXPECT_EQ(CommandLineText({}), "");
    EXPECT_EQ(CommandLineText({"/data/plant.qws"}), "/data/plant.qws");
    EXPECT_EQ(CommandLineText({"/data/demo plant.qws"}), "\"/data/demo plant.qws\"");
    // Arguments are joined by one blank and quoted one by one, so a stays bare beside the quoted b
    // c.
    EXPECT_EQ(CommandLineText({"a", "b c"}), "a \"b c\"");
}
