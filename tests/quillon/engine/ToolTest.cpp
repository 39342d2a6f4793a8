/*
 * Runs the command-line tool as a separate process and judges it by its exit code, its output and
 * its error text. The fixture has the tool build a fresh workspace from the demo seed, and some
 * tests then alter that workspace through the engine's database class before they run the tool
 * again. Such changes sit in an inner block, so the connection is closed before the tool opens the
 * workspace. The codes expected here are 0 for success, 1 when a check has findings and 2 for an
 * error.
 */
#include "EngineFixture.h"

#include "quillon/engine/WorkspaceFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

// asUser: run as a user who may not write the test's folders (as root,
// the unprivileged user "nobody"; otherwise oneself).
ToolRun RunProgram(const QString& program, const QStringList& arguments, bool asUser = false) {
    QProcess process;
    // Only root may switch to another user. Anyone else runs the program as themselves, and the
    // folder permissions already bind them.
    if (asUser && geteuid() == 0)
        process.setChildProcessModifier([] {
            // The group has to change first, because after setuid the process no longer has the
            // right to change it. This runs in the child between fork and exec, so a failure
            // leaves through _exit, which skips the exit handlers inherited from the test process.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(127);
        });
    process.start(program, arguments);
    // The exit code means something only once the process has ended. A run of more than 30 seconds
    // is recorded as a failure.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

ToolRun Tool(const QStringList& arguments, bool asUser = false) {
    return RunProgram(QUILLON_TOOL, arguments, asUser);
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = scratch.Name();
        const ToolRun created = Tool({"create", DemoSeedPath(), path});
        // A fatal failure in SetUp keeps the test body from running, so a failed create is
        // reported once, with the tool's own message.
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
    }
    // The order of these members matters: scratch is built from dir, so dir comes first, and it is
    // destroyed after scratch.
    TempDir dir;
    ScratchWorkspace scratch{dir, "plant.qws"};
    QString path;
};

TEST_F(ToolTest, ListsShowsAndChecksTheDemoPlant) {
    const ToolRun vessels = Tool({"list", path, "--class", "Vessel"});
    EXPECT_EQ(vessels.code, 0);
    // The tabs on both sides tie the match to a whole column, so a longer name such as TK-1001
    // would not count.
    EXPECT_TRUE(vessels.out.contains("\tTK-100\t"));
    EXPECT_FALSE(vessels.out.contains("\tP-100\t"));
    const ToolRun streams = Tool({"list", path, "--kind", "Stream"});
    EXPECT_EQ(streams.out.count('\n'), 26);  // heading and 25 process streams
    const ToolRun shown = Tool({"show", path, "FEED"});
    EXPECT_EQ(shown.code, 0);
    EXPECT_TRUE(shown.out.contains("Class: Primary Stream"));
    EXPECT_TRUE(shown.out.contains("Results in Design:"));
    EXPECT_TRUE(shown.out.contains("TEMP = 313.15 K"));
    const ToolRun cases = Tool({"cases", path});
    EXPECT_TRUE(cases.out.contains("Design"));
    EXPECT_TRUE(cases.out.contains("Rating"));
    EXPECT_EQ(Tool({"diagrams", path}).out.trimmed(), "No diagrams");
    const ToolRun check = Tool({"check", path});
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("clean"));
}

TEST_F(ToolTest, CheckReportsBrokenConsistencyRules) {
    {
        // Plain SQL is used to store states that break the rules: a case with an OID that was not
        // handed out, a member with no object behind it and a parent that does not exist. The
        // checks below look for one message on each.
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        db->Execute("INSERT INTO simulation_cases (oid, name) VALUES (900, 'Broken')");
        db->Execute(
            "INSERT INTO simulation_case_members (case_oid, position, member_oid)"
            " VALUES (900, 1, 123456)");
        db->Execute("UPDATE objects SET parent_oid = 654321 WHERE name = 'FEED'");
    }
    const ToolRun check = Tool({"check", path});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(check.out.contains("123456")) << check.out.toStdString();
    EXPECT_TRUE(check.out.contains("654321"));
    EXPECT_TRUE(check.out.contains("next free OID"));  // 900 was never handed out
}

