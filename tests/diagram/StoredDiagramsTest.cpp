/*
 * Checks how stored diagrams are listed, chosen by case and sheet, and read back from the demo
 * workspace. Each test opens its own database handle on the workspace that DemoDiagrams prepares.
 * The tests share one assumption, the order of the list: positions 0 and 1 are Corvane's Main and
 * Compression, 2 and 3 are Brantel's, and 4 to 7 are the DWSIM flowsheets. A change in the order
 * or number of the demo imports therefore shifts the expected values in several tests at once.
 */
#include "DemoWorkspace.h"
#include "StoredDiagrams.h"
#include "external/Failure.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <gtest/gtest.h>

namespace {

class StoredDiagramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If preparing the workspace failed, SetUp ends here with db still null, and gtest does
        // not run the test body that would use it.
        ASSERT_TRUE(DemoDiagrams::Get().Problem().isEmpty())
            << DemoDiagrams::Get().Problem().toStdString();
        db = DemoDiagrams::Get().Open();
    }
    // The OIDs of the four demo diagrams, in the order the imports wrote them.
    std::vector<qint32> Oids() {
        std::vector<qint32> oids;
        for (const auto& d : quillon::ListStoredDiagrams(*db)) oids.push_back(d.OID);
        return oids;
    }
    std::unique_ptr<quillon::WorkspaceDatabase> db;
};

TEST_F(StoredDiagramsTest, EachDiagramKnowsItsSheetAndCases) {
    const auto diagrams = quillon::ListStoredDiagrams(*db);
    // Fatal because the loop indexes fixed tables: the first four diagrams use sheets and cases,
    // the other four use kDwsimFlowsheets from index 0.
    ASSERT_EQ(diagrams.size(), 8u);
    // The later imports into Design changed its run description: the sheet
    // of the older diagrams comes from their names alone.
    const char* const sheets[] = {"Main", "Compression", "Main", "Compression"};
    const char* const cases[] = {"CorvaneRun", "CorvaneRun", "BrantelRun", "BrantelRun"};
    // For example, i = 3 expects Compression of BrantelRun, while i = 5 expects Main and the case
    // kDwsimFlowsheets[1].
    for (size_t i = 0; i < diagrams.size(); ++i) {
        SCOPED_TRACE(diagrams[i].Name.toStdString());
        EXPECT_EQ(diagrams[i].Sheet, i < 4 ? sheets[i] : "Main");
        EXPECT_EQ(diagrams[i].SimulationCases,
                  QStringList{QString::fromLatin1(i < 4 ? cases[i] : kDwsimFlowsheets[i - 4])});
        EXPECT_EQ(diagrams[i].ProcessCase, "Design");
    }
}

struct Choice {
    const char* caseName;
    const char* sheet;
    int diagram;  // position among the stored diagrams
};

// An empty case or sheet means no wish. With neither given the choice falls on position 7, the
// last Main in the list. With only Compression given, positions 1 and 3 qualify and the later one,
// 3, wins.
TEST_F(StoredDiagramsTest, ChoosesByCaseAndSheetAndPrefersTheNewestMainSheet) {
    const Choice choices[] = {
        {"", "", 7},                       // the newest Main
        {"CorvaneRun", "", 0},             // a case's Main
        {"corvanerun", "COMPRESSION", 1},  // names ignore letter case
        {"BrantelRun", "Compression", 3},
        {"", "Compression", 3},  // the newest of the sheet
        {"Design", "", 7},       // a process case
    };
    const auto oids = Oids();
    // Guards the lookup by position below, which does no range check of its own.
    ASSERT_EQ(oids.size(), 8u);
    for (const Choice& c : choices) {
        SCOPED_TRACE(std::string(c.caseName) + "/" + c.sheet);
        EXPECT_EQ(quillon::ChooseStoredDiagram(*db, QString::fromLatin1(c.caseName),
                                               QString::fromLatin1(c.sheet))
                      .OID,
                  oids[size_t(c.diagram)]);
    }
}

TEST_F(StoredDiagramsTest, SaysWhatThereIsWhenNothingMatches) {
    // Choice is reused for its case and sheet; its position is not read here, hence the zeros.
    const std::pair<Choice, const char*> failures[] = {
        {{"Nope", "", 0}, "No simulation case or process case is named Nope"},
        {{"", "Area-09", 0}, "has no diagram of sheet Area-09; its sheets: Main, Compression"},
        {{"Rating", "", 0}, "Process case Rating has no diagrams"},
    };
    for (const auto& [c, message] : failures) {
        try {
            quillon::ChooseStoredDiagram(*db, QString::fromLatin1(c.caseName),
                                         QString::fromLatin1(c.sheet));
            // Reached only when the call returns normally. An exception of another type passes the
            // handler and fails the test through gtest.
            ADD_FAILURE() << "no failure for " << c.caseName << "/" << c.sheet;
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.Description().contains(QString::fromLatin1(message)))
                << failure.Description().toStdString();
        }
    }
}

TEST_F(StoredDiagramsTest, EachDiagramKnowsItsSimulatorAndDwsimsHaveYGrowingDownwards) {
    const auto diagrams = quillon::ListStoredDiagrams(*db);
    ASSERT_EQ(diagrams.size(), 8u);
    for (size_t i = 0; i < diagrams.size(); ++i) {
        const FlowsheetDiagram diagram = quillon::ReadStoredDiagram(*db, diagrams[i]);
        // The nested choice follows the list order: 0 and 1 Corvane, 2 and 3 Brantel, the rest
        // DWSIM, which are also the ones with YDown set.
        EXPECT_EQ(diagram.Application, i < 2 ? "Corvane" : i < 4 ? "Brantel" : "DWSIM");
        EXPECT_EQ(diagram.YDown, i >= 4) << diagram.Name.toStdString();
    }
}

TEST_F(StoredDiagramsTest, AStoredLineKeepsThePointTheReaderLeftOut) {
    // STEAMC's second point is left out in both demo files.
    for (const auto& stored : quillon::ListStoredDiagrams(*db)) {
        if (stored.Sheet != "Main" || !stored.Name.startsWith("Demo")) continue;
        const FlowsheetDiagram diagram = quillon::ReadStoredDiagram(*db, stored);
        const auto steamc = std::find_if(diagram.Connectors.begin(), diagram.Connectors.end(),
                                         [](const auto& c) { return c.Name == "STEAMC"; });
        // Stops before the iterator is dereferenced when the diagram has no connector of that
        // name.
        ASSERT_NE(steamc, diagram.Connectors.end());
        // With three points or more, Points[1] lies between two others, so the empty point and the
        // last point checked below are different ones.
        ASSERT_GE(steamc->Points.size(), 3u);
        // The left-out point keeps its place as an empty optional instead of being dropped, so the
        // points after it keep their positions.
        EXPECT_FALSE(steamc->Points[1].has_value());
        EXPECT_TRUE(steamc->Points.back().has_value());
        EXPECT_GT(steamc->FromOID, 0);  // it leaves E-101
    }
}

}  // namespace
