#include "BatchImport.h"
#include "BatchOptions.h"
#include "BatchProgress.h"
#include "StderrModal.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromLatin1(s);
    return out;
}

TEST(BatchOptions, ReadsEveryOptionInBothForms) {
    const BatchCommand c = ParseBatchArguments(
        Args({"import", "--workspace", "w.qws", "--results=r.crv", "--sim-case", "Sim A",
              "--process-case", "Design", "--diagram", "--echo", "e.txt", "--report=r.xml"}));
    ASSERT_TRUE(c.options) << c.problem.toStdString();
    EXPECT_EQ(c.options->workspace, QStringLiteral("w.qws"));
    EXPECT_EQ(c.options->results, QStringLiteral("r.crv"));
    EXPECT_EQ(c.options->simCase, QStringLiteral("Sim A"));
    EXPECT_EQ(c.options->processCase, QStringLiteral("Design"));
    EXPECT_TRUE(c.options->diagram);
    EXPECT_EQ(c.options->echo, QStringLiteral("e.txt"));
    EXPECT_EQ(c.options->report, QStringLiteral("r.xml"));
}

TEST(BatchOptions, ProblemsNameWhatIsWrong) {
    struct Row {
        std::initializer_list<const char*> args;
        const char* says;
    };
    const Row rows[] = {
        {{}, "No command"},
        {{"export"}, "Unknown command \"export\""},
        {{"import", "--workspace"}, "--workspace needs a value"},
        {{"import", "--bogus", "x"}, "Unknown option \"--bogus\""},
        {{"import", "--workspace", "w", "--results", "r"}, "Missing --sim-case, --process-case"},
        {{"import", "--workspace", "w", "--results", "r", "--sim-case", " ", "--process-case", "D"},
         "Missing --sim-case"},
    };
    for (const Row& row : rows) {
        const BatchCommand c = ParseBatchArguments(Args(row.args));
        EXPECT_FALSE(c.options);
        EXPECT_TRUE(c.problem.contains(QString::fromLatin1(row.says))) << c.problem.toStdString();
    }
    EXPECT_TRUE(ParseBatchArguments(Args({"import", "--help"})).help.contains("--process-case"));
}

TEST(BatchReport, CountsErrorElements) {
    EXPECT_EQ(CountRecordedErrors(QStringLiteral("<?xml version=\"1.0\"?><Errors></Errors>")), 0);
    EXPECT_EQ(
        CountRecordedErrors(QStringLiteral(
            "<?xml version=\"1.0\"?><Errors><WriteView OID=\"5\" Name=\"A\"><Att Name=\"T\">"
            "<KelvoError Desc=\"x\"/><KelvoWarning Desc=\"w\"/></Att></WriteView>"
            "<Diagram OID=\"Diagram\" Name=\"D\"><KelvoError Desc=\"y\"/></Diagram></Errors>")),
        2);
    EXPECT_EQ(CountRecordedErrors(QStringLiteral("<Errors><KelvoErrors/><KelvoError/></Errors>")),
              1);
}

TEST(BatchMessages, OneLineEachAndOnlyFailuresCount) {
    EXPECT_EQ(StderrModal::Line(QStringLiteral("Simulation Importer"),
                                QStringLiteral("The following error: \r\n    X\r\noccurred for "
                                               "blocks: A, B")),
              QStringLiteral("simimport-batch: Simulation Importer: The following error: X "
                             "occurred for blocks: A, B"));
    StderrModal modal(QStringLiteral("/tmp/echo.txt"));
    modal.beforeLine = [] {};
    EXPECT_EQ(modal.SaveFileName(nullptr, QStringLiteral("Echo file name"), {}, {}, {}, true),
              QStringLiteral("/tmp/echo.txt"));
    EXPECT_FALSE(modal.SaveFileName(nullptr, QStringLiteral("Save Report"), {}, {}, {}, true));
    EXPECT_EQ(
        modal.MessageBox(nullptr, QStringLiteral("block error"),
                         QStringLiteral("Simulation Importer"), MsgButtons::Ok, MsgIcon::Error),
        MsgAnswer::Ok);
    EXPECT_EQ(modal.ErrorsShown(), 0);
    EXPECT_EQ(modal.MessageBox(nullptr, QStringLiteral("prepare"),
                               QStringLiteral("Error(5) from :WriteObjectResults"),
                               MsgButtons::YesNo, MsgIcon::None),
              MsgAnswer::No);
    EXPECT_EQ(modal.ErrorsShown(), 1);
}

TEST(BatchProgressBar, FillsWithTheShareDone) {
    EXPECT_EQ(BatchProgress::Bar(0, 10, QStringLiteral("x"), 40),
              QStringLiteral("[..............................]   0% x "));
    EXPECT_TRUE(BatchProgress::Bar(5, 10, QStringLiteral("x"), 40)
                    .startsWith(QStringLiteral("[###############...............]  50% x")));
    EXPECT_EQ(BatchProgress::Bar(12, 10, QStringLiteral("a long message"), 20).size(), 20);
}

}  // namespace
