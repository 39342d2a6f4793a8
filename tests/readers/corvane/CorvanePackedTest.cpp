/*
 * Runs the two parsers over the same bytes and requires the same outcome from both, whether that
 * is a plant or a failure. Whole plants are compared through their text dump, along with the
 * stream and block locations each parser fills in. A last test looks into the packed form itself,
 * because a dump alone would not show where the results are held.
 */
#include "CorvaneParser.h"
#include "CorvaneTestPaths.h"
#include "CorvaneWriter.h"
#include "PlantGenerator.h"
#include "external/Failure.h"
#include "readers/common/PlantDump.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// Results packed as the file is read are the results the objects hold when
// nothing is packed: compared on generated plants and the demo files.
namespace {

// Turns a parse into one string. The prefix keeps a failure apart from a dump, and two parses that
// fail with the same message count as equal.
template <typename Parse>
QString Outcome(Parse&& parse) {
    try {
        return DumpPlant(parse());
    } catch (const Failure& failure) {
        return QStringLiteral("failure: ") + failure.Description();
    }
}

void ExpectSameBothWays(const QByteArray& bytes, CorvaneFileKind kind, const char* what) {
    const QString file = QStringLiteral("plant.crv");
    const auto models = CorvaneModels::Builtin();
    const auto schema = CorvaneSchema::Builtin();
    // Each parser has its own locations to fill. They are compared after a failure as well, so
    // both must have recorded the same objects by then.
    CorvaneLocations whole, packed;
    const QString inObjects =
        Outcome([&] { return ParseCorvane(bytes, file, kind, models, schema, &whole); });
    const QString inPack =
        Outcome([&] { return ParseCorvanePacked(bytes, file, kind, models, schema, &packed); });
    EXPECT_EQ(inPack.toStdString(), inObjects.toStdString()) << what;
    EXPECT_EQ(packed.streams, whole.streams) << what;
    EXPECT_EQ(packed.blocks, whole.blocks) << what;
}

}  // namespace

TEST(CorvanePacked, GivesTheResultsTheObjectsHold) {
    for (int seed = 1; seed <= 3; ++seed) {
        // The size grows with the seed: seed 3 asks for 900 streams, 270 blocks and 18 components.
        PlantSize size;
        size.streams = 300 * seed;
        size.blocks = 90 * seed;
        size.components = 6 * seed;
        const CorvaneTexts texts = CorvaneTextsOf(GeneratePlant(size, std::uint64_t(seed)));
        ExpectSameBothWays(texts.run, CorvaneFileKind::Run, "run file");
        ExpectSameBothWays(texts.summary, CorvaneFileKind::Summary, "summary");
        // An object without results, and a file that fails late.
        ExpectSameBothWays(texts.run + "[STREAM EXTRA]\n[END]\n", CorvaneFileKind::Run, "late");
    }
    for (const char* name : {"demo.crv", "demo.sum"}) {
        QFile file(Example(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        ExpectSameBothWays(file.readAll(), CorvaneKindOf(QString::fromLatin1(name)), name);
    }
}

TEST(CorvanePacked, PacksEveryObjectInItsOrder) {
    // S1 has no results but must still take its place in the pack. If it were left out, the
    // results of S2 would move to index 0 and no longer match the stream list.
    const QByteArray text =
        "CORVANE RUN 1.0\n[RUN]\n[COMPONENT A]\nMW = 18\n[STREAM S1]\n[STREAM S2]\n"
        "TEMP = 40 C\nFLOW[A] = 2 kmol/h\n[BLOCK B]\nmodel DRUM2\nDUTY = -1 kW\n[END]\n";
    const auto sim = ParseCorvanePacked(text, "p.crv", CorvaneFileKind::Run,
                                        CorvaneModels::Builtin(), CorvaneSchema::Builtin());
    ASSERT_TRUE(sim.packed);
    ASSERT_EQ(sim.packed->streams.ObjectCount(), 2u);
    EXPECT_EQ(sim.packed->streams.ResultCount(0), 0u);
    const auto s2 = sim.packed->streams.Results(1);
    ASSERT_EQ(s2.size(), 2u);
    // The name in brackets after FLOW ends up as the component of the result.
    EXPECT_EQ(s2[1].ComponentID, "A");
    EXPECT_EQ(s2[1].Value, "2");
    EXPECT_TRUE(sim.streams[1].results.empty());  // the lists are let go
    EXPECT_EQ(sim.packed->components.Results(0).at(0).Name, "MW");
    EXPECT_EQ(sim.packed->blocks.Results(0).at(0).Unit, "kW");
}
