/*
 * Feeds XML error records to a report dialog and checks the tree it builds, the file it saves, its
 * resizing and its closing. Load wraps records in the text that opens and closes a document, and
 * Dump turns the resulting tree into text that a test can compare in one step. Message boxes, file
 * pickers and modal runs go to a scripted object, so a test queues its answers before the action
 * that asks for them, and afterwards reads what was shown. GoogleTest builds a new fixture for
 * each test, so no dialog, script or folder carries over.
 */
#include "app/ErrorDocument.h"
#include "app/frmReport.h"
#include "external/Failure.h"
#include "support/ScriptedModal.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The records go in exactly as given, so a caller must escape special characters itself. An empty
// string gives a document with a root and no records.
QString Doc(const QString& records) {
    return ErrorDocument::OpeningText() + records + ErrorDocument::ClosingText();
}

class frmReportTest : public ::testing::Test {
protected:
    // The tree is looked up by its object name on each call, so renaming the widget in the dialog
    // breaks the tests that read it.
    QTreeWidget& Tree() { return *report.findChild<QTreeWidget*>(QStringLiteral("tvwObjects")); }

    // One line per node: indentation by depth, the text, the picture key.
    std::string Dump() {
        QStringList lines;
        // A std::function rather than a plain lambda, because the walk has to call itself by name.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            // The indent is two spaces per level: a record has none, an attribute two, an error
            // under an attribute four. The picture is compared by its key, since an icon can't be
            // compared as text.
            lines << QString(depth * 2, QLatin1Char(' ')) + item->text(0) + QStringLiteral(" [") +
                         frmReport::ImageKeyOf(*item) + QStringLiteral("]");
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
        };
        // Items are listed in tree order, so the expected strings also fix the order of the
        // records. An empty tree gives an empty string.
        for (int i = 0; i < Tree().topLevelItemCount(); ++i) walk(Tree().topLevelItem(i), 0);
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // Saves through the button as a user would, then returns the bytes on disk as text. The file
    // is opened without text translation, so line ends are seen as they were written.
    QString SaveAndRead(const QString& path) {
        // The path must be queued before the click, because the file picker asks for it while the
        // click is being handled.
        modal->fileAnswers.push_back(path);
        QTest::mouseClick(report.findChild<QPushButton*>(QStringLiteral("SaveButton")),
                          Qt::LeftButton);
        QFile f(path);
        // A marker instead of an empty string, so that a file that was never written can't pass
        // for one saved empty.
        if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<not saved>");
        return QString::fromUtf8(f.readAll());
    }

    // With check on, Graphic and Connectivity records are also moved under the WriteView they
    // match. It is off by default, so tests of other rules see the records where they were put.
    bool Load(const QString& records, bool check = false) {
        return report.LoadXMLErrors(Doc(records), check);
    }

    // Shared by the tests where a load returns false. They queue an Ok answer first, because
    // giving up shows a message box.
    void ExpectDisplayAbandoned() {
        const auto messages = modal->Messages();
        // Exactly one box is allowed. The assertion also guards the index below; on failure it
        // leaves only this helper, and the calling test goes on.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, frmReport::DisplayFailureMessage());
        // The first comparison ties the box to the dialog's own constant, this one pins the
        // wording itself, down to the three spaces after the hyphen. Changing the constant alone
        // therefore fails here.
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("Error Displaying Results Dialog Box -   Use Log File Option in "
                                 "Tools- Options - Echo Results to File"));
        EXPECT_EQ(messages[0].title, QStringLiteral("Error"));
        EXPECT_EQ(messages[0].buttons, MsgButtons::Ok);
    }

    // Declared before the dialog, so it is built first and destroyed last: the script is in place
    // for the dialog's whole life.
    ScopedScriptedModal modal;
    TempDir dir;
    frmReport report;
};

// The record that several tests share: one attribute of type Real with one error under it, which
// loads as a failed record with three levels.
const QString kP101 =
    QStringLiteral(R"(<WriteView Name="P-101" OID="15"><Att Type="Real" Name="TEMP">)"
                   R"(<KelvoError Desc="Out of range"/></Att></WriteView>)");

// No records is a valid result, not a failure, even with the check on: the load succeeds, no box
// appears and the title stays as it was.
TEST_F(frmReportTest, EmptyDocumentGivesEmptyTree) {
    EXPECT_TRUE(report.LoadXMLErrors(Doc(QString()), true));
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Report"));
}

