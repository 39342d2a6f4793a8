/*
 * Checks the parts of the batch import that need no workspace. Arguments are parsed into a command
 * that carries either options, a problem or a help text, and a problem is then turned into the
 * single line the user sees. Errors are counted in two separate places, in the error document as
 * elements are added and in the reporter as messages are told, and both counts are pinned here.
 * The last tests fix the layout of the progress line to its exact width.
 */
#include "BatchImport.h"
#include "BatchOptions.h"
#include "BatchProgress.h"
#include "BatchReporter.h"
#include "app/ErrorDocument.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromLatin1(s);
    return out;
}

TEST(BatchOptions, ReadsEveryOptionInBothForms) {
    // Both forms are mixed on purpose: "--name value" as two arguments and "--name=value" as one.
    // --diagram takes no value, so the --echo after it must be read as the next option and not
    // swallowed.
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
    // An initializer_list only refers to its array. The arrays here live as long as the table,
    // because they are created in the table's own initializer.
    struct Row {
        std::initializer_list<const char*> args;
        const char* says;
    };
    // Missing options are listed together in one message, as in the row without both cases. In the
    // last row the simulation case is a single space, which counts as missing.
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
    // Help is given although the required options are absent, so it has to be handled before the
    // check for them.
    EXPECT_TRUE(ParseBatchArguments(Args({"import", "--help"})).help.contains("--process-case"));
}

TEST(BatchOptions, AProblemIsOneLineThatPointsToHelp) {
    for (const auto& args : {Args({}), Args({"export"}), Args({"import", "--bogus", "x"}),
                             Args({"import", "--workspace"})}) {
        const BatchCommand c = ParseBatchArguments(args);
        ASSERT_FALSE(c.options);
        // The parser's problem text is bare; the program name in front and the pointer to --help
        // behind are added by this call.
        const QString line = BatchProblemLine(c.problem);
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("simimport-batch: "))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("See simimport-batch --help.")))
            << line.toStdString();
    }
    // The version text comes back through the same help member as the help does. The macro is a
    // string literal, joined with its neighbours at compile time.
    EXPECT_EQ(ParseBatchArguments(Args({"--version"})).help,
              QStringLiteral("simimport-batch " SIMIMPORT_VERSION "\n"));
}

TEST(BatchReport, TheDocumentCountsItsErrorElementsAsTheyAreAdded) {
    ErrorDocument doc;
    doc.Start();
    EXPECT_EQ(doc.ErrorCount(), 0);
    // Adds one to the count, for the KelvoError element nested inside; the warning beside it does
    // not count.
    doc.AddXMLErrorText(
        QStringLiteral("<WriteView OID=\"5\" Name=\"A\"><Att Name=\"T\"><KelvoError Desc=\"x\"/>"
                       "<KelvoWarning Desc=\"w\"/></Att></WriteView>"));
    doc.FormatXMLError(QString(), QStringLiteral("no room"), QStringLiteral("Diagram"),
                       QStringLiteral("Diagram"), QStringLiteral("D"),
                       QStringLiteral("Failed to create diagram"));
    // KelvoErrors merely begins like the counted element. With the nested error and the formatted
    // one the total must stay at 2; matching on the beginning of the name would give 3.
    doc.AddXMLErrorText(QStringLiteral("<Graphic><KelvoErrors/></Graphic>"));
    EXPECT_EQ(doc.ErrorCount(), 2);
    doc.Close();
    // Counting afresh in the finished text must agree with the number kept while adding.
    EXPECT_EQ(ErrorDocument::CountErrorElements(doc.Text()), 2);
    // Starting again resets the count, so one document object can serve several runs.
    doc.Start();
    EXPECT_EQ(doc.ErrorCount(), 0);
}

