// The four real DWSIM flowsheets through the reader: what each holds, one
// known value of each, and the drawing answered for every object.

#include "DwsimTestSupport.h"

#include "external/ReaderRegistry.h"

#include <gtest/gtest.h>

#include <set>

using namespace dwsim_test;

namespace {

// What one flowsheet must hold. The result is kept as text and compared as text, so a value such
// as -298.4014209591475 must come back digit for digit, without rounding.
struct Flowsheet {
    const char* file;
    const char* runName;
    int streams, blocks, components;
    const char* block;   // one unit operation's tag ...
    const char* type;    // ... its model code ...
    const char* result;  // ... and one exported result of it
    const char* value;
};

const Flowsheet kFlowsheets[] = {
    {"benzene-toluene-distillation.dwxmz", "BenzeneTolueneDistillation", 6, 2, 3, "T-101",
     "DISTCOL", "NSTAGES", "30"},
    {"biogas-to-grid.dwxmz", "BiogasToGrid", 7, 4, 6, "AD-1", "DIGESTER", "DUTY",
     "-298.4014209591475"},
    {"natural-gas-dew-point-control.dwxmz", "NaturalGasDewPoint", 10, 6, 6, "JT-1", "VALVE",
     "PDROP", "3000"},
    {"propane-refrigeration-cycle.dwxmz", "PropaneRefrigerationCycle", 5, 5, 1, "C-1", "COMPRESSOR",
     "POWER", "203.3333597113245"},
};

void PrintTo(const Flowsheet& flowsheet, std::ostream* out) {
    *out << flowsheet.file;
}

class DwsimFlowsheet : public testing::TestWithParam<Flowsheet> {};

TEST_P(DwsimFlowsheet, HoldsItsStreamsUnitOperationsAndCompounds) {
    const Flowsheet f = GetParam();
    // Opened with the installed data files, because the result names and values in the table are
    // the workspace's and not DWSIM's own.
    const auto reader = OpenReader(Fixture(QString::fromLatin1(f.file)), true);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->RunName(), QLatin1String(f.runName));
    EXPECT_EQ(reader->RunDescription(), QLatin1String(f.runName));  // no comments saved
    // The prefix ends at the tens digit of the minutes, so the four files may differ by a few
    // minutes within the same ten.
    EXPECT_TRUE(reader->RunDate().startsWith(QLatin1String("2026-08-20 14:3")));
    EXPECT_EQ(reader->StreamIds().Count(), f.streams);
    EXPECT_EQ(reader->BlockIds().Count(), f.blocks);
    EXPECT_EQ(reader->ComponentIds().Count(), f.components);

    bool found = false;
    const auto blocks = reader->BlockIds();
    // Items count from 1 up to and including Count(). The block is looked up by its tag, and the
    // id, sub id and type of that entry are then what GetBlock is asked with.
    for (int i = 1; i <= blocks.Count(); ++i) {
        const BlockIdEntry& entry = blocks.Item(i);
        if (entry.DisplayName != QLatin1String(f.block)) continue;
        found = true;
        EXPECT_EQ(entry.BlockType, QLatin1String(f.type));
        const auto results = reader->GetBlock(entry.id, entry.SubID, entry.BlockType);
        EXPECT_EQ(ResultOf(results, QLatin1String(f.result)), QLatin1String(f.value));
    }
    // Without this check a tag that matches no block would skip the comparisons in the loop and
    // the test would still pass.
    EXPECT_TRUE(found) << f.block;

    // Every stream has its temperature, pressure and flows, and one flow per
    // compound of the flowsheet.
    const auto streams = reader->StreamIds();
    const auto components = reader->ComponentIds();
    for (int i = 1; i <= streams.Count(); ++i) {
        const auto results = reader->GetStream(streams.Item(i).id);
        const std::string tag = streams.Item(i).DisplayName.toStdString();
        for (const char* name : {"TEMP", "PRES", "VFRAC", "MASSFLOW", "MOLEFLOW", "ENTHALPY"})
            EXPECT_TRUE(ResultOf(results, QLatin1String(name))) << tag << " " << name;
        // Checks every pair of stream and compound: the biogas flowsheet, with 7 streams and 6
        // compounds, gives 42 lookups. Only the presence of the flow is asked for, not its value.
        for (int c = 1; c <= components.Count(); ++c)
            EXPECT_TRUE(ResultOf(results, QStringLiteral("COMPFLOW"), components.Item(c))) << tag;
    }
}