TEST_F(frmReportTest, DocumentThatDoesNotParseIsRefusedWithTheMessage) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    // Calls the dialog directly, because Doc would add the closing text. The input stops with two
    // elements still open, so it is not well-formed XML.
    EXPECT_FALSE(
        report.LoadXMLErrors(QStringLiteral("<?xml version=\"1.0\"?><Errors><Att>"), false));
    ExpectDisplayAbandoned();
}

// The error sits two levels down but changes the picture of the record at the top, while the
// attribute between them keeps the picture of its type.
TEST_F(frmReportTest, ErrorUnderAttributeFailsTheRecord) {
    ASSERT_TRUE(Load(kP101));
    EXPECT_EQ(Dump(), std::string("P-101 [Fail]\n  TEMP [Real]\n    Out of range [KelvoError]"));
    EXPECT_FALSE(Tree().topLevelItem(0)->isExpanded());
    // Dump reads only the key, so this checks separately that the record also has a real icon.
    EXPECT_FALSE(Tree().topLevelItem(0)->icon(0).isNull());
}

// Repeats are found by exact text. Of the three errors the second equals the first and is left
// out; the third ends in a space, so it counts as different and gets its own line.
TEST_F(frmReportTest, SameErrorTwiceUnderOneAttributeShowsOnce) {
    ASSERT_TRUE(
        Load(QStringLiteral(R"(<WriteView Name="P-101" OID="15"><Att Type="Real" Name="TEMP">)"
                            R"(<KelvoError Desc="Out of range"/><KelvoError Desc="Out of range"/>)"
                            R"(<KelvoError Desc="Out of range "/></Att></WriteView>)")));
    EXPECT_EQ(Dump(), std::string("P-101 [Fail]\n  TEMP [Real]\n    Out of range [KelvoError]\n"
                                  "    Out of range  [KelvoError]"));
}

// An error with no attribute in between gives PfdFail, where the same error under an attribute
// gives Fail.
TEST_F(frmReportTest, ErrorDirectlyUnderARecordMarksItPfdFail) {
    ASSERT_TRUE(Load(QStringLiteral(
        R"(<ReadView Name="S-1" OID="20"><KelvoError Desc="Read failed"/></ReadView>)")));
    EXPECT_EQ(Dump(), std::string("S-1 [PfdFail]\n  Read failed [KelvoError]"));
}

// Unlike an error, a warning is not accepted directly under a record: the whole load fails, not
// just that entry.
TEST_F(frmReportTest, WarningDirectlyUnderARecordAbandonsTheDisplay) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    EXPECT_FALSE(Load(
        QStringLiteral(R"(<ReadView Name="S-1" OID="20"><KelvoWarning Desc="Odd"/></ReadView>)")));
    ExpectDisplayAbandoned();
}

// An error needs a record above it to mark. At the top level there is none, and the load is given
// up.
TEST_F(frmReportTest, ErrorDirectlyUnderTheDocumentAbandonsTheDisplay) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    EXPECT_FALSE(Load(QStringLiteral(R"(<KelvoError Desc="Lost"/>)")));
    ExpectDisplayAbandoned();
}

// A missing Type ends the load, whereas a type that is merely unknown is shown with the String
// picture, as attribute Q of E-203 shows in the next test.
TEST_F(frmReportTest, AttributeWithoutTypeAbandonsTheDisplay) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    EXPECT_FALSE(Load(QStringLiteral(R"(<WriteView Name="P-101"><Att Name="TEMP"/></WriteView>)")));
    ExpectDisplayAbandoned();
}