TEST(BatchMessages, OneTypedLineEachAndOnlyErrorsCount) {
    // Line breaks and the indentation after them shrink to single spaces: "error: \r\n
    // X\r\noccurred" becomes "error: X occurred", which keeps each message on one line of output.
    EXPECT_EQ(BatchReporter::Line(QStringLiteral("results"), QStringLiteral("Simulation Importer"),
                                  QStringLiteral("The following error: \r\n    X\r\noccurred for "
                                                 "blocks: A, B")),
              QStringLiteral("simimport-batch: results: Simulation Importer: The following error: "
                             "X occurred for blocks: A, B"));
    BatchReporter reporter;
    reporter.beforeLine = [] {};
    // The next three calls are told without being counted. That includes ResultsError, in spite of
    // its name; the count rises with PlainError and ShowFailure further down.
    reporter.ResultsError(QStringLiteral("block error"), QStringLiteral("Simulation Importer"));
    reporter.Information(QStringLiteral("Cannot find graphics reader file libKelvoGfxRead.so"),
                         QStringLiteral("Error"));
    reporter.Warning(QStringLiteral("settings problem"), QStringLiteral("Simulation Importer"));
    EXPECT_EQ(reporter.ErrorsTold(), 0);
    reporter.PlainError(QStringLiteral("prepare"),
                        QStringLiteral("Error(5) from :WriteObjectResults"));
    EXPECT_EQ(reporter.ErrorsTold(), 1);
    reporter.ShowFailure(QStringLiteral("<KelvoError Desc=\"locked\"/>"));
    EXPECT_EQ(reporter.ErrorsTold(), 2);
    // Questions get the declining answer without waiting for anyone: No here, and Cancel where the
    // buttons are OK and Cancel. Neither changes the error count.
    EXPECT_EQ(reporter.Question(QStringLiteral("Go on?"), QStringLiteral("Simulation Importer")),
              Reporter::Answer::No);
    EXPECT_EQ(reporter.Message(Reporter::Kind::Question, QStringLiteral("Save?"),
                               QStringLiteral("Simulation Importer"), Reporter::Buttons::OkCancel),
              Reporter::Answer::Cancel);
    EXPECT_EQ(reporter.ErrorsTold(), 2);
}

TEST(BatchProgressBar, FillsWithTheShareDone) {
    // The bar has 30 cells, so 5 of 10 fills 15 of them. The percentage is padded to keep its
    // column, and a short message is filled up with spaces to the width asked for, 40 here.
    EXPECT_EQ(BatchProgress::Bar(0, 10, QStringLiteral("x"), 40),
              QStringLiteral("[..............................]   0% x "));
    EXPECT_TRUE(BatchProgress::Bar(5, 10, QStringLiteral("x"), 40)
                    .startsWith(QStringLiteral("[###############...............]  50% x")));
    // More done than the total, and a width smaller than the 32 characters of the bracketed bar:
    // the result must still be exactly as wide as asked.
    EXPECT_EQ(BatchProgress::Bar(12, 10, QStringLiteral("a long message"), 20).size(), 20);
}

// A message longer than the line is shortened in its middle: its beginning
// and its end stay, and the line keeps its width.
TEST(BatchProgressBar, ALongMessageKeepsItsEnds) {
    // The text is 13 + 60 + 7 = 80 characters long. Bar and percentage take 38 of the 80 columns,
    // leaving at most 42, so it has to be cut.
    const QString text =
        QStringLiteral("Transferring ") + QString(60, QLatin1Char('X')) + QStringLiteral("-END...");
    const QString bar = BatchProgress::Bar(3, 4, text, 80);
    EXPECT_EQ(bar.size(), 80);
    EXPECT_TRUE(bar.contains(QStringLiteral(" 75% Transferring "))) << bar.toStdString();
    EXPECT_TRUE(bar.endsWith(QStringLiteral("-END..."))) << bar.toStdString();
    // The cut must fall within the run of X. The text ends in dots of its own, which is why the X
    // on both sides is part of the match.
    EXPECT_TRUE(bar.contains(QStringLiteral("X...X"))) << bar.toStdString();
}

}  // namespace
