/*
 * Tests how a help file is located, opened as a book and shown in a window. A path is worked out
 * from the program's bin folder, HelpBook::Open reads a folder holding book.json and Markdown
 * pages, and ShowHelp puts the book in a frmHelpViewer for the given owner. Failures come back as
 * an empty result: no book from Open, a null pointer from ShowHelp. Some tests read the books in
 * the build folder, which must be there before the tests run; others write small ones to a
 * temporary folder.
 */
#include "app/HelpFile.h"
#include "app/WindowHelpCommands.h"
#include "app/frmHelpViewer.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

const QString kShareHelp = QStringLiteral(SIMIMPORT_BINARY_DIR_TEXT "/share/simimport/Help");

// Creates the parent folders first, so a book can be written from one path such as
// Book.chm/book.json. The ASSERT ends this helper only; the calling test goes on after it.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString ProgramHelp() {
    return kShareHelp + "/" + kProgramHelpFile;
}

}  // namespace

TEST(HelpFilePath, TheHelpFolderBesideTheFirstBin) {
    struct Case {
        const char* folder;
        const char* expected;
    };
    // The search is for the characters /bin, with case counting, and not for a folder of that
    // name: in /opt/binaries/app/bin it already matches at /binaries, which leaves /opt. What
    // follows the match is dropped, so /opt/Suite/bin/x86 and /opt/Suite/bin give the same path.
    const Case cases[] = {
        {"/opt/Suite/bin", "/opt/Suite/Help/tovaSimulationImport.chm"},
        {"/opt/Suite/bin/", "/opt/Suite/Help/tovaSimulationImport.chm"},
        {"/opt/Suite/bin/x86", "/opt/Suite/Help/tovaSimulationImport.chm"},
        // The first "/bin" is at the start: the Help folder is the root's.
        {"/binaries/app", "/Help/tovaSimulationImport.chm"},
        {"/opt/binaries/app/bin", "/opt/Help/tovaSimulationImport.chm"},
        // No "/bin": relative to the current folder.
        {"/opt/app", "Help/tovaSimulationImport.chm"},
        {"/opt/Bin", "Help/tovaSimulationImport.chm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpFilePathBesideBin(c.folder, kProgramHelpFile), c.expected) << c.folder;
}

TEST(HelpFilePath, TheInstallsShareFolderComesFirst) {
    TempDir root;
    const QString bin = root.File("bin");
    QDir().mkpath(bin);
    // Neither place holds the file yet, and the Help folder beside bin is the answer in that case.
    EXPECT_EQ(HelpFilePath(kSuiteHelpFile, bin), root.Path() + "/Help/Quillon.chm");
    // A book is a folder in spite of its .chm ending, so making a directory is enough for the
    // share path to be found and preferred.
    QDir().mkpath(root.File("share/simimport/Help/Quillon.chm"));
    EXPECT_EQ(HelpFilePath(kSuiteHelpFile, bin), root.Path() + "/share/simimport/Help/Quillon.chm");
    // The build's own program folder finds the help that the build made.
    EXPECT_EQ(HelpFilePath(kProgramHelpFile, QStringLiteral(SIMIMPORT_BINARY_DIR_TEXT "/bin")),
              QDir::cleanPath(ProgramHelp()));
}

TEST(HelpBook, TheShippedBooksHaveTheGuideAndTheSupportPage) {
    const auto guide = HelpBook::Open(ProgramHelp());
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->Title(), "Simulation Importer Help");
    ASSERT_GE(guide->Pages().size(), 3u);
    EXPECT_TRUE(guide->Contents().path.endsWith("/index.md"));
    for (const auto& page : guide->Pages())
        EXPECT_TRUE(QFileInfo(page.path).isFile()) << page.path.toStdString();

    const auto quillon = HelpBook::Open(kShareHelp + "/" + kSuiteHelpFile);
    ASSERT_TRUE(quillon);
    const auto support = quillon->ContextPage(kContactSupportContext);
    ASSERT_TRUE(support);
    EXPECT_TRUE(support->endsWith("/support.md"));
    QFile page(*support);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().startsWith("# Contacting support"));
    // Context 3 is not in the book's map, and the lookup answers with nothing instead of a default
    // page.
    EXPECT_FALSE(quillon->ContextPage(3));
}