// Fail outranks Warn whichever comes first, so the order of attributes can't hide a failure. The
// records also cover entries without a Desc, which get a fixed text in its place, one for errors
// and one for warnings.
TEST_F(frmReportTest, WarningsMarkTheRecordButNeverOverAFailure) {
    ASSERT_TRUE(Load(QStringLiteral(
        // warning only
        R"(<WriteView Name="E-201" OID="30"><Att Type="String" Name="NOTE">)"
        R"(<KelvoWarning Desc="Stored as text"/></Att></WriteView>)"
        // error, then warning: stays Fail
        R"(<WriteView Name="E-202" OID="31"><Att Type="Integer" Name="N"><KelvoError Desc="Bad"/></Att>)"
        R"(<Att Type="Date" Name="D"><KelvoWarning/></Att></WriteView>)"
        // warning, then error: Fail wins
        R"(<WriteView Name="E-203" OID="32"><Att Type="Boolean" Name="B"><KelvoWarning Desc="W"/></Att>)"
        R"(<Att Type="Enum" Name="M"><KelvoError/></Att><Att Type="Odd" Name="Q"/>)"
        R"(<Att Type="Object" Name="O"/></WriteView>)")));
    EXPECT_EQ(Dump(), std::string("E-201 [Warn]\n"
                                  "  NOTE [String]\n"
                                  "    Stored as text [KelvoWarning]\n"
                                  "E-202 [Fail]\n"
                                  "  N [Integer]\n"
                                  "    Bad [KelvoError]\n"
                                  "  D [Date]\n"
                                  "    <Failed to display warning> [KelvoWarning]\n"
                                  "E-203 [Fail]\n"
                                  "  B [Boolean]\n"
                                  "    W [KelvoWarning]\n"
                                  "  M [Enum]\n"
                                  "    <Failed to display error> [KelvoError]\n"
                                  "  Q [String]\n"
                                  "  O [Object]"));
}

// An empty or absent Name falls back to the OID, so OID 42 is shown as F-42 in angle brackets. A
// ReadView with neither gets no line, and an unknown element is skipped together with what it
// holds. Graphic and Connectivity show their element name and not their Name, and a Diagram has
// the PfdFail picture even with no error under it.
TEST_F(frmReportTest, LabelsAndRecordPictures) {
    ASSERT_TRUE(Load(QStringLiteral(
        R"(<WriteView OID="42"/><Containment Name="" OID="43"/><Association Name="A-1"/>)"
        R"(<ReadView/><Unknown Name="X"><WriteView Name="hidden"/></Unknown>)"
        R"(<Diagram OID="Diagram" Name="Main"><KelvoError Desc="No sheet"/></Diagram>)"
        R"(<Diagram/><Graphic OID="5" Name="V-101"/><Connectivity OID="6" Name="S-1"/>)")));
    EXPECT_EQ(Dump(), std::string("<F-42> [Pass]\n"
                                  "<F-43> [Pass]\n"
                                  "A-1 [Pass]\n"
                                  "Diagram - Main [PfdFail]\n"
                                  "  No sheet [KelvoError]\n"
                                  "Diagram -  [PfdFail]\n"
                                  "Graphic [Pfd]\n"
                                  "Connectivity [Pfd]"));
}

// Connectivity S-9 matches no Name but has OID 6, so it goes under S-1. Graphic P-1 with OID 99
// matches nothing and stays at the top. The error under the moved Graphic marks its new parent as
// Fail, while the Graphic keeps Pfd.
TEST_F(frmReportTest, DiagramRecordsMoveUnderTheirWriteViewWhenChecked) {
    const QString records =
        QStringLiteral(R"(<WriteView Name="V-101" OID="5"/><WriteView Name="S-1" OID="6"/>)"
                       R"(<WriteView Name="V-101" OID="7"/>)"
                       R"(<Graphic Name="V-101" OID="5"><KelvoError Desc="No symbol"/></Graphic>)"
                       R"(<Connectivity Name="S-9" OID="6"/><Graphic Name="P-1" OID="99"/>)");
    ASSERT_TRUE(Load(records, true));
    // By Name the last V-101 is OID 7, by OID it is the first: the later one wins.
    EXPECT_EQ(Dump(), std::string("V-101 [Pass]\n"
                                  "S-1 [Pass]\n"
                                  "  Connectivity [Pfd]\n"
                                  "V-101 [Fail]\n"
                                  "  Graphic [Pfd]\n"
                                  "    No symbol [KelvoError]\n"
                                  "Graphic [Pfd]"));
    // The move must show in the saved file too, not only in the tree. The pattern allows white
    // space between the two elements and other attributes around OID, so it doesn't depend on how
    // the file is laid out.
    const QString saved = SaveAndRead(dir.File(QStringLiteral("report.xml")));
    EXPECT_TRUE(saved.contains(
        QRegularExpression(R"(<WriteView [^>]*OID="7"[^>]*>\s*<Graphic [^>]*OID="5")")))
        << saved.toStdString();

    // Unchecked, the records stay where they are.
    ASSERT_TRUE(Load(records, false));
    // Three WriteViews and three diagram records, all at the top level. The same dialog is loaded
    // again, so the moves of the first load must not carry over.
    EXPECT_EQ(Tree().topLevelItemCount(), 6);
}

