/*
 * Checks the echo trace writers by the exact bytes they leave in a file. Trace opens a real echo
 * file in a temporary folder, runs a writer callback on it, closes it and reads it back; the
 * table-driven records, the whole-object trace and the disabled case all go through it. The
 * remaining tests need no echo file on disk: they look at the class view lookup, the number
 * formatting and the throw on writing with no file open. Expected texts spell out CRLF and
 * indentation, so a change of spacing in a writer fails here.
 */
#include "import/EchoTrace.h"

#include "app/EchoFile.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "support/MemorySettings.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// A test name from a case label: letters and digits, the rest as '_'.
std::string CaseName(const char* label) {
    // Googletest accepts only letters, digits and underscores in parameterized test names and
    // refuses duplicates, so two labels must not differ in punctuation alone. For example, "stream
    // graphic: three points" becomes "stream_graphic__three_points".
    std::string name;
    for (const char* c = label; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Runs writers against a real echo file and answers what they wrote.
class EchoTraceTest : public ::testing::Test {
protected:
    QByteArray Trace(const std::function<void(EchoFile&)>& write, bool enabled = true) {
        const QString path = dir.File(QStringLiteral("echo.txt"));
        auto store = std::make_shared<MemorySettings>();
        MemorySettingsKey key(store, QStringLiteral("Simulators"));
        EchoFile echo;
        // Opening is done with echo switched on, and the state asked for is set only afterwards. A
        // disabled run therefore still has an open, existing file, and an empty result shows that
        // the writers held back, not that the file was missing.
        echo.SetEnabled(true);
        StrictReporter reporter;
        // The callback stands in for the file choice and answers the fixed path. EXPECT is used
        // because the ASSERT macros return without a value and so cannot be used in a function
        // that returns bytes.
        EXPECT_TRUE(echo.OpenEchoFile(
            key, [&](const QString&) { return std::optional<QString>(path); }, reporter));
        echo.SetEnabled(enabled);
        write(echo);
        // Close before reading back, so that output still held in a buffer cannot be missing from
        // the result.
        echo.CloseEchoFile();
        QFile f(path);
        // Opened without the Text flag, so the CRLF pairs arrive unchanged and can be compared.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    ScopedScriptedModal modal;
    // Googletest builds a new fixture object for each test, so the fixed name "echo.txt" does not
    // clash between tests.
    TempDir dir;
};

// One table row: the label names the test and its failure message, write makes the call under
// test, and expected holds everything the file must contain afterwards, not just a part of it.
struct RecordCase {
    const char* label;
    std::function<void(EchoFile&)> write;
    QByteArray expected;
};

// Googletest finds this overload through the argument's namespace, so it has to stay beside
// RecordCase. Without it a failing case would be shown as a dump of raw object bytes.
void PrintTo(const RecordCase& c, std::ostream* os) {
    *os << c.label;
}

class EchoRecords : public EchoTraceTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(EchoRecords, WritesExactBytes) {
    // Both sides become std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(Trace(GetParam().write).toStdString(), GetParam().expected.toStdString())
        << GetParam().label;
}

// A block graphic whose numbers cover the formatting cases: 0.1f must come out as "0.1" and not as
// its longer double expansion, whole numbers lose their decimals (90.0f gives "90"), and 1e-7f
// gives "1e-07" with a two-digit exponent.
BlockGraphic Drum() {
    BlockGraphic g;
    g.OID = 57;
    g.Name = QStringLiteral("V-101");
    g.Symbol = QStringLiteral("DRUM");
    g.X = 12.5f;
    g.Y = 0.1f;
    g.Scale = 1.0f;
    g.Rotate = 90.0f;
    g.LabelX = -3.25f;
    g.LabelY = 1e-7f;
    return g;
}

StreamGraphic Feed() {
    StreamGraphic g;
    g.OID = 60;
    g.Name = QStringLiteral("S-1");
    g.LabelX = 2.0f;
    // One third has no exact binary form; its shortest text that still reads back as the same
    // float is "0.33333334".
    g.LabelY = 1.0f / 3.0f;
    // The empty middle entry is kept as a LinePoint with blank X and Y, so three entries give
    // three point lines between the opening and closing lines. 123456 must appear without an
    // exponent.
    g.Points = {GraphicPoint{0.0f, 1.5f}, std::nullopt, GraphicPoint{123456.0f, -0.5f}};
    return g;
}

using namespace echo;
const QString kCase = QStringLiteral("Design");

// Indentation is part of the expected bytes: the diagnostics and the line points start at column
// zero, while the object and diagram records are indented. The results file record also begins
// with an empty line.
INSTANTIATE_TEST_SUITE_P(
    Records, EchoRecords,
    ::testing::Values(
        RecordCase{"batch start", [](EchoFile& f) { BatchStart(f); }, "<BatchData>\r\n"},
        RecordCase{"results file",
                   [](EchoFile& f) { ResultsFile(f, QStringLiteral("/runs/case7.sum")); },
                   "\r\n  <!-- Results file /runs/case7.sum -->\r\n"},
        RecordCase{"new object comment",
                   [](EchoFile& f) { ObjectComment(f, -1, QStringLiteral("DRUM2")); },
                   "  <!-- Creating new object of type DRUM2 -->\r\n"},
        RecordCase{"zero OID is new too",
                   [](EchoFile& f) { ObjectComment(f, 0, QStringLiteral("STREAM")); },
                   "  <!-- Creating new object of type STREAM -->\r\n"},
        RecordCase{"existing object comment",
                   [](EchoFile& f) { ObjectComment(f, 57, QStringLiteral("DRUM2")); },
                   "  <!-- Results for object 57 -->\r\n"},
        RecordCase{"block start",
                   [](EchoFile& f) {
                       // The usage picks the element name: "Block" gives Object. The lower-case
                       // "drum2" still finds the view CorvaneFlash, yet ApplicationClass repeats
                       // the code as it was passed in.
                       ObjectStart(f, QStringLiteral("Block"), QStringLiteral("V-101"),
                                   QStringLiteral("Corvane"), QStringLiteral("drum2"), kCase);
                   },
                   "  <Object Name=\"V-101\" ClassView=\"CorvaneFlash\" Application=\"Corvane\" "
                   "Usage=\"Block\" ApplicationClass=\"drum2\" CaseName=\"Design\">\r\n"},
        RecordCase{"run data start",
                   [](EchoFile& f) {
                       // The usage "RunData" gives the element Component, unlike a block's Object.
                       ObjectStart(f, QStringLiteral("RunData"), QStringLiteral("Global"),
                                   QStringLiteral("Corvane"), QStringLiteral("Global"), kCase);
                   },
                   "  <Component Name=\"Global\" ClassView=\"CorvaneGlobalData\" "
                   "Application=\"Corvane\" Usage=\"RunData\" ApplicationClass=\"Global\" "
                   "CaseName=\"Design\">\r\n"},
        RecordCase{"stream start, texts unescaped",
                   [](EchoFile& f) {
                       // Quotes, angle brackets and the ampersand are expected exactly as passed
                       // in. ClassView is present but empty, because only Corvane codes have a
                       // view.
                       ObjectStart(f, QStringLiteral("Stream"), QStringLiteral("S-1 \"<a&b>\""),
                                   QStringLiteral("Brantel"), QStringLiteral("STREAM"), kCase);
                   },
                   "  <Stream Name=\"S-1 \"<a&b>\"\" ClassView=\"\" Application=\"Brantel\" "
                   "Usage=\"Stream\" ApplicationClass=\"STREAM\" CaseName=\"Design\">\r\n"},
        RecordCase{"count diagnostics", [](EchoFile& f) { CountDiagnostics(f, 6); },
                   "<!-- objResults.Count = 6 -->\r\n<!-- iCount = 3 -->\r\n"
                   "<!-- Done with arrResults redim -->\r\n"},
        RecordCase{"pair diagnostics",
                   [](EchoFile& f) {
                       // The index is printed as given, and the name and value follow on a line of
                       // their own.
                       PairDiagnostics(f, 4, QStringLiteral("TEMP"), QStringLiteral("351.2"));
                   },
                   "<!-- objResults Loop i = 4 -->\r\n<!-- objResults: TEMP = 351.2 -->\r\n"},
        RecordCase{"attribute",
                   [](EchoFile& f) {
                       Attribute(f, QStringLiteral("NOTE"), QStringLiteral("say \"hi\" <now>"));
                   },
                   "    <Attribute Name=\"NOTE\" Value=\"say \"hi\" <now>\"/>\r\n"},
        RecordCase{"object end", [](EchoFile& f) { ObjectEnd(f, QStringLiteral("Block")); },
                   "  </Object>\r\n"},
        RecordCase{"preparation error",
                   [](EchoFile& f) {
                       PreparationError(f, -2147221504, QStringLiteral("WriteBlocks"),
                                        QStringLiteral("No class for DRUM9"));
                   },
                   "<!-- Error(-2147221504) from :WriteBlocks: No class for DRUM9 -->\r\n"},
        RecordCase{"connectivity comment", [](EchoFile& f) { ConnectivityComment(f, 60, 57, 0); },
                   "  <!-- Setting connectivity for stream OID=\"60\". Connected From OID=\"57\" "
                   "To OID=\"0\" -->\r\n"},
        RecordCase{"connectivity",
                   [](EchoFile& f) {
                       // The missing target name and port still produce their attributes, as
                       // ToName="" and ToPort="".
                       Connectivity(f, QStringLiteral("S-1"), QStringLiteral("V-101"), QString(),
                                    QStringLiteral("VAP"), QString());
                   },
                   "  <Connectivity Name=\"S-1\" FromName=\"V-101\" ToName=\"\" FromPort=\"VAP\" "
                   "ToPort=\"\"/>\r\n"},
        RecordCase{"diagram comment", [](EchoFile& f) { DiagramComment(f, 88); },
                   "  <!-- Updating diagram OID 88 -->\r\n"},
        RecordCase{"diagram start",
                   [](EchoFile& f) { DiagramStart(f, QStringLiteral("Main"), kCase, 2); },
                   "  <Diagram Name=\"Main\" CaseName=\"Design\" SheetSize=\"2\">\r\n"},
        RecordCase{"symbol comment", [](EchoFile& f) { SymbolComment(f, 57); },
                   "    <!-- Creating symbol graphic for object OID 57 -->\r\n"},
        RecordCase{"object graphic", [](EchoFile& f) { ObjectGraphic(f, Drum()); },
                   "    <ObjectGraphic Name=\"V-101\" X=\"12.5\" Y=\"0.1\" Scale=\"1\" "
                   "Rotate=\"90\" Symbol=\"DRUM\" LabelX=\"-3.25\" LabelY=\"1e-07\"/>\r\n"},
        RecordCase{"connector comment", [](EchoFile& f) { ConnectorComment(f, 60); },
                   "    <!-- Creating connector graphic for stream OID 60 -->\r\n"},
        RecordCase{"stream graphic: three points, five lines",
                   [](EchoFile& f) { StreamGraphicRecord(f, Feed()); },
                   "    <StreamGraphic Name=\"S-1\" LabelX=\"2\" LabelY=\"0.33333334\">\r\n"
                   "<LinePoint X=\"0\" Y=\"1.5\"/>\r\n"
                   "<LinePoint X=\"\" Y=\"\"/>\r\n"
                   "<LinePoint X=\"123456\" Y=\"-0.5\"/>\r\n"
                   "</StreamGraphic>\r\n"},
        RecordCase{"diagram end", [](EchoFile& f) { DiagramEnd(f); }, "  </Diagram>\r\n"},
        RecordCase{"batch end", [](EchoFile& f) { BatchEnd(f); }, "</BatchData>\r\n"}),
    [](const auto& param_info) { return CaseName(param_info.param.label); });

TEST_F(EchoTraceTest, ObjectWriteTracesPairsFromTheLastToTheFirst) {
    const QByteArray trace = Trace([](EchoFile& f) {
        // The six strings are three name and value pairs laid end to end, hence a count of 6 and
        // an iCount of 3. The loop index counts from one and points at the value: i = 6 takes C
        // and 3, then 4 takes B and 2, then 2 takes A and 1. The OID of -1 selects the "Creating
        // new object" comment.
        ObjectWrite(f, -1, QStringLiteral("Block"), QStringLiteral("P-101"),
                    QStringLiteral("Corvane"), QStringLiteral("CENTPUMP"), kCase,
                    {QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("B"),
                     QStringLiteral("2"), QStringLiteral("C"), QStringLiteral("3")});
    });
    EXPECT_EQ(trace.toStdString(),
              "  <!-- Creating new object of type CENTPUMP -->\r\n"
              "  <Object Name=\"P-101\" ClassView=\"CorvanePump\" Application=\"Corvane\" "
              "Usage=\"Block\" ApplicationClass=\"CENTPUMP\" CaseName=\"Design\">\r\n"
              "<!-- objResults.Count = 6 -->\r\n"
              "<!-- iCount = 3 -->\r\n"
              "<!-- Done with arrResults redim -->\r\n"
              "<!-- objResults Loop i = 6 -->\r\n"
              "<!-- objResults: C = 3 -->\r\n"
              "    <Attribute Name=\"C\" Value=\"3\"/>\r\n"
              "<!-- objResults Loop i = 4 -->\r\n"
              "<!-- objResults: B = 2 -->\r\n"
              "    <Attribute Name=\"B\" Value=\"2\"/>\r\n"
              "<!-- objResults Loop i = 2 -->\r\n"
              "<!-- objResults: A = 1 -->\r\n"
              "    <Attribute Name=\"A\" Value=\"1\"/>\r\n"
              "  </Object>\r\n");
}

TEST_F(EchoTraceTest, DisabledEchoWritesNothing) {
    const QByteArray trace = Trace(
        [](EchoFile& f) {
            BatchStart(f);
            ResultsFile(f, QStringLiteral("/runs/case7.sum"));
            // This call goes through the start, diagnostics, attribute and end records at once, so
            // none of them may write while echo is off.
            ObjectWrite(f, 1, QStringLiteral("RunData"), QStringLiteral("Global"),
                        QStringLiteral("Corvane"), QStringLiteral("Global"), kCase,
                        {QStringLiteral("TransferComplete"), QStringLiteral("1")});
            DiagramComment(f, 3);
            StreamGraphicRecord(f, Feed());
            ObjectGraphic(f, Drum());
            Connectivity(f, {}, {}, {}, {}, {});
            PreparationError(f, 1, {}, {});
            BatchEnd(f);
        },
        false);
    EXPECT_TRUE(trace.isEmpty());
}

// Disabled writers do not even touch the file, so no failure is possible.
TEST(EchoTraceNoFile, DisabledWritersNeedNoOpenFile) {
    EchoFile echo;
    EXPECT_NO_THROW(BatchStart(echo));
    echo.SetEnabled(true);
    // The same call throws once echo is on with no file open, which shows that the first call
    // passed because of the disabled state and not because a missing file is tolerated.
    EXPECT_THROW(BatchStart(echo), Failure);
}

TEST(EchoClassView, CorvaneModelCodesAndOthers) {
    const QString corvane = QStringLiteral("CORVANE");
    struct Row {
        const char* view;
        QStringList codes;
    };
    // Each row lists codes that share a view. The last row pins whole-code matching: "DRUM" and
    // "TRAYCOL2" resemble known codes but get an empty view, as does an empty code.
    const std::vector<Row> rows{
        {"CorvaneGlobalData", {"GLOBAL", "Global"}},
        {"CorvaneDistillation",
         {"TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL", "NONEQCOL",
          "llecol"}},
        {"CorvaneStream", {"STREAM"}},
        {"CorvaneHeater", {"HXSIMPLE", "HXSHELL", "HXMULTI"}},
        {"CorvaneCompressor", {"CMPSINGLE", "CMPMULTI"}},
        {"CorvaneFlash", {"DRUM2", "DRUM3"}},
        {"CorvanePump", {"CENTPUMP"}},
        {"CorvaneCentrifuge", {"CENTRIF"}},
        {"", {"MIXER", "DRUM", "", "TRAYCOL2"}},
    };
    int models = 0;
    for (const auto& row : rows) {
        for (const QString& code : row.codes) {
            EXPECT_EQ(ClassView(QStringLiteral("Corvane"), code), QLatin1String(row.view))
                << code.toStdString();
            // The simulator name is matched without regard to case, while the two other simulators
            // below get no view even for codes that Corvane knows.
            EXPECT_EQ(ClassView(corvane.toLower(), code), QLatin1String(row.view));
            EXPECT_EQ(ClassView(QStringLiteral("Brantel"), code), QString());
            EXPECT_EQ(ClassView(QStringLiteral("Pellora"), code), QString());
        }
        // Wrapping the pointer in QByteArray compares the text and not the addresses. The global,
        // stream and empty-view rows are left out, so the sum is 8 + 3 + 2 + 2 + 1 + 1 = 17.
        if (QByteArray(row.view) != "CorvaneGlobalData" &&
            QByteArray(row.view) != "CorvaneStream" && *row.view)
            models += static_cast<int>(row.codes.size());
    }
    EXPECT_EQ(models, 17);
}

// Single must give the shortest text that identifies the float. 16777216 stays in plain digits,
// while 1e20 switches to an exponent.
TEST(EchoSingle, ShortestSinglePrecisionText) {
    EXPECT_EQ(Single(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(Single(1.0f), QStringLiteral("1"));
    EXPECT_EQ(Single(-2.75f), QStringLiteral("-2.75"));
    EXPECT_EQ(Single(16777216.0f), QStringLiteral("16777216"));
    EXPECT_EQ(Single(1e20f), QStringLiteral("1e+20"));
}

}  // namespace

// The trace's class views and the Corvane reader's model list must not drift apart.
TEST(EchoClassView, FollowsTheCorvaneModelList) {
    // The model list is found through this environment variable; without it the test is skipped,
    // not failed.
    const QString source = qEnvironmentVariable("SIMIMPORT_SOURCE_DIR");
    if (source.isEmpty()) GTEST_SKIP() << "run through ctest";
    QFile file(source + "/readers/corvane/data/models.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray groups = QJsonDocument::fromJson(file.readAll()).object()["groups"].toArray();
    int codes = 0;
    for (const QJsonValue& group : groups) {
        const QString view = group["classView"].toString();
        for (const QJsonValue& code : group["codes"].toArray()) {
            ++codes;
            EXPECT_EQ(echo::ClassView("Corvane", code.toString()), view)
                << code.toString().toStdString();
            EXPECT_EQ(echo::ClassView("CORVANE", code.toString().toLower()), view);
            EXPECT_EQ(echo::ClassView("Brantel", code.toString()), "");
        }
    }
    // Text that does not parse, or a missing "groups" key, yields an empty array and the loop
    // would check nothing; the count turns that into a failure. Adding a code to the list means
    // changing this number too.
    EXPECT_EQ(codes, 17);
}
