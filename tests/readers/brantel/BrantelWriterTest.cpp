/*
 * Takes plants through a round trip: WriteBrantel puts a plant into a temporary folder,
 * ParseBrantelCase reads the file back, and ExpectSamePlant compares the two. The failing cases go
 * through FailureOf and check the message, and for a refused value also that no file is left.
 */
#include "BrantelTestSupport.h"

#include "brantel/BrantelParser.h"
#include "brantel/BrantelWriter.h"
#include "readers/common/SamePlant.h"
#include "readers/common/TinyPlant.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace brantel_test;

namespace {

simdata::Simulation Parse(const QString& path) {
    return brantel::ParseBrantelCase(ReadAll(path), path, brantel::BrantelSchema::BuiltIn(),
                                     brantel::BrantelModels())
        .simulation;
}

}  // namespace

TEST(BrantelWriter, TheDemoReadsBackUnchanged) {
    TempDir dir;
    const simdata::Simulation demo = Parse(DemoFile());
    const QString path = dir.File(QStringLiteral("demo.bxml"));
    WriteBrantel(demo, path);
    ExpectSamePlant(demo, Parse(path));
}

TEST(BrantelWriter, APlantBuiltInMemoryReadsBackUnchanged) {
    TempDir dir;
    simdata::Simulation plant = TinyPlant();
    plant.symbols[0].graphic.X = 0.1f;  // single precision written exactly
    // A negative number shows that the sign survives the file too.
    plant.symbols[0].graphic.Flags = -7;
    plant.blocks[1].subId = QStringLiteral("2");
    const QString path = dir.File(QStringLiteral("tiny.bxml"));
    WriteBrantel(plant, path);
    ExpectSamePlant(plant, Parse(path));

    // The reader accepts what the writer wrote, checks included.
    BrantelReader reader{SettingsOpener()};
    // Asserted, because the connectivity query below needs an opened reader.
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    EXPECT_EQ(reader.GetBlockConnectivity("V-100", "1", "Main")->Ports[0].StreamName, "FEED");
}

TEST(BrantelWriter, MatchesThePlantWriterShape) {
    // The assignment is the real check: it compiles only while WriteBrantel converts to
    // PlantWriter.
    const PlantWriter writer = &WriteBrantel;
    EXPECT_TRUE(writer);
}

TEST(BrantelWriter, RefusesAValueThatIsNotANumber) {
    TempDir dir;
    simdata::Simulation plant = TinyPlant();
    // Result values are held as text, so a plant in memory can carry a word where the file needs a
    // number.
    plant.streams[1].results[0].Value = QStringLiteral("hot");
    const QString path = dir.File(QStringLiteral("tiny.bxml"));
    EXPECT_EQ(FailureOf([&] { WriteBrantel(plant, path); }),
              path +
                  ": result TEMP of S2 is hot, not a number; a Brantel case file holds "
                  "numbers only");
    EXPECT_FALSE(QFile::exists(path));  // nothing half written
}

TEST(BrantelWriter, AFileThatCannotBeWrittenIsNamed) {
    TempDir dir;
    // The parent folder is never created, so the file cannot be created either.
    const QString path = dir.File(QStringLiteral("no-such-folder/tiny.bxml"));
    EXPECT_TRUE(FailureOf([&] {
                    WriteBrantel(TinyPlant(), path);
                }).startsWith(path + " cannot be written"));
}