TEST_P(DwsimFlowsheet, DrawsEveryObjectOnOneSheet) {
    const Flowsheet f = GetParam();
    const auto reader = OpenReader(Fixture(QString::fromLatin1(f.file)), true);
    ASSERT_TRUE(reader);
    // OpenReader has opened the results already; the drawing comes from the same file in a second
    // call, where 0 means success.
    ASSERT_EQ(reader->OpenGraphics(Fixture(QString::fromLatin1(f.file))), 0);
    const auto blocks = reader->BlockIds();
    // Stream names seen at the ports of all blocks. The block loop must finish before the stream
    // loop can ask whether each stream is connected.
    std::set<QString> connected;
    for (int i = 1; i <= blocks.Count(); ++i) {
        const BlockIdEntry& entry = blocks.Item(i);
        const auto symbol = reader->GetBlockGraphic(entry.id, entry.SubID, QStringLiteral("Main"));
        ASSERT_TRUE(symbol) << entry.DisplayName.toStdString();
        EXPECT_EQ(symbol->Name, entry.DisplayName);
        // Positions must be scaled down to lie between 0 and 1; plain pixel coordinates would fail
        // the upper bound.
        EXPECT_GT(symbol->X, 0);
        EXPECT_LT(symbol->X, 1.0f);  // a drawing of a few hundred pixels
        const auto ports =
            reader->GetBlockConnectivity(entry.id, entry.SubID, QStringLiteral("Main"));
        ASSERT_TRUE(ports) << entry.DisplayName.toStdString();
        for (const PortConnection& port : ports->Ports) connected.insert(port.StreamName);
    }
    const auto streams = reader->StreamIds();
    for (int i = 1; i <= streams.Count(); ++i) {
        const auto line = reader->GetStreamGraphic(streams.Item(i).id, QStringLiteral("Main"));
        ASSERT_TRUE(line);
        // Two points are the least that make a line from one end to the other.
        EXPECT_GE(line->PointCount(), 2);
        // Every material stream of these flowsheets touches a unit operation.
        EXPECT_TRUE(connected.count(streams.Item(i).DisplayName))
            << streams.Item(i).DisplayName.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(OpenFlowsheets, DwsimFlowsheet, testing::ValuesIn(kFlowsheets),
                         [](const testing::TestParamInfo<Flowsheet>& param) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // biogas-to-grid.dwxmz is cut at its first dot and becomes
                             // biogas_to_grid.
                             QString name =
                                 QString::fromLatin1(param.param.file).section('.', 0, 0);
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(DwsimFlowsheet, EnergyStreamsStayOutOfTheStreams) {
    const auto reader =
        OpenReader(Fixture(QStringLiteral("benzene-toluene-distillation.dwxmz")), true);
    ASSERT_TRUE(reader);
    const auto streams = reader->StreamIds();
    for (int i = 1; i <= streams.Count(); ++i) {
        // Both are names of energy streams in this flowsheet, and the stream list is for material
        // streams only.
        EXPECT_NE(streams.Item(i).DisplayName, QStringLiteral("cond duty"));
        EXPECT_NE(streams.Item(i).DisplayName, QStringLiteral("reb duty"));
    }
    // The column's duties are its own results.
    const auto results = reader->GetBlock(QStringLiteral("DC-db231170-a6c7-42ec-ad3b-2266e0f6d583"),
                                          QStringLiteral("1"), QStringLiteral("DISTCOL"));
    EXPECT_EQ(ResultOf(results, QStringLiteral("RR")), QStringLiteral("2.9999999999939995"));
}

// The server name is given in upper, lower and mixed case, so the lookup must ignore case. The
// reader is then used only through the ResultsReader interface, as a program that loads the plugin
// would use it.
TEST(DwsimPlugin, IsFoundByItsServerName) {
    const ReaderRegistry registry(BinaryFolder(QStringLiteral("bin/plugins")));
    EXPECT_TRUE(registry.Servers().contains("DWSIM.FLOWSHEET"));
    EXPECT_TRUE(registry.PluginFileOf("dwsim.flowsheet").endsWith("libdwsim.so"));
    Settings settings;
    settings.UseInstalledData();
    const std::unique_ptr<ResultsReader> reader =
        registry.CreateReader(QStringLiteral("DWSIM.Flowsheet"), settings.Opener());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->OpenResults(Fixture(QStringLiteral("propane-refrigeration-cycle.dwxmz")),
                                    QString::fromLatin1(kKeyPath)));
    EXPECT_EQ(reader->BlockIds().Item(1).BlockType, QStringLiteral("COMPRESSOR"));
    // The exception starts in the plugin's reader and must still be caught as a Failure on this
    // side of the library boundary, with the unknown id in its text.
    EXPECT_TRUE(FailureOf([&] { reader->GetStream(QStringLiteral("NOPE")); }).contains("NOPE"));
    // No drawing was opened in this test, so closing the graphics must also work when there is
    // nothing to close.
    reader->CloseGraphics();
    reader->CloseResults();
}

}  // namespace
