#include "CorvaneParser.h"
#include "CorvaneTestPaths.h"
#include "CorvaneWriter.h"
#include "InputFailure.h"
#include "PlantGenerator.h"
#include "readers/common/PlantDump.h"

#include <QStringList>

#include <random>

#include <gtest/gtest.h>

// A file read in pieces on two or four threads answers as the one-thread
// read: the same plant, results, places and first conversion fault, or the
// same failure, wherever in the file the fault lies and whichever piece
// finds it.
namespace {

// The settings of a read: none, the shipped tables, or tables that rename,
// drop and convert most of a generated plant (past the largest double too).
struct Settings {
    const char* what;
    simreaders::PropertySelection properties;
    simreaders::UnitTable units;
};

std::vector<Settings> AllSettings() {
    std::vector<Settings> all;
    all.push_back({"none", {}, {}});
    all.push_back(
        {"shipped",
         simreaders::PropertySelection::Load(SourcePath("readers/corvane/data/properties.txt")),
         simreaders::UnitTable::Load(SourcePath("readers/corvane/data/units.txt"))});
    all.push_back({"renaming and converting",
                   simreaders::PropertySelection::Parse(
                       "[Stream]\nTEMP = T\nPRES\nCOMPFLOW = FLOW\nVFRAC = TEMP\n[Block]\n"
                       "DUTY = Q\n*\n[Component]\nTC\nMW = MOLW\n",
                       "p.txt"),
                   simreaders::UnitTable::Parse("K = C 1 -273.15\nkPa = bar 1e305\nkW = W 1000\n"
                                                "kmol/h = mol/s 0.2777777777777778\n",
                                                "u.txt")});
    return all;
}

QString Lines(const std::vector<int>& lines) {
    QStringList out;
    for (const int line : lines) out << QString::number(line);
    return out.join(QLatin1Char(','));
}

// Everything a read hands back, or its failure, as one text.
QString Reading(const QByteArray& bytes, const QString& file, const Settings& settings,
                int threads) {
    try {
        CorvaneLocations where;
        CorvaneReading reading = ReadCorvaneSelected(
            bytes, file, CorvaneKindOf(file), CorvaneModels::Builtin(), CorvaneSchema::Builtin(),
            settings.properties, settings.units, &where, threads);
        reading.simulation.packed =
            std::make_shared<simdata::Simulation::Packed>(std::move(reading.results));
        QStringList out{DumpPlant(reading.simulation)};
        out << Lines(where.sheets) << Lines(where.components) << Lines(where.streams)
            << Lines(where.blocks) << Lines(where.links);
        for (const auto& ports : where.ports) out << Lines(ports);
        out << (reading.conversionFault ? reading.conversionFault->Description()
                                        : QStringLiteral("no conversion fault"));
        return out.join(QLatin1Char('\n'));
    } catch (const Failure& failure) {
        return QStringLiteral("failure: ") + failure.Description();
    }
}

// The outcome of one thread; the same from two and four.
QString ExpectSameOnThreads(const QByteArray& bytes, const QString& file, const Settings& settings,
                            const std::string& what) {
    const QString one = Reading(bytes, file, settings, 1);
    for (const int threads : {2, 4})
        EXPECT_EQ(Reading(bytes, file, settings, threads).toStdString(), one.toStdString())
            << what << ", " << settings.what << ", " << threads << " threads";
    return one;
}

CorvaneTexts Plant(int streams, std::uint64_t seed) {
    PlantSize size;
    size.streams = streams;
    size.blocks = streams / 3;
    size.components = 4 + int(seed % 9);
    size.sheets = 1 + int(seed % 3);
    size.linkShare = 0.05;
    return CorvaneTextsOf(GeneratePlant(size, seed));
}

const char* const kLines[] = {
    "[STREAM S00001]",
    "[STREAM S00099]",
    "name S00002",
    "[COMPONENT WATER]",
    "TEMP = 1 K",
    "sheet Nowhere",
    "X[NOPE] = 1",
    "[BLOCK B-1]",
    "[END]",
    "model NOPE",
    "port P in S99",
    "[SHEETS]",
    "[LINKS]",
    "[RUN]",
    "TEMP = 1e308 kPa",
    "S00001 S00002 recycle",
    "PRES = abc kPa",
    "\xff\xfe",
    "",
    "[BLOCK B00002]",
};

// One change at a line in the window [from, to) of the file's lines (as
// shares of the file): a line put in, dropped, repeated or replaced, a
// value changed, or the file cut short.
void Damage(QList<QByteArray>& text, double from, double to, std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 99);
    const auto first = qsizetype(from * double(text.size()));
    const auto last = std::max(first + 1, qsizetype(to * double(text.size())));
    const qsizetype line = std::min(
        text.size() - 1, std::uniform_int_distribution<qsizetype>(first, last - 1)(random));
    const int kind = pick(random);
    const QByteArray other = kLines[size_t(pick(random)) % std::size(kLines)];
    if (kind < 35) {
        text.insert(line, other);
    } else if (kind < 55) {
        text[line] = other;
    } else if (kind < 70) {
        text.removeAt(line);
    } else if (kind < 80) {
        const QByteArray again = text[line];
        text.insert(line, again);
    } else if (kind < 95) {
        QList<QByteArray> words = text[line].split(' ');
        if (words.size() >= 3 && words[1] == "=") words[2] = pick(random) < 50 ? "1e308" : "x1";
        text[line] = words.join(' ');
    } else {
        text = text.mid(0, line);
    }
}

}  // namespace