TEST_F(ToolTest, ErrorsExitTwoWithOneClearLine) {
    QFile text(dir.File("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello");
    text.close();
    {
        // Raising the stored version by 5 makes the workspace look like the work of a newer
        // program, which the "show" row below relies on. It comes after SetUp has created the
        // workspace.
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        db->Execute("UPDATE schema_version SET version = ?", {quillon::kSchemaVersion + 5});
    }
    QFile seed(dir.File("bad.json"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // The seed is valid JSON with the right format and version, so the refusal comes from the
    // attribute's type. The expected text is the JSON path to that very value.
    seed.write(R"({"format": "quillon-seed", "version": 1,
                  "classes": [{"name": "A", "usage": "Block",
                               "attributes": [{"name": "X", "type": "Float"}]}]})");
    seed.close();
    const ScratchWorkspace fresh(dir, "new.qws");
    const struct {
        QStringList arguments;
        const char* expected;
    } cases[] = {
        {{"list", dir.File("missing.qws")}, "does not exist"},
        {{"check", text.fileName()}, "not a Quillon workspace"},
        {{"show", path, "1"}, "newer"},
        {{"create", seed.fileName(), fresh.Name()}, "$.classes[0].attributes[0].type"},
        {{"frobnicate"}, "unknown command"},
        {{"list"}, "expected 1 argument"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Tool(c.arguments);
        EXPECT_EQ(run.code, 2) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.expected)) << run.err.toStdString();
        // trimmed() drops the final line break, so a count of 0 means the message is a single
        // line.
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
    }
    // The refused seed must not leave a half-made workspace under the new name.
    EXPECT_FALSE(fresh.Exists());
}

// A write-ahead log needs the folder: a workspace in a folder the user
// cannot write is said to be so, and the reading commands still read it.
TEST_F(ToolTest, AWorkspaceInAReadOnlyFolderIsReadAndNamedAsSuch) {
    const QString folder = dir.File("shelf");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString shelved = QDir(folder).filePath("plant.qws");
    ASSERT_TRUE(QFile::copy(path, shelved));
    const bool root = geteuid() == 0;
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto enterable =
        readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The file stays writable for its owner, so in a run without root it is the folder alone that
    // stands in the way of writing.
    QFile::setPermissions(shelved, readable | QFileDevice::WriteOwner);
    // The other user must be able to pass through the parent folder to reach the shelf, so the
    // parent is opened for reading and entering.
    QFile::setPermissions(dir.Path(), enterable | QFileDevice::WriteOwner);
    // For root the folder stays its owner's to write; "nobody" cannot.
    QFile::setPermissions(folder, root ? (enterable | QFileDevice::WriteOwner) : enterable);

    const struct {
        QStringList Arguments;
        const char* Expected;
    } reads[] = {
        {{"list", shelved, "--kind", "Block"}, "K-101"},
        {{"show", shelved, "FEED"}, "FEED"},
        {{"cases", shelved}, "Design"},
        {{"diagrams", shelved}, ""},
        {{"check", shelved}, "clean"},
    };
    for (const auto& c : reads) {
        const ToolRun run = Tool(c.Arguments, true);
        EXPECT_EQ(run.code, 0) << c.Arguments.join(' ').toStdString() << ": "
                               << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.Expected)) << run.out.toStdString();
    }
    // The reading commands must not leave a write-ahead log beside the workspace.
    EXPECT_FALSE(QFile::exists(shelved + "-wal"));

    // The program opens workspaces to write: it is told why it cannot.
    const ToolRun write = RunProgram(QUILLON_TEST_WRITER, {shelved, "1", "W"}, true);
    EXPECT_NE(write.code, 0);
    EXPECT_TRUE(write.err.contains("folder that cannot be written")) << write.err.toStdString();
    // The message has to name the folder as the cause and not a later symptom of the failed
    // opening.
    EXPECT_FALSE(write.err.contains("no schema version")) << write.err.toStdString();
    // Write permission is given back because files cannot be removed from a folder without it, and
    // the temporary folder has to be cleared.
    QFile::setPermissions(folder, enterable | QFileDevice::WriteOwner);
}

