#include "app/SimulatorRegistry.h"
#include "app/frmMain.h"
#include "engine/QuillonConnection.h"
#include "engine/SeedLoader.h"
#include "engine/WorkspaceDatabase.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "services/RecentWorkspaces.h"
#include "settings/SettingsStore.h"
#include "suite/ErrorDialog.h"
#include "suite/QuillonFactory.h"
#include "suite/QuillonSuiteServices.h"
#include "suite/WorkspaceChooser.h"
#include "support/ScriptedModal.h"
#include "support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

QString MakeWorkspace(const QString& path) {
    quillon::WorkspaceDatabase::Open(path, true);
    return path;
}

void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Settings layers of the test's own, so the user's real settings are never touched.
class SuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUILLON_USER_SETTINGS", dir.File("user.ini").toUtf8());
        qputenv("QUILLON_MACHINE_SETTINGS", dir.File("machine.ini").toUtf8());
        quillon::ResetDefaultSettingsStore();
    }
    void TearDown() override { quillon::ResetDefaultSettingsStore(); }

    TempDir dir;
    quillon::QuillonSuiteServices suite;
};

}  // namespace

TEST_F(SuiteTest, CommandLineNamesOneWorkspacePath) {
    const QString path = MakeWorkspace(dir.File("demo plant.qws"));
    for (const QString& text : {path, "\"" + path + "\"", "  " + path + "  "}) {
        quillon::QuillonConnection connection;
        suite.OpenWorkspaceFromCommandLine(connection, text);
        EXPECT_EQ(connection.WorkspacePath(), path);
        connection.OpenWorkspace();
        EXPECT_EQ(connection.ConnectionState(), 3);
        connection.CloseWorkspace();
    }
    EXPECT_EQ(quillon::RecentWorkspaces().value(0), path);
}

TEST_F(SuiteTest, CommandLineFailuresNameTheFile) {
    const QString missing = dir.File("missing.qws");
    const QString text = dir.File("notes.qws");
    WriteText(text, "not a workspace at all\n");
    for (const QString& path : {missing, text}) {
        quillon::QuillonConnection connection;
        try {
            suite.OpenWorkspaceFromCommandLine(connection, path);
            FAIL() << "expected a failure for " << path.toStdString();
        } catch (const Failure& f) {
            EXPECT_TRUE(f.Description().contains(path)) << f.Description().toStdString();
        }
        EXPECT_TRUE(connection.WorkspacePath().isEmpty());
    }
    EXPECT_TRUE(quillon::RecentWorkspaces().isEmpty());
}

TEST_F(SuiteTest, AServerWorkspaceIsRememberedByItsUriAndAPasswordNeverIs) {
    const QString uri = "postgresql://alice@db.example:5433/plant";
    quillon::RememberWorkspace(uri);
    EXPECT_EQ(quillon::RecentWorkspaces().value(0), uri);
    quillon::QuillonConnection connection;
    try {
        suite.OpenWorkspaceFromCommandLine(connection,
                                           "postgresql://alice:s3cret@db.example/plant");
        FAIL() << "a password in the URI was taken";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.Description().contains("password")) << f.Description().toStdString();
        EXPECT_FALSE(f.Description().contains("s3cret")) << f.Description().toStdString();
    }
    EXPECT_TRUE(connection.WorkspacePath().isEmpty());
    EXPECT_EQ(quillon::RecentWorkspaces(), QStringList{uri});
}

TEST_F(SuiteTest, ChooserTakesAServerWorkspacesUri) {
    ScopedScriptedModal modal;
    const QString uri = "postgresql://alice@db.example/plant";
    modal->dialogScripts.push_back([&](QDialog& dialog) {
        auto* server = dialog.findChild<QLineEdit*>("txtServer");
        auto* open = dialog.findChild<QPushButton*>("btnOpen");
        EXPECT_TRUE(server && open);
        if (!server || !open) return int(QDialog::Rejected);
        EXPECT_FALSE(open->isEnabled());
        server->setText("  " + uri + " ");
        EXPECT_TRUE(open->isEnabled());
        open->click();
        return dialog.result();
    });
    quillon::QuillonConnection connection;
    EXPECT_TRUE(suite.ChooseWorkspace(connection, nullptr));
    EXPECT_EQ(connection.WorkspacePath(), uri);
}