TEST(CorvanePieces, GeneratedPlantsReadAsOnOneThread) {
    const std::vector<Settings> settings = AllSettings();
    for (const std::uint64_t seed : {3u, 8u}) {
        const CorvaneTexts texts = Plant(seed == 3 ? 600 : 2500, seed);
        for (const Settings& setting : settings) {
            const QString run = ExpectSameOnThreads(texts.run, "plant.crv", setting, "run file");
            EXPECT_FALSE(run.startsWith("failure")) << run.left(300).toStdString();
            ExpectSameOnThreads(texts.summary, "plant.sum", setting, "summary");
        }
    }
}

// Faults in the first, a middle and the last piece, and in two pieces at
// once: the first in file order is named, with its line.
TEST(CorvanePieces, DamagedFilesFailAsOnOneThread) {
    const std::vector<Settings> settings = AllSettings();
    const CorvaneTexts texts = Plant(300, 5);
    const struct {
        double from, to;
    } windows[] = {{0.0, 0.2}, {0.4, 0.6}, {0.8, 1.0}, {0.24, 0.26}, {0.74, 0.76}};
    std::mt19937 random(1307);
    int failures = 0, conversions = 0, files = 0;
    for (const bool summary : {false, true}) {
        const QList<QByteArray> whole = (summary ? texts.summary : texts.run).split('\n');
        for (const auto& window : windows)
            for (int round = 0; round < 24; ++round) {
                QList<QByteArray> text = whole;
                Damage(text, window.from, window.to, random);
                if (round % 3 == 0) Damage(text, 0.0, 1.0, random);
                const Settings& setting = settings[size_t(round) % settings.size()];
                const QString outcome =
                    ExpectSameOnThreads(text.join('\n'), summary ? "bad.sum" : "bad.crv", setting,
                                        "damaged file " + std::to_string(files++));
                failures += outcome.startsWith("failure") ? 1 : 0;
                conversions += outcome.contains("expected a value that stays a number") ? 1 : 0;
            }
    }
    EXPECT_GT(failures, files / 2);  // the damage reached the faults
    EXPECT_GT(conversions, 3);
}

// Faults only the whole file shows: an id given in two pieces, a reference
// to what no piece holds, a section given twice, lines after [END].
TEST(CorvanePieces, FaultsBetweenPiecesFailAsOnOneThread) {
    const Settings none{"none", {}, {}};
    const QByteArray run = Plant(400, 9).run;
    const qsizetype end = run.lastIndexOf("[END]");
    const qsizetype links = run.lastIndexOf("[LINKS]");
    ASSERT_GT(links, 0);
    const QByteArray body = run.left(links);
    const QByteArray tail = run.mid(links);
    const qsizetype blockAt = run.indexOf("[BLOCK ");
    const QByteArray firstBlock = run.mid(blockAt, run.indexOf('\n', blockAt) - blockAt);
    const QByteArray cases[] = {
        body + "[STREAM S00001]\n" + tail,
        body + "[COMPONENT NOTHING]\nMW = 1\n" + firstBlock + "\nmodel DRUM2\n" + tail,
        body + "[BLOCK BX]\nmodel DRUM2\nport P in S99999\n" + tail,
        body + "[STREAM SX]\nFLOW[NOPE] = 1 kg/h\n" + tail,
        body + "[STREAM SX]\nsheet Nowhere\n" + tail,
        body + "[SHEETS]\nMain\n" + tail,
        body + "[LINKS]\n" + tail,
        body + "[RUN]\nname again\n" + tail,
        run.left(end) + "[LINKS]\nS00001 S99999 recycle\n[END]\n",
        run.left(run.size() / 2) + "[END]\n" + run.mid(run.size() / 2),
        run.left(run.indexOf("[STREAM")) + "[END]\n" + run.mid(run.indexOf("[STREAM")),
        body + "[BLOCK BX]\nname no model\n" + tail,
        run.left(end),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString outcome =
            ExpectSameOnThreads(cases[i], "x.crv", none, "case " + std::to_string(i));
        EXPECT_TRUE(outcome.startsWith("failure")) << i << ": " << outcome.left(200).toStdString();
    }
}
