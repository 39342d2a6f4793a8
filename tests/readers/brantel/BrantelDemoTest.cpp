#include "BrantelTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace brantel_test;

namespace {

class BrantelDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.UseInstalledData();
        ASSERT_TRUE(reader.OpenResults(DemoFile(), QString::fromLatin1(kKeyPath)));
    }

    static const SimResult* Find(const SimObjectResults& object, const QString& name,
                                 const QString& component = QString()) {
        for (const SimResult& result : object.Results)
            if (result.Name == name && result.ComponentID == component) return &result;
        return nullptr;
    }

    Settings settings;
    BrantelReader reader{settings.Opener()};
};

}  // namespace

TEST_F(BrantelDemoTest, AnswersTheRunAndTheLists) {
    EXPECT_EQ(reader.RunName(), "DEMO-01");
    EXPECT_EQ(reader.RunDate(), "2026-11-30 14:05");
    EXPECT_EQ(reader.RunDescription(), "Demo gas-oil separation plant");
    EXPECT_EQ(reader.DiagramValue(), 1.0);
    EXPECT_EQ(reader.SheetNames(), QStringList({"Main", "Compression"}));

    const auto components = reader.ComponentIds();
    ASSERT_EQ(components.Count(), 8);
    EXPECT_EQ(components.Item(1), "WATER");
    EXPECT_EQ(components.Item(8), "CO2");

    const auto streams = reader.StreamIds();
    ASSERT_EQ(streams.Count(), 19);
    EXPECT_EQ(streams.Item(1).id, "S01");
    EXPECT_EQ(streams.Item(1).DisplayName, "FEED");
    EXPECT_EQ(streams.Item(19).DisplayName, "COND2");

    const auto blocks = reader.BlockIds();
    ASSERT_EQ(blocks.Count(), 9);
    EXPECT_EQ(blocks.Item(1).id, "V-100");
    EXPECT_EQ(blocks.Item(1).SubID, "1");
    // Brantel's model Separator3, answered as the Config file's block type.
    EXPECT_EQ(blocks.Item(1).BlockType, "DRUM3");
    EXPECT_EQ(blocks.Item(3).BlockType, "TRAYCOL");
}

TEST_F(BrantelDemoTest, ResultsComeInWorkspaceNamesAndUnits) {
    const SimObjectResults feed = reader.GetStream("S01");
    const SimResult* temp = Find(feed, "TEMP");
    ASSERT_TRUE(temp);
    EXPECT_EQ(temp->Value, "318.15");  // 45 C
    EXPECT_EQ(temp->Unit, "K");
    const SimResult* pres = Find(feed, "PRES");
    ASSERT_TRUE(pres);
    EXPECT_EQ(pres->Value, "3000");  // 30 bar
    const SimResult* propane = Find(feed, "COMPFLOW", "PROPANE");
    ASSERT_TRUE(propane);
    EXPECT_EQ(propane->Value, "45");
    EXPECT_EQ(propane->Unit, "kmol/h");
    EXPECT_TRUE(Find(feed, "LIQDENS"));
    EXPECT_FALSE(Find(reader.GetStream("S02"), "LIQDENS"));  // GAS1 is all vapour

    const SimObjectResults water = reader.GetComponent("WATER");
    ASSERT_TRUE(Find(water, "MW"));
    EXPECT_DOUBLE_EQ(Find(water, "TC")->Value.toDouble(), 647.1);  // 373.95 C

    const SimObjectResults heater = reader.GetBlock("E-101", "1", "HXSHELL");
    ASSERT_TRUE(Find(heater, "DUTY"));
    EXPECT_EQ(Find(heater, "DUTY")->Value, "2350");  // 2.35 MW
    EXPECT_TRUE(heater.ErrorKeys.isEmpty());
}

TEST_F(BrantelDemoTest, TheColumnReportsItsErrors) {
    const SimObjectResults column = reader.GetBlock("T-100", "1", "TRAYCOL");
    EXPECT_EQ(column.ErrorKeys, QStringList({"Column did not converge in 50 iterations",
                                             "Condenser duty outside the expected range"}));
    EXPECT_EQ(Find(column, "NSTAGES")->Value, "20");
    EXPECT_EQ(Find(column, "RR")->Value, "1.8");
}

TEST_F(BrantelDemoTest, ConnectivityIsAnsweredOnTheBlocksSheet) {
    const auto drum = reader.GetBlockConnectivity("V-100", "1", "Main");
    ASSERT_TRUE(drum);
    ASSERT_EQ(drum->Ports.size(), 4u);
    EXPECT_EQ(drum->Ports[0].StreamName, "FEED");  // answered by DisplayName, not id
    EXPECT_TRUE(drum->Ports[0].IsInlet);
    EXPECT_EQ(drum->Ports[0].PortName, "IN");
    EXPECT_EQ(drum->Ports[1].StreamName, "GAS1");
    EXPECT_FALSE(drum->Ports[1].IsInlet);
    EXPECT_EQ(drum->Ports[1].PortName, "VAP");
    EXPECT_FALSE(reader.GetBlockConnectivity("V-100", "1", "Compression"));

    const auto compressor = reader.GetBlockConnectivity("K-100", "1", "Compression");
    ASSERT_TRUE(compressor);
    EXPECT_EQ(compressor->Ports[0].StreamName, "GAS1");
    EXPECT_TRUE(compressor->Ports[0].IsInlet);
    EXPECT_FALSE(reader.GetBlockConnectivity("K-100", "1", "Main"));
}