TEST_F(ToolTest, CopyCarriesEveryRowIntoAFileAndBackOntoANewWorkspace) {
    // On the server run this crosses engines both ways.
    {
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        // A NULL parent and an audit row are put in so that the comparison also covers a NULL
        // value and a log with content.
        db->Execute("UPDATE objects SET parent_oid = NULL WHERE name = 'FEED'");
        db->Audit("quillon", "Test", 1, 1);
    }
    const QString file = dir.File("copy.qws");
    const ToolRun out = Tool({"copy", path, file});
    ASSERT_EQ(out.code, 0) << out.err.toStdString();
    EXPECT_TRUE(out.out.startsWith("Copied ")) << out.out.toStdString();
    const ScratchWorkspace back(dir, "back.qws");
    const ToolRun in = Tool({"copy", file, back.Name()});
    ASSERT_EQ(in.code, 0) << in.err.toStdString();
    for (const QString& workspace : {path, file, back.Name()}) {
        const ToolRun check = Tool({"check", workspace});
        EXPECT_EQ(check.code, 0) << check.out.toStdString();
    }
    // Rows are read in key order, so two workspaces that store the same rows in a different order
    // give the same lines.
    const auto dump = [](const QString& workspace) {
        auto db = quillon::WorkspaceDatabase::OpenForReading(workspace);
        QStringList lines;
        for (const char* sql :
             {"SELECT oid, class_name, name, parent_oid, editable, ref_name FROM objects ORDER BY "
              "oid",
              "SELECT oid, case_oid, attribute, component_index, value FROM results"
              " ORDER BY oid, case_oid, attribute, component_index",
              "SELECT next_oid FROM oid_sequence", "SELECT COUNT(*) FROM audit_log",
              "SELECT name, base_class FROM classes ORDER BY name"})
            for (const auto& row : db->Rows(sql)) {
                QStringList fields;
                // NULL gets a word of its own; as plain text it would look the same as an empty
                // string, and a copy that mixed them up would pass.
                for (const QVariant& value : row)
                    fields << (value.isNull() ? QStringLiteral("NULL") : value.toString());
                lines << fields.join('|');
            }
        return lines;
    };
    const QStringList original = dump(path);
    // Two empty dumps would be equal too, so the source must first show a fair number of rows.
    EXPECT_GT(original.size(), 100);
    EXPECT_EQ(dump(file), original);
    EXPECT_EQ(dump(back.Name()), original);
    // The copy takes new writes where the source stopped.
    auto db = quillon::WorkspaceDatabase::Open(back.Name(), false);
    // No check follows the write: an exception from it fails the test by itself.
    db->Audit("quillon", "AfterCopy", 1, 1);
    // A destination that exists is never overwritten.
    const ToolRun again = Tool({"copy", path, file});
    EXPECT_EQ(again.code, 2);
    EXPECT_TRUE(again.err.contains("already exists")) << again.err.toStdString();
}

// Help needs no workspace, so this test does without the fixture. A new command has to be added to
// the list by hand.
TEST(Tool, EveryCommandHasHelp) {
    for (const char* command : {"create", "list", "show", "cases", "diagrams", "check", "copy"}) {
        const ToolRun run = Tool({command, "--help"});
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(run.out.startsWith(QString("usage: quillon ") + command));
    }
    EXPECT_TRUE(Tool({"--help"}).out.contains("Commands:"));
}

}  // namespace
