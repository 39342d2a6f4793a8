/*
 * Runs the demo plant through a reader created by the installed registry rather than constructed
 * directly, so creation, settings lookup, unit conversion and property selection are tested
 * together. The fixture fills an in-memory settings store, creates the reader from it and opens
 * the demo file, in that order. Each test then starts with its own open reader and queries it, and
 * the last two open another file on that same reader.
 */
#include "PelloraReader.h"
#include "PelloraTestSupport.h"

#include "external/ReaderRegistry.h"
#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

// The demo plant opened through the installed plugin, with the reader's
// shipped settings files named as the machine settings name them.
class PelloraDemo : public ::testing::Test {
protected:
    // A fatal assertion in here makes the test framework skip the test body, so the tests can use
    // the reader without checking it for null or for a failed opening.
    void SetUp() override {
        settings->Set(2, "Simulators\\Pellora", "SERVER", "PELLORA.RESULTS");
        settings->Set(2, "Simulators\\Pellora", "Units", "readers/pellora/units.txt");
        settings->Set(2, "Simulators\\Pellora", "Properties", "readers/pellora/properties.txt");
        settings->Set(2, "Simulators\\Pellora", "Schema", "readers/pellora/schema.json");
        // The reader reaches the settings through this callback, which is why the store is filled
        // beforehand. The callback holds its own share of the store, so the store lives as long as
        // any copy of the callback does.
        reader = ReaderRegistry::Installed().CreateReader(
            "PELLORA.RESULTS",
            [store = settings](const QString& path) { return store->Top()->OpenSubKey(path); });
        ASSERT_TRUE(reader);
        ASSERT_TRUE(
            reader->OpenResults(SourcePath("examples/plant/demo.pel"), "Simulators\\Pellora"));
    }

    // Returns a pointer into the caller's vector, valid only while that vector lives, so callers
    // that go on using the result keep the vector in a local variable. Name and component must
    // both match: COMPFLOW needs "NHEXANE" to pick its row, while the default finds only rows with
    // no component. The first match wins, and null means none.
    const SimResult* Find(const std::vector<SimResult>& results, const QString& name,
                          const QString& component = QString()) {
        for (const auto& r : results)
            if (r.Name == name && r.ComponentID == component) return &r;
        return nullptr;
    }

    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
    std::unique_ptr<ResultsReader> reader;
};

}  // namespace

TEST_F(PelloraDemo, RunAndLists) {
    EXPECT_EQ(reader->RunName(), "DEMO-01");
    EXPECT_EQ(reader->RunDescription(), "Demo gas-oil separation plant");
    EXPECT_EQ(reader->RunDate(), "2026-11-30 14:05");
    EXPECT_EQ(reader->SheetNames(), QStringList({"Main"}));
    EXPECT_NE(reader->OpenGraphics(SourcePath("examples/plant/demo.pel")),
              ResultsReader::kGraphicsReady);

    const auto components = reader->ComponentIds();
    // These lists count from 1, so Item(8) is the last of 8 components. The results and ports
    // further down are indexed from 0.
    ASSERT_EQ(components.Count(), 8);
    EXPECT_EQ(components.Item(1), "WATER");
    EXPECT_EQ(components.Item(8), "CO2");
    const auto streams = reader->StreamIds();
    ASSERT_EQ(streams.Count(), 19);
    EXPECT_EQ(streams.Item(1).id, "FEED");
    EXPECT_EQ(streams.Item(19).DisplayName, "COND2");
    const auto blocks = reader->BlockIds();
    ASSERT_EQ(blocks.Count(), 9);
    EXPECT_EQ(blocks.Item(3).id, "T-100");
    EXPECT_EQ(blocks.Item(3).BlockType, "TRAYCOL");
}