TEST_F(SuiteTest, ChooserBrowsesForAWorkspaceOrIsCancelled) {
    const QString path = MakeWorkspace(dir.File("plant.qws"));
    ScopedScriptedModal modal;
    modal->dialogScripts.push_back([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<quillon::WorkspaceChooser&>(dialog);
        modal->fileAnswers.push_back(path);
        chooser.Browse();
        return dialog.result();
    });
    quillon::QuillonConnection connection;
    EXPECT_TRUE(suite.ChooseWorkspace(connection, nullptr));
    EXPECT_EQ(connection.WorkspacePath(), path);
    const auto browse = std::find_if(modal->shown.begin(), modal->shown.end(),
                                     [](const auto& s) { return s.kind == "open"; });
    ASSERT_NE(browse, modal->shown.end());
    EXPECT_TRUE(browse->filter.contains("*.qws"));

    quillon::QuillonConnection cancelled;
    EXPECT_FALSE(suite.ChooseWorkspace(cancelled, nullptr));  // no script: the dialog is rejected
    EXPECT_TRUE(cancelled.WorkspacePath().isEmpty());

    // The workspace chosen before is offered first next time.
    modal->dialogScripts.push_back([](QDialog& dialog) {
        dialog.findChild<QPushButton*>("btnOpen")->click();
        return dialog.result();
    });
    quillon::QuillonConnection again;
    EXPECT_TRUE(suite.ChooseWorkspace(again, nullptr));
    EXPECT_EQ(again.WorkspacePath(), path);
}

TEST_F(SuiteTest, ErrorDialogShowsTheMessageUnderTheTitle) {
    ScopedScriptedModal modal;
    QString message, text;
    modal->dialogScripts.push_back([&](QDialog& dialog) {
        auto& error = dynamic_cast<quillon::ErrorDialog&>(dialog);
        message = error.Message();
        text = error.Text();
        return int(QDialog::Accepted);
    });
    suite.ShowErrorDialog("<KelvoError Desc=\"Bad\"/>", "Bad", "Kelvo Simulation Importer",
                          nullptr);
    ASSERT_EQ(modal->shown.size(), 1u);
    EXPECT_EQ(modal->shown[0].title, "Kelvo Simulation Importer");
    EXPECT_EQ(message, "Bad");
    EXPECT_EQ(text, "<KelvoError Desc=\"Bad\"/>");
}

// The program on the real suite: a command line naming a file that does not
// exist, or one that is not a workspace, shows one error naming the file and
// leaves File > Open Workspace working.
TEST_F(SuiteTest, MainWindowSurvivesABadCommandLine) {
    WriteText(dir.File("machine.ini"),
              "[Software\\Tarnwell\\Simulators\\Pellora]\nEXTENSION=pel\nSERVER=Pellora.Results\n");
    quillon::ResetDefaultSettingsStore();
    InstallExternalFactory(quillon::CreateQuillonFactory());
    const QString good = MakeWorkspace(dir.File("good.qws"));
    const QString text = dir.File("notes.qws");
    WriteText(text, "plain text");
    for (const QString& bad : {dir.File("missing.qws"), text}) {
        ScopedScriptedModal modal;
        std::vector<QString> errors;
        modal->dialogScripts.push_back([&](QDialog& dialog) {
            errors.push_back(dynamic_cast<quillon::ErrorDialog&>(dialog).Message());
            return int(QDialog::Accepted);
        });
        RunSession session;
        frmMain main(session);
        main.Load(bad);
        ASSERT_EQ(errors.size(), 1u) << bad.toStdString();
        EXPECT_TRUE(errors[0].contains(bad)) << errors[0].toStdString();
        EXPECT_FALSE(session.IsWorkspaceOpen());

        modal->dialogScripts.push_back([&](QDialog& dialog) {
            modal->fileAnswers.push_back(good);
            dynamic_cast<quillon::WorkspaceChooser&>(dialog).Browse();
            return dialog.result();
        });
        main.findChild<QAction*>("mnuFileWgOpen")->trigger();
        EXPECT_TRUE(session.IsWorkspaceOpen());
        EXPECT_EQ(errors.size(), 1u);
        main.CloseWorkspaceCommand();
    }
    InstallExternalFactory(nullptr);
}

