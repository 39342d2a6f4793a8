/*
 * Checks that a simulation written by WritePellora comes back unchanged through PelloraReader, and
 * that a path which cannot be written is named in the failure. Plant builds the sample afresh on
 * each call; the round trip keeps its own copy and takes most expected values from it, so a
 * changed sample needs few edits in the checks.
 */
#include "PelloraReader.h"
#include "PelloraTestSupport.h"
#include "PelloraWriter.h"
#include "readers/common/SamePlant.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The texts hold quotes, a tab, a comma, leading zeros and empty values, which a careless round
// trip would lose: "007" has to stay a text and not become 7.
simdata::Simulation Plant() {
    simdata::Simulation sim;
    sim.runName = "RT \"1\"";
    sim.runDate = "2026-11-30 14:05";
    sim.runDescription = "Round trip\twith tab";
    sim.diagramValue = 1.5;
    sim.components = {{"WATER", {{"MW", "18.015", "", ""}}}, {"CO2", {}}};
    simdata::Stream a;
    a.id = "S1";
    a.name = "Feed, wet";
    a.sheet = "Main";
    a.results = {{"TEMP", "313.15", "K", ""},
                 {"PHASE", "LIQUID", "", ""},
                 {"CODE", "007", "", ""},
                 {"EMPTY", "", "K", ""},
                 {"COMPFLOW", "0.1", "kmol/h", "WATER"},
                 {"NAME", "x", "!DbName", "CO2"}};
    simdata::Stream b;
    b.id = "S2";
    b.name = "S2";
    b.sheet = "Main";
    sim.streams = {a, b};
    simdata::Block drum;
    drum.id = "V-100";
    drum.subId = "2";
    drum.type = "DRUM2";
    drum.name = "Drum";
    drum.sheet = "Main";
    drum.errors = {"bad", "worse"};
    drum.results = {{"PDROP", "-1e-20", "kPa", ""}};
    drum.ports = {{"S1", true, "IN"}, {"S2", false, "OUT"}};
    sim.blocks = {drum};
    sim.links = {{"S1", "S2", "Tie"}};
    return sim;
}

}  // namespace

TEST(PelloraWriter, WrittenPlantReadsBackTheSame) {
    TempDir dir;
    const simdata::Simulation sim = Plant();
    WritePellora(sim, dir.File("rt.pel"));
    PelloraReader reader(nullptr);
    ASSERT_TRUE(reader.OpenResults(dir.File("rt.pel"), QString()));
    EXPECT_EQ(reader.RunName(), sim.runName);
    EXPECT_EQ(reader.RunDescription(), sim.runDescription);
    EXPECT_EQ(reader.DiagramValue(), 1.5);
    // CO2 has no results of its own but still has to be counted.
    EXPECT_EQ(reader.ComponentIds().Count(), 2);
    ExpectSameResults(reader.GetComponent("WATER").Results, sim.components[0].results, "WATER");
    ExpectSameResults(reader.GetStream("S1").Results, sim.streams[0].results, "S1");
    EXPECT_EQ(reader.StreamIds().Item(1).DisplayName, "Feed, wet");
    const auto block = reader.GetBlock("V-100", "2", "DRUM2");
    EXPECT_EQ(block.ErrorKeys, sim.blocks[0].errors);
    ExpectSameResults(block.Results, sim.blocks[0].results, "D1");
    EXPECT_EQ(reader.BlockIds().Item(1).DisplayName, "Drum");
    const auto ports = reader.GetBlockConnectivity("V-100", "2", "Main");
    ASSERT_TRUE(ports);
    // The port was written with the stream's id, S1; the reader answers with that stream's name.
    EXPECT_EQ(ports->Ports[0].StreamName, "Feed, wet");
    ASSERT_TRUE(reader.StreamLinks());
}

TEST(PelloraWriter, UnwritableFileIsNamed) {
    // Just the start is compared, so the wording after it may vary. A write that raised nothing
    // gives an empty text and fails.
    EXPECT_TRUE(FailureOf([] {
                    WritePellora(Plant(), "/nonexistent/dir/x.pel");
                }).startsWith("The Pellora file /nonexistent/dir/x.pel cannot be written"));
}