TEST(HelpBook, ABrokenBookIsNoBook) {
    struct Case {
        const char* what;
        const char* json;
    };
    const Case cases[] = {
        {"not json", "{pages"},
        {"no pages", R"({"title": "T", "pages": []})"},
        {"page outside", R"({"pages": [{"title": "x", "file": "../secret.md"}]})"},
        {"absolute page", R"({"pages": [{"title": "x", "file": "/etc/passwd"}]})"},
        {"context outside",
         R"({"pages": [{"title": "x", "file": "a.md"}], "contexts": {"2": "../b.md"}})"},
        {"context not a number",
         R"({"pages": [{"title": "x", "file": "a.md"}], "contexts": {"two": "a.md"}})"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the book.json of one case from being seen by the
        // next.
        TempDir dir;
        WriteFile(dir.File("Book.chm/book.json"), c.json);
        EXPECT_FALSE(HelpBook::Open(dir.File("Book.chm"))) << c.what;
    }
    TempDir dir;
    EXPECT_FALSE(HelpBook::Open(dir.File("Missing.chm")));
    // A plain file under a book's name must be turned down as well, since a book is read as a
    // folder.
    WriteFile(dir.File("Plain.chm"), "a file, not a help book");
    EXPECT_FALSE(HelpBook::Open(dir.File("Plain.chm")));
}

TEST(frmHelpViewer, ContentsShowTheGuidesFirstPage) {
    QWidget owner;
    // The viewer is made a child of owner, so Qt deletes it together with the owner when the test
    // ends.
    QWidget* shown = ShowHelp(&owner, kProgramHelpFile, kHelpDisplayContents, 0);
    ASSERT_NE(shown, nullptr);
    auto* viewer = qobject_cast<frmHelpViewer*>(shown);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->windowTitle(), "Simulation Importer Help");
    EXPECT_TRUE(viewer->CurrentPage().endsWith("/tovaSimulationImport.chm/index.md"));
    EXPECT_TRUE(viewer->Browser().toPlainText().startsWith("Simulation Importer Help"));
    EXPECT_TRUE(viewer->Browser().toPlainText().contains("Importing a simulation"));
    auto* contents = viewer->findChild<QListWidget*>("lstContents");
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->currentRow(), 0);

    // A link of the contents page leads to its page, and Back returns.
    viewer->Browser().setSource(viewer->Browser().source().resolved(QUrl("options.md")));
    EXPECT_TRUE(viewer->CurrentPage().endsWith("/options.md"));
    // The selected row must follow a move made in the browser, not just a click in the list
    // itself.
    EXPECT_EQ(contents->currentItem()->text(), "Options");
    viewer->Browser().backward();
    EXPECT_TRUE(viewer->CurrentPage().endsWith("/index.md"));

    // The same command again reuses the window.
    EXPECT_EQ(ShowHelp(&owner, kProgramHelpFile, kHelpDisplayContents, 0), shown);

    // The picture is written only when the variable names a folder; without it the test saves
    // none.
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(viewer->grab().save(folder + "/frmHelpViewer.png"));
    }
}

TEST(frmHelpViewer, ContextTwoOfTheSuitesHelpIsTheSupportPage) {
    QWidget owner;
    auto* viewer = qobject_cast<frmHelpViewer*>(
        ShowHelp(&owner, kSuiteHelpFile, kHelpContext, kContactSupportContext));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), "Quillon Help");
    EXPECT_TRUE(viewer->CurrentPage().endsWith("/Quillon.chm/support.md"));
    EXPECT_TRUE(viewer->Browser().toPlainText().startsWith("Contacting support"));

    // A context the book does not map: the viewer itself says so.
    viewer->ShowContext(7);
    // The message has no file behind it, so CurrentPage is empty while it shows. ShowContents must
    // be able to lead out of that state.
    EXPECT_EQ(viewer->CurrentPage(), "");
    EXPECT_TRUE(viewer->Browser().toPlainText().contains("no topic for the help context 7"));
    viewer->ShowContents();
    EXPECT_TRUE(viewer->CurrentPage().endsWith("/Quillon.chm/index.md"));
}

TEST(frmHelpViewer, AMissingHelpFileShowsNothing) {
    QWidget owner;
    EXPECT_EQ(ShowHelp(&owner, "NoSuchHelp.chm", kHelpDisplayContents, 0), nullptr);
    // The null return alone would not tell whether a hidden viewer had been left under the owner,
    // so its children are searched too.
    EXPECT_TRUE(owner.findChildren<frmHelpViewer*>().isEmpty());
}
