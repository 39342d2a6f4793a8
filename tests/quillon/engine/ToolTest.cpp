#include "EngineFixture.h"

#include "quillon/engine/WorkspaceFile.h"

#include <QFile>
#include <QProcess>

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

ToolRun Tool(const QStringList& arguments) {
    QProcess process;
    process.start(QUILLON_TOOL, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = scratch.Name();
        const ToolRun created = Tool({"create", DemoSeedPath(), path});
        ASSERT_EQ(created.code, 0) << created.err.toStdString();
    }
    TempDir dir;
    ScratchWorkspace scratch{dir, "plant.qws"};
    QString path;
};

TEST_F(ToolTest, ListsShowsAndChecksTheDemoPlant) {
    const ToolRun vessels = Tool({"list", path, "--class", "Vessel"});
    EXPECT_EQ(vessels.code, 0);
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
        auto db = quillon::WorkspaceDatabase::Open(path, false);
        db->Execute("UPDATE schema_version SET version = ?", {quillon::kSchemaVersion + 5});
    }
    QFile seed(dir.File("bad.json"));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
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
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
    }
    EXPECT_FALSE(fresh.Exists());
}

TEST(Tool, EveryCommandHasHelp) {
    for (const char* command : {"create", "list", "show", "cases", "diagrams", "check"}) {
        const ToolRun run = Tool({command, "--help"});
        EXPECT_EQ(run.code, 0);
        EXPECT_TRUE(run.out.startsWith(QString("usage: quillon ") + command));
    }
    EXPECT_TRUE(Tool({"--help"}).out.contains("Commands:"));
}

}  // namespace
