// The writer: what the reader reads, written and read again, is the same
// plant; a generated plant written as a DWSIM file reads back with its
// values in the workspace's units.

#include "DwsimTestSupport.h"

#include "dwsim/DwsimParser.h"
#include "dwsim/DwsimWriter.h"

#include "PlantGenerator.h"
#include "SamePlant.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace dwsim_test;

namespace {

// Takes plain and zipped bytes along the same path: first to the document text, then to the plant.
// The models are default-constructed, so the round trip does not depend on installed data files.
simdata::Simulation Parse(const QByteArray& bytes, const QString& file) {
    return dwsim::ParseDwsimDocument(dwsim::DwsimDocumentFromBytes(bytes, file), file,
                                     dwsim::DwsimModels())
        .simulation;
}

class DwsimRoundTrip : public testing::TestWithParam<const char*> {};

// Compares in two ways. The fixture and its rewritten form need to hold the same plant, not the
// same bytes; the writer's own output, once zipped, read and written again, has to match byte for
// byte.
TEST_P(DwsimRoundTrip, WritesWhatItReadsSoThatItReadsTheSame) {
    const QString file = Fixture(QString::fromLatin1(GetParam()));
    const simdata::Simulation first = Parse(ReadAll(file), file);
    const QByteArray written = DwsimDocumentText(first);
    const simdata::Simulation second = Parse(written, QStringLiteral("written.dwxml"));
    ExpectSamePlant(first, second);
    // And once more, zipped: the same document.
    const simdata::Simulation third =
        Parse(DwsimArchiveBytes(written), QStringLiteral("written.dwxmz"));
    // Holds only while the writer gives the same text for the same plant, so nothing that varies
    // between two calls may enter its output.
    EXPECT_EQ(DwsimDocumentText(third), written);
}

INSTANTIATE_TEST_SUITE_P(Flowsheets, DwsimRoundTrip,
                         testing::Values("tiny.dwxml", "benzene-toluene-distillation.dwxmz",
                                         "biogas-to-grid.dwxmz",
                                         "natural-gas-dew-point-control.dwxmz",
                                         "propane-refrigeration-cycle.dwxmz"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             // A test name may hold only letters, digits and underscores, so the
                             // text from the first dot on is dropped and hyphens are replaced:
                             // biogas-to-grid.dwxmz becomes biogas_to_grid. Names must also
                             // differ, so two fixtures that differ in their extension alone would
                             // clash.
                             QString name = QString::fromLatin1(param.param).section('.', 0, 0);
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(DwsimWriter, AGeneratedPlantReadsBackInTheWorkspacesUnits) {
    PlantSize size;
    size.streams = 40;
    size.blocks = 12;
    size.components = 4;
    size.sheets = 1;
    size.linkShare = 0;
    const simdata::Simulation plant = GeneratePlant(size, 11);
    // Declared before the reader, so it is destroyed after it and the folder outlives the open
    // file.
    TempDir dir;
    const QString path = dir.File(QStringLiteral("plant.dwxmz"));
    WriteDwsim(plant, path);
    const auto reader = OpenReader(path, true);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->RunName(), plant.runName);
    ASSERT_EQ(reader->StreamIds().Count(), int(plant.streams.size()));
    ASSERT_EQ(reader->BlockIds().Count(), int(plant.blocks.size()));
    // Item(1) answers to blocks[0]: the reader counts from 1, the vector from 0.
    EXPECT_EQ(reader->BlockIds().Item(1).BlockType, plant.blocks[0].type);
    for (const simdata::Stream& stream : plant.streams) {
        const SimObjectResults back = reader->GetStream(stream.id);
        for (const SimResult& result : stream.results) {
            if (result.Name == QLatin1String("ENTHALPY")) continue;  // rounds through kJ/kg
            // The component id is part of the lookup, because one result name can occur once for
            // each component.
            const auto value = ResultOf(back, result.Name, result.ComponentID);
            ASSERT_TRUE(value) << stream.id.toStdString() << " " << result.Name.toStdString();
            // The tolerance is relative above 1 and absolute below it: 5000 may be off by 5e-6,
            // 0.2 by 1e-9.
            EXPECT_NEAR(value->toDouble(), result.Value.toDouble(),
                        1e-9 * std::max(1.0, std::fabs(result.Value.toDouble())))
                << stream.id.toStdString() << " " << result.Name.toStdString();
        }
    }
    // Ports keep their blocks and names.
    const auto ports = reader->GetBlockConnectivity(plant.blocks[0].id, QStringLiteral("1"),
                                                    QStringLiteral("Main"));
    // A first block without ports leaves the connectivity answer unchecked.
    if (!plant.blocks[0].ports.empty()) {
        ASSERT_TRUE(ports);
        EXPECT_EQ(ports->Ports.size(), plant.blocks[0].ports.size());
    }
}

// An empty plant is enough, as the folder does not exist. The message must contain the full path.
TEST(DwsimWriter, AFileThatCannotBeWrittenIsNamed) {
    const QString path = QStringLiteral("/no/such/folder/plant.dwxmz");
    EXPECT_TRUE(FailureOf([&] { WriteDwsim(simdata::Simulation(), path); }).contains(path));
}

}  // namespace