TEST_F(BrantelDemoTest, GraphicsAreAnsweredPerSheet) {
    EXPECT_EQ(reader.OpenGraphics(DemoFile()), ResultsReader::kGraphicsReady);

    const auto drum = reader.GetBlockGraphic("V-100", "1", "Main");
    ASSERT_TRUE(drum);
    EXPECT_EQ(drum->Name, "V-100");
    EXPECT_EQ(drum->Symbol, "SEP3");
    EXPECT_FLOAT_EQ(drum->X, 0.12f);
    EXPECT_FLOAT_EQ(drum->Y, 0.30f);
    EXPECT_FLOAT_EQ(drum->Scale, 1.f);
    EXPECT_FALSE(reader.GetBlockGraphic("V-100", "1", "Compression"));

    // GAS1 leaves the top sheet and is drawn again entering the compressor.
    const auto gasOnMain = reader.GetStreamGraphic("S02", "Main");
    const auto gasOnCompression = reader.GetStreamGraphic("S02", "Compression");
    ASSERT_TRUE(gasOnMain && gasOnCompression);
    EXPECT_EQ(gasOnMain->Name, "GAS1");
    EXPECT_EQ(gasOnMain->PointCount(), 3);
    EXPECT_EQ(gasOnCompression->PointCount(), 2);
    EXPECT_FALSE(reader.GetStreamGraphic("S13", "Main"));

    // STEAMC's middle point is not given by the file.
    const auto condensate = reader.GetStreamGraphic("S09", "Main");
    ASSERT_TRUE(condensate);
    ASSERT_EQ(condensate->PointCount(), 3);
    EXPECT_TRUE(condensate->Points[0].has_value());
    EXPECT_FALSE(condensate->Points[1].has_value());
    EXPECT_FLOAT_EQ(condensate->Points[2]->Y, 0.22f);
}

// Walks the sheets the way the import does: per sheet, every block entry,
// then every stream entry, asking for connectivity and graphics.
TEST_F(BrantelDemoTest, EverySheetAsTheImportWalksIt) {
    struct Tally {
        int connectivity = 0, symbols = 0, lines = 0, ports = 0;
    };
    std::map<QString, Tally> sheets;
    const auto blocks = reader.BlockIds();
    const auto streams = reader.StreamIds();
    for (const QString& sheet : reader.SheetNames()) {
        Tally& tally = sheets[sheet];
        for (int i = 1; i <= blocks.Count(); ++i) {
            const BlockIdEntry& entry = blocks.Item(i);
            if (const auto c = reader.GetBlockConnectivity(entry.id, entry.SubID, sheet)) {
                ++tally.connectivity;
                tally.ports += int(c->Ports.size());
            }
            if (reader.GetBlockGraphic(entry.id, entry.SubID, sheet)) ++tally.symbols;
        }
        for (int i = 1; i <= streams.Count(); ++i)
            if (reader.GetStreamGraphic(streams.Item(i).id, sheet)) ++tally.lines;
    }
    EXPECT_EQ(sheets["Main"].connectivity, 5);
    EXPECT_EQ(sheets["Main"].symbols, 5);
    EXPECT_EQ(sheets["Main"].lines, 13);
    EXPECT_EQ(sheets["Main"].ports, 17);
    EXPECT_EQ(sheets["Compression"].connectivity, 4);
    EXPECT_EQ(sheets["Compression"].symbols, 4);
    EXPECT_EQ(sheets["Compression"].lines, 8);
    EXPECT_EQ(sheets["Compression"].ports, 11);
}

TEST_F(BrantelDemoTest, StreamLinksNameTheStreams) {
    const auto links = reader.StreamLinks();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ((*links)[0].FirstStream, "GAS4");
    EXPECT_EQ((*links)[0].SecondStream, "OVHD");
    EXPECT_EQ((*links)[0].Kind, "Merge");
    EXPECT_EQ((*links)[1].FirstStream, "COND2");
    EXPECT_EQ((*links)[1].SecondStream, "OIL2");
    EXPECT_EQ((*links)[1].Kind, "Tie");
}

TEST(BrantelDemoWithoutSettings, AnswersBrantelsOwnNamesAndModels) {
    BrantelReader reader{SettingsOpener()};
    ASSERT_TRUE(reader.OpenResults(DemoFile(), QString()));
    EXPECT_EQ(reader.BlockIds().Item(1).BlockType, "Separator3");
    const SimObjectResults feed = reader.GetStream("S01");
    ASSERT_FALSE(feed.Results.empty());
    EXPECT_EQ(feed.Results[0].Name, "TEMPERATURE");
    EXPECT_EQ(feed.Results[0].Value, "45");
    EXPECT_EQ(feed.Results[0].Unit, "C");
}