// The Name alone would find a WriteView here, yet a diagram record must still have an OID once the
// check is on.
TEST_F(frmReportTest, DiagramRecordWithoutOIDAbandonsTheDisplayWhenChecked) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    EXPECT_FALSE(
        Load(QStringLiteral(R"(<WriteView Name="V-101" OID="5"/><Graphic Name="V-101"/>)"), true));
    ExpectDisplayAbandoned();
}

// The last record repeats the Name and OID of the first, and it is the last that goes. The saved
// file must agree with the tree.
TEST_F(frmReportTest, LastRunDataRecordIsDroppedFromTreeAndFile) {
    ASSERT_TRUE(Load(
        QStringLiteral(R"(<WriteView Name="&lt;F-1&gt;" OID="1"/><WriteView Name="S-1" OID="2"/>)"
                       R"(<WriteView Name="&lt;F-1&gt;" OID="1"/>)")));
    EXPECT_EQ(Dump(), std::string("<F-1> [Pass]\nS-1 [Pass]"));
    const QString saved = SaveAndRead(dir.File(QStringLiteral("r.xml")));
    // The writer escapes the opening angle bracket but leaves the closing one alone, so the search
    // text does the same. One hit means that one of the two records is left.
    EXPECT_EQ(saved.count(QStringLiteral("&lt;F-1>")), 1) << saved.toStdString();

    // Alone, it stays.
    ASSERT_TRUE(Load(QStringLiteral(R"(<WriteView Name="&lt;F-1&gt;" OID="1"/>)")));
    EXPECT_EQ(Tree().topLevelItemCount(), 1);
}

