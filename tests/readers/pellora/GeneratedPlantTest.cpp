/*
 * Checks the seeded plant generator: equal seeds must give equal Pellora text, and plants of
 * several sizes must pass the simulation check with the requested counts. The last test takes one
 * plant through the whole path, from generator to writer to a file on disk and back through the
 * reader. It then compares what the reader answers with the plant still held in memory.
 */
#include "PelloraReader.h"
#include "PelloraTestSupport.h"
#include "PelloraWriter.h"
#include "PlantGenerator.h"
#include "SimulationCheck.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(GeneratedPlant, SameSeedSamePlantOtherSeedOther) {
    PlantSize size;
    size.streams = 300;
    size.blocks = 90;
    size.sheets = 3;
    EXPECT_EQ(PelloraText(GeneratePlant(size, 11)), PelloraText(GeneratePlant(size, 11)));
    EXPECT_NE(PelloraText(GeneratePlant(size, 11)), PelloraText(GeneratePlant(size, 12)));
}

TEST(GeneratedPlant, PassesTheChecksAtEverySize) {
    struct Case {
        int streams, blocks, components, sheets;
    };
    // The rows include the edges: an empty plant, a stream with no block to connect to, and 500
    // streams over 10 blocks, which is 50 streams for each block.
    const Case cases[] = {{0, 0, 0, 1},   {1, 0, 1, 1},       {5, 1, 2, 1},
                          {40, 30, 8, 4}, {2000, 600, 12, 5}, {500, 10, 30, 2}};
    for (const Case& c : cases) {
        PlantSize size;
        size.streams = c.streams;
        size.blocks = c.blocks;
        size.components = c.components;
        size.sheets = c.sheets;
        const simdata::Simulation plant = GeneratePlant(size, 3);
        // An empty text means that the check raised no failure, so a mismatch prints the failure
        // itself.
        EXPECT_EQ(FailureOf([&] { simreaders::CheckSimulation(plant, "generated"); }), QString())
            << c.streams << " streams, " << c.blocks << " blocks";
        EXPECT_EQ(plant.streams.size(), size_t(c.streams));
        EXPECT_EQ(plant.blocks.size(), size_t(c.blocks));
        EXPECT_EQ(plant.components.size(), size_t(c.components));
        EXPECT_EQ(plant.sheets.size(), c.sheets);
        EXPECT_EQ(plant.symbols.size(), plant.blocks.size());
        EXPECT_EQ(plant.lines.size(), plant.streams.size());
    }
}

TEST(GeneratedPlant, ReadsBackThroughPellora) {
    PlantSize size;
    size.streams = 400;
    size.blocks = 120;
    const simdata::Simulation plant = GeneratePlant(size, 5);
    TempDir dir;
    WritePellora(plant, dir.File("gen.pel"));
    PelloraReader reader(nullptr);
    // The reader gets no settings here, so values are expected back exactly as the plant holds
    // them.
    ASSERT_TRUE(reader.OpenResults(dir.File("gen.pel"), QString()));
    ASSERT_EQ(reader.StreamIds().Count(), 400);
    ASSERT_EQ(reader.BlockIds().Count(), 120);
    size_t ports = 0;
    for (const auto& block : plant.blocks) {
        const auto results = reader.GetBlock(block.id, block.subId, block.type);
        EXPECT_EQ(results.Results.size(), block.results.size());
        EXPECT_EQ(results.ErrorKeys, block.errors);
        // A block without connectivity adds nothing, so a block whose ports were lost makes the
        // sum fall short of the expected total.
        if (const auto connectivity = reader.GetBlockConnectivity(block.id, block.subId, "Main"))
            ports += connectivity->Ports.size();
    }
    size_t expected = 0;
    for (const auto& block : plant.blocks) expected += block.ports.size();
    EXPECT_EQ(ports, expected);  // Pellora puts every block on Main
    const auto last = reader.GetStream(plant.streams.back().id).Results;
    ASSERT_EQ(last.size(), plant.streams.back().results.size());
    for (size_t i = 0; i < last.size(); ++i)
        EXPECT_EQ(last[i].Value, plant.streams.back().results[i].Value);
}
