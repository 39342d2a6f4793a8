/*
 * Tests how the echo file is opened, written and closed, with a scripted modal in place of real
 * dialogs and an in-memory store in place of real settings. A test queues the answers it wants,
 * calls OpenEchoFile, then checks the result together with what was shown, stored or written.
 * False from OpenEchoFile means the run must stop, while echo being switched off counts as
 * success. The fixture also guards the process environment, since some tests change the temp
 * folder variables.
 */
#include "app/EchoFile.h"
#include "app/WindowReporter.h"
#include "external/Failure.h"
#include "support/MemorySettings.h"
#include "support/ScriptedModal.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("Software\\Tarnwell\\Simulators");

class EchoFileTest : public ::testing::Test {
protected:
    EchoFileTest() {
        key = std::make_unique<MemorySettingsKey>(store, kKey);
        // The environment belongs to the whole process, so values changed by one test would leak
        // into the next unless they are saved here and put back in the destructor.
        savedTemp = qgetenv("TEMP");
        savedTmpdir = qgetenv("TMPDIR");
    }
    ~EchoFileTest() override {
        Restore("TEMP", savedTemp);
        Restore("TMPDIR", savedTmpdir);
    }
    static void Restore(const char* name, const QByteArray& value) {
        // A null array means the variable did not exist; setting it to an empty string would not
        // restore that state.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    static QByteArray Contents(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    std::shared_ptr<MemorySettings> store = std::make_shared<MemorySettings>();
    std::unique_ptr<SettingsKey> key;
    ScopedScriptedModal modal;
    TempDir dir;
    EchoFile echo;
    WindowReporter reporter{nullptr,
                            {}};  // the echo dialog and its boxes, as the window shows them
    QByteArray savedTemp, savedTmpdir;
};

TEST_F(EchoFileTest, OffReturnsTrueWithoutDialog) {
    // Echo has not been enabled, so true here means "carry on", not that a file was opened.
    EXPECT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    EXPECT_TRUE(modal->shown.empty());
    EXPECT_FALSE(echo.IsOpen());
}

TEST_F(EchoFileTest, CancelledDialogStopsTheRunAndClosesTheEarlierFile) {
    echo.SetEnabled(true);
    // One answer serves two opens: the first uses it up, and the second must fail without leaving
    // the first file open.
    modal->fileAnswers.push_back(dir.File(QStringLiteral("first.txt")));
    ASSERT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    ASSERT_TRUE(echo.IsOpen());
    EXPECT_FALSE(
        echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));  // no answer queued: cancelled
    EXPECT_FALSE(echo.IsOpen());
}

TEST_F(EchoFileTest, DialogStartsInTempAndRemembersTheChosenFolder) {
    qputenv("TEMP", dir.Path().toUtf8());
    echo.SetEnabled(true);
    const QString path = dir.File(QStringLiteral("run1.txt"));
    modal->fileAnswers.push_back(path);
    ASSERT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));

    ASSERT_EQ(modal->shown.size(), 1u);
    const auto& shown = modal->shown[0];
    EXPECT_EQ(shown.title, QStringLiteral("Echo file name"));
    EXPECT_EQ(shown.filter, QStringLiteral("All files (*.*)|*.*|Text file (*.txt)|*.txt"));
    // The folder from TEMP is offered exactly as set, while the stored folder checked below ends
    // in a slash.
    EXPECT_EQ(shown.folder, dir.Path());
    EXPECT_EQ(shown.fileName, QString());
    EXPECT_EQ(key->GetValue(QStringLiteral("EchoFilePath")), dir.Path() + QStringLiteral("/"));
    EXPECT_EQ(echo.Number(), 1);

    // The next run starts where the last one was saved.
    echo.CloseEchoFile();
    modal->fileAnswers.push_back(dir.File(QStringLiteral("run2.txt")));
    // TEMP now names another folder, so the one offered next can come only from the stored
    // setting.
    qputenv("TEMP", "/nowhere");
    ASSERT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    EXPECT_EQ(modal->shown[1].folder, dir.Path() + QStringLiteral("/"));
    // The number goes from 1 to 2 even though the first file was closed in between.
    EXPECT_EQ(echo.Number(), 2);
}

TEST_F(EchoFileTest, TempFallsBackToTmpdirThenSlashTmp) {
    // TEMP has to go first, because it takes precedence over TMPDIR.
    qunsetenv("TEMP");
    qputenv("TMPDIR", "/var/scratch");
    EXPECT_EQ(EchoFile::TempFolder(), QStringLiteral("/var/scratch"));
    qunsetenv("TMPDIR");
    EXPECT_EQ(EchoFile::TempFolder(), QStringLiteral("/tmp"));
}

TEST_F(EchoFileTest, EachRunEmptiesTheFileAndLinesEndWithCrLf) {
    echo.SetEnabled(true);
    const QString path = dir.File(QStringLiteral("echo.txt"));
    {
        // The inner block closes this file before the echo opens the same path.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier run\r\n");
    }
    modal->fileAnswers.push_back(path);
    ASSERT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    echo.WriteLine(QStringLiteral("<BatchData>"));
    echo.WriteLine(QStringLiteral("Température \"P-101\""));
    echo.CloseEchoFile();
    // The old line is gone, the accented letter takes two UTF-8 bytes, and the quotes are written
    // unescaped.
    EXPECT_EQ(Contents(path), QByteArray("<BatchData>\r\nTemp\xc3\xa9rature \"P-101\"\r\n"));
}

TEST_F(EchoFileTest, UnwritableFileStopsTheRunWithAMessage) {
    echo.SetEnabled(true);
    // The folder "missing" is never created, so the dialog succeeds and opening the file is what
    // fails.
    const QString path = dir.File(QStringLiteral("missing/echo.txt"));
    modal->fileAnswers.push_back(path);
    modal->messageAnswers.push_back(MsgAnswer::Ok);
    EXPECT_FALSE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    EXPECT_FALSE(echo.IsOpen());
    const auto messages = modal->Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(path));
    EXPECT_EQ(messages[0].title, QStringLiteral("Error"));
}

TEST_F(EchoFileTest, SettingsWriteFailureStopsTheRun) {
    echo.SetEnabled(true);
    // The chosen path lies in an existing folder, so it is the failed settings write that stops
    // the run and leaves no file open.
    store->failWrites = true;
    modal->fileAnswers.push_back(dir.File(QStringLiteral("echo.txt")));
    EXPECT_FALSE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    EXPECT_FALSE(echo.IsOpen());
}

TEST_F(EchoFileTest, WritingToANumberThatIsNotOpenFails) {
    EXPECT_THROW(echo.WriteLine(QStringLiteral("x")), Failure);
    echo.CloseEchoFile();  // nothing open: does nothing
    echo.SetEnabled(true);
    modal->fileAnswers.push_back(dir.File(QStringLiteral("echo.txt")));
    ASSERT_TRUE(echo.OpenEchoFile(*key, EchoFileDialog(nullptr), reporter));
    // Changing the number moves no file: the open one stays under 1, while writing, closing and
    // IsOpen go by the current number. That is why 1 has to be set again before the file can be
    // closed.
    echo.SetNumber(9);
    EXPECT_THROW(echo.WriteLine(QStringLiteral("x")), Failure);
    echo.CloseEchoFile();  // number 9 is not open: the file stays open
    echo.SetNumber(1);
    EXPECT_TRUE(echo.IsOpen());
    echo.CloseEchoFile();
    EXPECT_FALSE(echo.IsOpen());
}

}  // namespace
