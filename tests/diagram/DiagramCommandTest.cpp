// quillon diagram, run as the built program on the demo workspace.

#include "DemoWorkspace.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Dark pixels on the white ground (every other one): something is drawn.
int Inked(const QImage& image) {
    // Steps of two both ways look at a quarter of the pixels: 80,000 of the 320,000 in an 800 by
    // 400 image. qGray ignores alpha, so a transparent black pixel would count as ink.
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (qGray(image.pixel(x, y)) < 128) ++inked;
    return inked;
}

// The workspace is shared by the tests, while each test gets an output folder of its own. That
// folder also holds the user settings of the runs.
class DiagramCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps googletest from running the test body, so a workspace
        // that was not made shows up as its own message.
        ASSERT_TRUE(DemoDiagrams::Get().Problem().isEmpty())
            << DemoDiagrams::Get().Problem().toStdString();
    }
    ProgramRun Diagram(QStringList arguments) {
        // The second prepend lands in front of the first, so the command line reads diagram,
        // workspace path, then the test's own arguments.
        arguments.prepend(DemoDiagrams::Get().Path());
        arguments.prepend(QStringLiteral("diagram"));
        return RunProgram(QStringLiteral("quillon"), arguments, out.path());
    }
    QString File(const char* name) const { return QDir(out.path()).filePath(name); }
    QTemporaryDir out;
};

TEST_F(DiagramCommandTest, WritesAPngOfTheWidthAskedFor) {
    const ProgramRun run =
        Diagram({"--case", "CorvaneRun", "--png", File("main.png"), "--width", "800"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("sheet Main, 6 symbols, 12 connectors")) << run.out.toStdString();
    QImage image(File("main.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 800);
    EXPECT_GT(image.height(), 100);
    // Only the width was given; the height has to follow from the sheet, which is wider than it is
    // tall.
    EXPECT_LT(image.height(), 800);
    EXPECT_GT(Inked(image), 100);
}

TEST_F(DiagramCommandTest, WritesAnSvgNamingEveryBlockAndStreamOfTheSheet) {
    const ProgramRun run =
        Diagram({"--case", "BrantelRun", "--sheet", "Compression", "--svg", File("c.svg")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile file(File("c.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument svg;
    ASSERT_TRUE(svg.setContent(&file));
    EXPECT_EQ(svg.documentElement().tagName(), "svg");
    QStringList texts;
    const QDomNodeList nodes = svg.elementsByTagName(QStringLiteral("text"));
    // Trimmed because the checks below compare whole strings: white space around a label would
    // hide it, and a longer text that merely includes a name does not count.
    for (int i = 0; i < nodes.size(); ++i) texts << nodes.at(i).toElement().text().trimmed();
    for (const char* name : {"K-100", "E-102", "V-101", "P-101", "GAS2", "GAS3", "CW1", "CW2",
                             "GAS4", "COND1", "COND2"})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(texts.contains("V-100"));  // a block of the other sheet

    // An SVG reader draws it much as the PNG shows it.
    QSvgRenderer renderer(File("c.svg"));
    ASSERT_TRUE(renderer.isValid());
    // The image takes the size the SVG itself declares, so no scaling is chosen here.
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32);
    // A new QImage has undefined content, and Inked needs a white ground to tell drawing from
    // background.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // No --width was passed, so this pins the width used by default.
    EXPECT_EQ(renderer.viewBox().width(), 1600);
    EXPECT_GT(Inked(image), 100);
    // With this variable set the picture is also kept for a person to look at; the result of the
    // test does not depend on it.
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (!folder.isEmpty()) image.save(folder + "/flowsheet-svg-brantelrun-compression.png");
}

TEST_F(DiagramCommandTest, RefusesWhatItCannotDrawAndWritesNothing) {
    // Each row pairs the arguments with a fragment expected in the error output. Both too many
    // picture files and none at all must give the same message.
    const std::pair<QStringList, const char*> failures[] = {
        {{"--png", File("x.png"), "--svg", File("x.svg")}, "give one picture file"},
        {{}, "give one picture file"},
        {{"--png", File("x.png"), "--width", "12"}, "--width expects a whole number"},
        {{"--png", File("x.png"), "--width", "wide"}, "not \"wide\""},
        {{"--png", File("x.png"), "--case", "Nope"}, "No simulation case or process case"},
        {{"--png", File("x.png"), "--sheet", "Area-09"}, "no diagram of sheet Area-09"},
        {{"--png", File("x.png"), "--colour", "red"}, "unknown option --colour"},
    };
    for (const auto& [arguments, message] : failures) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ProgramRun run = Diagram(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(message))) << run.err.toStdString();
        // The rows share one output folder, so a file written by one row would make the later rows
        // fail too; the first failing trace is the one to read.
        EXPECT_FALSE(QFile::exists(File("x.png")));
        EXPECT_FALSE(QFile::exists(File("x.svg")));
    }
}

TEST_F(DiagramCommandTest, AFileThatCannotBeWrittenIsNamedAndAnOldOneStays) {
    // The test's folder starts empty, so missing/folder does not exist and the picture has nowhere
    // to go.
    ProgramRun run = Diagram({"--png", File("missing/folder/x.png")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("Cannot write")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("missing/folder/x.png")) << run.err.toStdString();

    // A picture that cannot be made leaves the one already there as it was.
    QFile old(File("old.svg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep");
    old.close();
    // The output path is writable here; it is the unknown sheet that makes the run fail, which
    // shows that the old file is not emptied before the picture is ready.
    run = Diagram({"--svg", File("old.svg"), "--sheet", "Nowhere"});
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "keep");
}

TEST_F(DiagramCommandTest, AWorkspaceThatIsNotOneIsNamed) {
    // Calls RunProgram directly, because Diagram would put the demo workspace in front of the
    // arguments.
    const ProgramRun run = RunProgram(
        QStringLiteral("quillon"),
        {QStringLiteral("diagram"), File("none.qws"), QStringLiteral("--png"), File("x.png")},
        out.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("none.qws")) << run.err.toStdString();
}

}  // namespace