// The installed machine settings list the four simulators, their readers
// are found by server name in the plugin folder, and every data file they
// name is there (DWSIM's format has no schema file of ours).
TEST_F(SuiteTest, InstalledSettingsReachEveryReader) {
    const QString build = qEnvironmentVariable("SIMIMPORT_BINARY_DIR");
    if (build.isEmpty()) GTEST_SKIP() << "run through ctest";
    qputenv("QUILLON_MACHINE_SETTINGS", (build + "/share/simimport/machine.ini").toUtf8());
    quillon::ResetDefaultSettingsStore();
    auto factory = quillon::CreateQuillonFactory();
    InstallExternalFactory(factory);
    auto key = OpenSimulatorsKey();
    SimulatorFlags flags;
    const auto simulators = LoadSimulators(*key, flags);
    EXPECT_EQ(simulators.Items(), (std::vector<QString>{"Corvane", "Brantel", "Pellora", "DWSIM"}));
    for (const QString& name : simulators.Items()) {
        const QString server = GetServerName(name, *key);
        auto reader = factory->CreateResultsReader(server);
        EXPECT_NE(reader, nullptr) << server.toStdString();
        for (const char* value : {"Units", "Properties", "Config", "Schema"}) {
            const QString file = key->OpenSubKey(name)->GetValue(value);
            const bool required = qstrcmp(value, "Units") == 0 || qstrcmp(value, "Properties") == 0;
            if (!required && file.isEmpty()) continue;
            EXPECT_TRUE(QFile::exists(file))
                << name.toStdString() << " " << value << " " << file.toStdString();
        }
    }
    InstallExternalFactory(nullptr);
}

// Saves the main window on the demo workspace when SIMIMPORT_GRAB_DIR names a folder.
TEST_F(SuiteTest, GrabMainWindowOnTheDemoPlant) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    const QString build = qEnvironmentVariable("SIMIMPORT_BINARY_DIR");
    const QString source = qEnvironmentVariable("SIMIMPORT_SOURCE_DIR");
    if (folder.isEmpty() || build.isEmpty())
        GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR, run through ctest";
    qputenv("QUILLON_MACHINE_SETTINGS", (build + "/share/simimport/machine.ini").toUtf8());
    quillon::ResetDefaultSettingsStore();
    InstallExternalFactory(quillon::CreateQuillonFactory());
    const QString workspace = dir.File("demo.qws");
    quillon::CreateWorkspaceFromSeed(source + "/examples/plant/seed.json", workspace);
    {
        RunSession session;
        frmMain main(session);
        main.Load(workspace);
        main.show();
        main.ShowStatusFileName(source + "/examples/plant/demo.crv");
        EXPECT_TRUE(main.grab().save(folder + "/frmMain-demo.png"));
        main.CloseWorkspaceCommand();
    }
    InstallExternalFactory(nullptr);
}

// The About box says which version of the program it is.
TEST_F(SuiteTest, AboutShowsTheVersion) {
    ScopedScriptedModal modal;
    modal->messageAnswers.push_back(MsgAnswer::Ok);
    suite.ShowAbout(nullptr);
    ASSERT_EQ(modal->Messages().size(), 1u);
    EXPECT_EQ(modal->Messages()[0].title, "About Tarnwell");
    EXPECT_TRUE(modal->Messages()[0].text.contains("Version " SIMIMPORT_VERSION))
        << modal->Messages()[0].text.toStdString();
}
