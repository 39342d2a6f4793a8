#include "SimulationCheck.h"
#include "TinyPlant.h"

#include <gtest/gtest.h>

#include <functional>

using simreaders::CheckSimulation;

namespace {

QString FailureOf(const simdata::Simulation& sim) {
    try {
        CheckSimulation(sim, QStringLiteral("tiny.pel"));
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace

TEST(SimulationCheck, AcceptsSoundPlant) {
    EXPECT_EQ(FailureOf(TinyPlant()), QString());
}

TEST(SimulationCheck, EachFaultNamesFilePlaceAndFault) {
    struct Case {
        const char* title;
        std::function<void(simdata::Simulation&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {"top sheet", [](auto& s) { s.sheets = {"Compression"}; },
         "tiny.pel: expected \"Main\" as the top sheet"},
        {"sheet twice", [](auto& s) { s.sheets << "Compression"; },
         "tiny.pel, sheet 3: sheet Compression is named twice"},
        {"component twice", [](auto& s) { s.components[1].name = "water"; },
         "tiny.pel, component 2: component water is named twice"},
        {"stream id twice", [](auto& s) { s.streams[2].id = "S1"; },
         "tiny.pel, stream 3: stream S1 is named twice"},
        {"stream name twice", [](auto& s) { s.streams[2].name = "feed"; },
         "tiny.pel, stream 3: stream name feed is used twice, also at stream 1"},
        {"block name twice", [](auto& s) { s.blocks[1].name = "v-100"; },
         "tiny.pel, block 2: block name v-100 is used twice, also at block 1"},
        {"stream without name", [](auto& s) { s.streams[0].name.clear(); },
         "tiny.pel, stream 1: expected a name for stream S1"},
        {"unknown sheet", [](auto& s) { s.streams[1].sheet = "Utilities"; },
         "tiny.pel, stream 2: sheet \"Utilities\" is not one of the sheets"},
        {"block twice",
         [](auto& s) {
             s.blocks[1].id = "V-100";
             s.blocks[1].subId = "1";
         },
         "tiny.pel, block 2: block V-100 (SubID 1) is named twice"},
        {"missing stream", [](auto& s) { s.blocks[0].ports[1].StreamName = "S9"; },
         "tiny.pel, block 1, port 2: block V-100 port VAP is connected to stream \"S9\", which "
         "does not exist"},
        {"stream enters twice", [](auto& s) { s.blocks[1].ports[0].StreamName = "S1"; },
         "tiny.pel, block 2, port 1: stream S1 enters both V-100 port IN and K-100 port IN"},
        {"port without name", [](auto& s) { s.blocks[1].ports[1].PortName.clear(); },
         "tiny.pel, block 2, port 2: expected a port name on block K-100"},
        {"link to missing stream", [](auto& s) { s.links[0].SecondStream = "GAS9"; },
         "tiny.pel, link 1: the link names stream \"GAS9\", which does not exist"},
        {"symbol of missing block", [](auto& s) { s.symbols[0].objectId = "V-999"; },
         "tiny.pel, symbol 1: the symbol is of block \"V-999\", which does not exist"},
        {"line drawn twice", [](auto& s) { s.lines.push_back(s.lines[0]); },
         "tiny.pel, line graphic 2: stream S1 is drawn twice on sheet Main"},
    };
    for (const Case& c : cases) {
        simdata::Simulation sim = TinyPlant();
        c.spoil(sim);
        EXPECT_EQ(FailureOf(sim), QString::fromUtf8(c.expected)) << c.title;
    }
}

TEST(SimulationCheck, LocatorNamesThePlace) {
    simdata::Simulation sim = TinyPlant();
    sim.streams[1].id = "S1";
    try {
        CheckSimulation(sim, "tiny.pel", [](simreaders::SourcePart part, size_t index, size_t) {
            EXPECT_EQ(part, simreaders::SourcePart::Stream);
            return QStringLiteral("$.streams[%1]").arg(index);
        });
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(), "tiny.pel, $.streams[1]: stream S1 is named twice");
    }
}