TEST_F(PelloraDemo, ResultsInWorkspaceUnitsAndSelected) {
    const auto feed = reader->GetStream("FEED").Results;
    const SimResult* temp = Find(feed, "TEMP");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Value, "318.15");
    EXPECT_EQ(temp->Unit, "K");
    const SimResult* pres = Find(feed, "PRES");
    ASSERT_TRUE(pres);
    EXPECT_EQ(pres->Value, "3200");
    EXPECT_EQ(pres->Unit, "kPa");
    const SimResult* flow = Find(feed, "COMPFLOW", "NHEXANE");
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->Unit, "kmol/h");
    EXPECT_FALSE(Find(feed, "ZFACTOR"));  // not in the properties file
    EXPECT_TRUE(Find(feed, "LIQDENS"));
    // A name that is selected for streams need not give a row for each of them: LIQDENS is
    // expected for FEED but not for GAS1. The same holds for TC with WATER and CO2 below.
    EXPECT_FALSE(Find(reader->GetStream("GAS1").Results, "LIQDENS"));

    const auto column = reader->GetBlock("T-100", "1", "TRAYCOL");
    EXPECT_EQ(column.ErrorKeys, QStringList({"Column T-100 did not converge after 50 iterations"}));
    const SimResult* duty = Find(column.Results, "DUTY");
    ASSERT_TRUE(duty);
    EXPECT_EQ(duty->Value, "6800");
    EXPECT_EQ(duty->Unit, "kW");
    EXPECT_TRUE(Find(column.Results, "NSTAGES"));

    const auto water = reader->GetComponent("WATER").Results;
    const SimResult* tc = Find(water, "TC");
    ASSERT_TRUE(tc);
    EXPECT_EQ(tc->Value, "647.1");
    EXPECT_EQ(tc->Unit, "K");
    EXPECT_FALSE(Find(reader->GetComponent("CO2").Results, "TC"));
}

TEST_F(PelloraDemo, ConnectivityLinksAndNoGraphics) {
    const auto drum = reader->GetBlockConnectivity("V-100", "1", "Main");
    ASSERT_TRUE(drum);
    // The size is asserted first because the lines below index up to Ports[3].
    ASSERT_EQ(drum->Ports.size(), 4u);
    EXPECT_EQ(drum->Ports[0].StreamName, "FEED");
    EXPECT_TRUE(drum->Ports[0].IsInlet);
    EXPECT_EQ(drum->Ports[0].PortName, "IN");
    EXPECT_FALSE(drum->Ports[3].IsInlet);
    const auto column = reader->GetBlockConnectivity("T-100", "1", "Main");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->Ports[1].StreamName, "COND2");
    EXPECT_EQ(column->Ports[1].PortName, "FEED2");
    // A missing graphic is an empty answer here, not a failure.
    EXPECT_FALSE(reader->GetBlockGraphic("V-100", "1", "Main"));
    EXPECT_FALSE(reader->GetStreamGraphic("FEED", "Main"));
    const auto links = reader->StreamLinks();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ(links->at(0).FirstStream, "GAS4");
    EXPECT_EQ(links->at(0).SecondStream, "OVHD");
    EXPECT_EQ(links->at(0).Kind, "Merge");
    EXPECT_EQ(links->at(1).Kind, "Tie");
}

TEST_F(PelloraDemo, FailureFromThePluginIsCaughtHere) {
    const QString path = FixturePath("stream-twice.pel");
    // The whole message is compared, path and place included. The index counts from 0, so
    // $.streams[1] is the second stream, where the repeated name is noticed.
    EXPECT_EQ(FailureOf([&] { reader->OpenResults(path, "Simulators\\Pellora"); }),
              path + ", $.streams[1]: stream FEED is named twice");
    // SetUp had opened the demo successfully, so this shows that a failed opening also drops the
    // file that was open before.
    EXPECT_TRUE(
        FailureOf([&] { reader->RunName(); }).contains("No simulation results file is open"));
}

// The example of docs/formats/pellora.md, as that page says it reads.
TEST_F(PelloraDemo, TheFormatPagesExample) {
    // This opens a second file on a reader that already holds the demo, so the answers below must
    // come from the new file alone.
    ASSERT_TRUE(reader->OpenResults(FixturePath("doc-example.pel"), "Simulators\\Pellora"));
    const auto feed = reader->GetStream("FEED").Results;
    ASSERT_EQ(feed.size(), 4u);
    EXPECT_EQ(feed[0].Value, "318.15");
    EXPECT_EQ(feed[1].Value, "3200");
    EXPECT_EQ(feed[1].Unit, "kPa");
    EXPECT_EQ(feed[2].Value, "0.38");
    EXPECT_EQ(feed[3].ComponentID, "WATER");
    EXPECT_EQ(feed[3].Value, "462.5");
    const auto gas = reader->GetStream("GAS1").Results;
    ASSERT_EQ(gas.size(), 1u);  // PHASE is not exported
    EXPECT_EQ(reader->GetComponent("WATER").Results.at(1).Value, "647.1");
}