// The import names the run data "Global": its completion stamp, the last
// record, is what the rule drops; the run data's first record stays.
TEST_F(frmReportTest, TheImportsCompletionStampIsDropped) {
    // Kept apart so that it can be added at the very end: the record has to be the last one for
    // the rule to apply.
    const QString stamp = QStringLiteral(
        R"(<WriteView OID="1" Name="Global"><Att Name="TransferComplete" Type="String">)"
        R"(24/12/2026 00:35</Att></WriteView>)");
    ASSERT_TRUE(Load(QStringLiteral(R"(<WriteView OID="1" Name="Global"><Att Name="RunName" )"
                                    R"(Type="String">DEMO-01</Att></WriteView>)"
                                    R"(<WriteView Name="FEED" OID="12"/>)") +
                     stamp));
    // The attribute's value is free text, so only its name and type appear in the tree.
    EXPECT_EQ(Dump(), std::string("Global [Pass]\n  RunName [String]\nFEED [Pass]"));
    const QString saved = SaveAndRead(dir.File(QStringLiteral("stamp.xml")));
    // Both Global records have the same Name and OID, so the tree's labels can't tell which one
    // went. Their attributes can: the stamp's is gone and the first record's is still there.
    EXPECT_FALSE(saved.contains(QStringLiteral("TransferComplete"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("RunName")));
}

// Text placed directly in a record gets no node and leaves the record at Pass, but it must survive
// into the file, where it can still be read.
TEST_F(frmReportTest, FreeTextIsSavedButNotShown) {
    ASSERT_TRUE(Load(QStringLiteral(
        R"(<WriteView Name="P-101" OID="15">Connection refused by host</WriteView>)")));
    EXPECT_EQ(Dump(), std::string("P-101 [Pass]"));
    const QString saved = SaveAndRead(dir.File(QStringLiteral("r.xml")));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<?xml version='1.0'?>\n<Errors>")))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("Connection refused by host")));
    // Together with the next check this asks for exactly one line end after the root.
    EXPECT_TRUE(saved.endsWith(QStringLiteral("</Errors>\n")));
    EXPECT_FALSE(saved.endsWith(QStringLiteral("\n\n")));
}

// Uses the real writer instead of typed XML, so the ampersand is escaped on the way out and read
// back on the way in. The name appears twice, for the record and for an Object attribute under it;
// the failure's own text, Locked, does not appear in the tree.
TEST_F(frmReportTest, NameWithAmpersandShowsPlain) {
    ErrorDocument doc;
    doc.Start();
    doc.FormatXMLError(QString(), Failure(QStringLiteral("Locked")), QStringLiteral("WriteView"),
                       QStringLiteral("15"), QStringLiteral("A&B Pump"), QStringLiteral("Failed"));
    doc.Close();
    ASSERT_TRUE(report.LoadXMLErrors(doc.Text(), false));
    EXPECT_EQ(Dump(), std::string("A&B Pump [Fail]\n  A&B Pump [Object]\n    Failed [KelvoError]"));
}

// The proposal comes from the results file: the same base name with the extension xml, and the
// folder part with its closing slash.
TEST_F(frmReportTest, SaveProposesTheResultsFileNameInItsFolder) {
    ASSERT_TRUE(Load(kP101));
    report.SetReportFile(QStringLiteral("/runs/case7.sum"));
    // No file answer is queued, so the script treats the picker as cancelled.
    QTest::mouseClick(report.findChild<QPushButton*>(QStringLiteral("SaveButton")), Qt::LeftButton);
    ASSERT_EQ(modal->shown.size(), 1u);  // cancelled: nothing written, nothing said
    const auto& save = modal->shown[0];
    EXPECT_EQ(save.kind, QStringLiteral("save"));
    EXPECT_EQ(save.title, QStringLiteral("Report file name"));
    EXPECT_EQ(save.filter, QStringLiteral("Xml file (*.xml)|*.xml|All files (*.*)|*.*"));
    EXPECT_EQ(save.fileName, QStringLiteral("case7.xml"));
    EXPECT_EQ(save.folder, QStringLiteral("/runs/"));

    // A directory that has been set goes before the folder of the results file.
    report.SetReportDirectory(QStringLiteral("/home/anna/echo/"));
    EXPECT_EQ(report.ProposedFolder(), QStringLiteral("/home/anna/echo/"));
    // With both cleared, the folder falls back to the system's temporary one and the name is left
    // empty.
    report.SetReportDirectory(QString());
    report.SetReportFile(QString());
    EXPECT_EQ(report.ProposedFolder(), QDir::tempPath());
    EXPECT_EQ(report.ProposedName(), QString());
}

TEST_F(frmReportTest, FailedSaveSaysWhichFileAndWhy) {
    modal->messageAnswers.push_back(MsgAnswer::Ok);  // the box that tells
    ASSERT_TRUE(Load(kP101));
    // The folder in this path is never created, so opening the file for writing fails after the
    // picker has already given its answer.
    const QString path = dir.File(QStringLiteral("no-such-folder/report.xml"));
    EXPECT_EQ(SaveAndRead(path), QStringLiteral("<not saved>"));
    const auto messages = modal->Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The reason is the system's own text, so only its presence is checked.
    const QString prefix =
        QStringLiteral("The report could not be saved to ") + path + QStringLiteral(": ");
    EXPECT_TRUE(messages[0].text.startsWith(prefix)) << messages[0].text.toStdString();
    // Longer than the prefix means that some reason follows it.
    EXPECT_GT(messages[0].text.size(), prefix.size());
    EXPECT_EQ(messages[0].title, QStringLiteral("Error"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
}

// The second report is much shorter than the first, so anything left over from the old file would
// break the exact comparison. It also shows that a report without records can be saved, as a root
// element with nothing in it.
TEST_F(frmReportTest, SaveReplacesAnEarlierReport) {
    const QString path = dir.File(QStringLiteral("r.xml"));
    ASSERT_TRUE(Load(kP101));
    SaveAndRead(path);
    ASSERT_TRUE(Load(QString()));
    EXPECT_EQ(SaveAndRead(path).toStdString(), std::string("<?xml version='1.0'?>\n<Errors/>\n"));
}

// The first tree must be cleared and not added to, otherwise P-101 would still be listed.
TEST_F(frmReportTest, ANewLoadRebuildsFromScratch) {
    ASSERT_TRUE(Load(kP101));
    ASSERT_TRUE(Load(QStringLiteral(R"(<ReadView Name="S-1"/>)")));
    EXPECT_EQ(Dump(), std::string("S-1 [Pass]"));
}

// Margins are taken as distances from the right and bottom edges before any resize. If they stay
// the same, the tree takes up all the extra space and the buttons move with the corner.
TEST_F(frmReportTest, ResizeKeepsMarginsAndMinimum) {
    report.show();
    const QSize minimum = report.size();
    auto* tree = &Tree();
    auto* save = report.findChild<QPushButton*>(QStringLiteral("SaveButton"));
    auto* ok = report.findChild<QPushButton*>(QStringLiteral("OKButton"));
    const int treeRight = report.width() - tree->width();
    const int treeBottom = report.height() - tree->height();
    const int saveRight = report.width() - save->x();
    const int okRight = report.width() - ok->x();
    const int buttonBottom = report.height() - ok->y();

    report.resize(minimum.width() + 200, minimum.height() + 150);
    // Lets pending events run, so that positions are read after the dialog has laid itself out
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(report.width() - tree->width(), treeRight);
    EXPECT_EQ(report.height() - tree->height(), treeBottom);
    EXPECT_EQ(report.width() - save->x(), saveRight);
    EXPECT_EQ(report.width() - ok->x(), okRight);
    EXPECT_EQ(report.height() - ok->y(), buttonBottom);
    EXPECT_EQ(save->y(), ok->y());

    // Asking for 100 less each way must leave the dialog at its first size, which is therefore
    // also its minimum.
    report.resize(minimum.width() - 100, minimum.height() - 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(report.size(), minimum);
    EXPECT_EQ(report.width() - tree->width(), treeRight);
}

TEST_F(frmReportTest, ShownModallyAndClosedWithOK) {
    ASSERT_TRUE(Load(kP101));
    report.setWindowTitle(QStringLiteral("Equipment results transferred"));
    // The script runs in place of a real modal loop: it clicks OK on the dialog it is given and
    // hands back the result, which Exec then returns. A test with a real loop would wait for a
    // user.
    modal->dialogScripts.push_back([](QDialog& dialog) {
        dialog.show();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OKButton")),
                          Qt::LeftButton);
        return dialog.result();
    });
    EXPECT_EQ(Modal().Exec(report), QDialog::Accepted);
    // For a dialog, the script records the window title as the text shown.
    EXPECT_EQ(modal->shown.back().text, QStringLiteral("Equipment results transferred"));
    EXPECT_FALSE(report.isVisible());
}

// SIMIMPORT_GRAB_DIR set: saves a picture of the dialog there, to look at.
TEST_F(frmReportTest, GrabWhenAsked) {
    const QString grabDir = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    // Reported as skipped and not as passed, so a normal run shows that no picture was made.
    if (grabDir.isEmpty()) GTEST_SKIP() << "SIMIMPORT_GRAB_DIR not set";
    report.SetReportFile(QStringLiteral("/runs/case7.sum"));
    ASSERT_TRUE(Load(
        kP101 +
            QStringLiteral(
                R"(<WriteView Name="E-201" OID="30"><Att Type="String" Name="NOTE">)"
                R"(<KelvoWarning Desc="Stored as text"/></Att><Att Type="Integer" Name="N"/></WriteView>)"
                R"(<WriteView Name="V-101" OID="31"><Att Type="Date" Name="RUNDATE"/>)"
                R"(<Att Type="Boolean" Name="ACTIVE"/><Att Type="Enum" Name="PHASE"/></WriteView>)"
                R"(<ReadView Name="S-1" OID="20"><KelvoError Desc="Read failed"/></ReadView>)"
                R"(<Diagram OID="Diagram" Name="Main"><KelvoError Desc="No sheet"/></Diagram>)"
                R"(<Graphic OID="5" Name="V-101"/><Association Name="Uo Equipment Transfer"/>)"),
        false));
    // Nodes load collapsed. This opens the first three records, P-101, E-201 and V-101, and then
    // the first attribute of P-101 and of E-201, so that an error and a warning are visible in the
    // picture.
    for (int i = 0; i < 3; ++i) Tree().topLevelItem(i)->setExpanded(true);
    Tree().topLevelItem(0)->child(0)->setExpanded(true);
    Tree().topLevelItem(1)->child(0)->setExpanded(true);
    report.resize(report.minimumSize() + QSize(80, 140));
    report.show();
    QCoreApplication::processEvents();
    // Saving gives false when the file can't be written, so a folder that doesn't exist fails the
    // test.
    EXPECT_TRUE(report.grab().save(QDir(grabDir).filePath(QStringLiteral("frmReport.png"))));
}

}  // namespace
