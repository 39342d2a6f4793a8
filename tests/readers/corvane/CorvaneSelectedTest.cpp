#include "CorvaneParser.h"
#include "CorvaneReader.h"
#include "CorvaneTestPaths.h"
#include "CorvaneWriter.h"
#include "InputFailure.h"
#include "PlantGenerator.h"
#include "readers/common/DamagedLines.h"
#include "readers/common/ReaderAnswers.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>

#include <random>

#include <gtest/gtest.h>

// The reader selects and converts each result as it parses it; the reader
// that parses the whole file first and then selects and converts every
// object's results answers the same: the same values, names and units, or
// the same first failure, on generated plants, the demo files and damaged
// files.
namespace {

const QString kKey = QStringLiteral("Simulators\\Corvane");

// Parses into the objects, then selection and conversion over the plant.
class WholePlantReader : public SimulationReader {
public:
    using SimulationReader::SimulationReader;

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw Failure("cannot read " + path);
        m_Where = CorvaneLocations();
        return ParseCorvane(
            file.readAll(), path, CorvaneKindOf(path),
            settings.ConfigFile().isEmpty() ? CorvaneModels::Builtin()
                                            : CorvaneModels::Load(settings.ConfigFile()),
            settings.SchemaFile().isEmpty() ? CorvaneSchema::Builtin()
                                            : CorvaneSchema::Load(settings.SchemaFile()),
            &m_Where);
    }
    // The lines of items, as the Corvane reader names them.
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override {
        using simreaders::SourcePart;
        const std::vector<int>* lines = part == SourcePart::Sheet       ? &m_Where.sheets
                                        : part == SourcePart::Component ? &m_Where.components
                                        : part == SourcePart::Stream    ? &m_Where.streams
                                        : part == SourcePart::Block     ? &m_Where.blocks
                                        : part == SourcePart::Link      ? &m_Where.links
                                                                        : nullptr;
        if (lines && index < lines->size()) return simreaders::LineWhere((*lines)[index]);
        if (part == SourcePart::Port && index < m_Where.ports.size() &&
            item < m_Where.ports[index].size())
            return simreaders::LineWhere(m_Where.ports[index][item]);
        return simreaders::DefaultLocation(part, index, item);
    }

private:
    CorvaneLocations m_Where;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Settings as installed, none at all, and tables that rename, drop, keep
// the others and convert most of what a generated plant holds (a factor
// that sends a large value past the largest double, too).
struct SettingsCase {
    const char* what;
    const char* units;       // file text; nullptr: the shipped file; "": none
    const char* properties;  // the same
};

const SettingsCase kSettingsCases[] = {
    {"installed", nullptr, nullptr},
    {"none", "", ""},
    {"renaming and converting",
     "K = C 1 -273.15\nkPa = bar 0.01\nkW = W 1000\nkmol/h = mol/s 0.2777777777777778\n"
     "kg/h = g/h 1000\ncP = Pa.s 0.001 5\n",
     "[Stream]\nTEMP = T\nPRES\nCOMPFLOW = FLOW\nVFRAC = TEMP\n[Block]\nDUTY = Q\n*\n"
     "[Component]\nTC\nMW = MOLW\n"},
};

class CorvaneSelected : public ::testing::TestWithParam<SettingsCase> {
protected:
    void SetUp() override {
        const SettingsCase& setup = GetParam();
        auto store = std::make_shared<MemorySettings>();
        store->Set(2, kKey, "SERVER", "CORVANE.RESULTS");
        const auto value = [&](const char* name, const char* text, const char* shipped) {
            if (!text) return store->Set(2, kKey, name, shipped);
            if (!*text) return;
            const QString file = dir.File(QString::fromLatin1(name) + ".txt");
            WriteFile(file, text);
            store->Set(2, kKey, name, file);
        };
        value("Units", setup.units, "readers/corvane/units.txt");
        value("Properties", setup.properties, "readers/corvane/properties.txt");
        store->Set(2, kKey, "Config", "readers/corvane/models.json");
        store->Set(2, kKey, "Schema", "readers/corvane/schema.json");
        opener = [store](const QString& path) { return store->Top()->OpenSubKey(path); };
    }

    // Both readers on the same bytes; the answers, for a count of outcomes.
    QString ExpectSame(const QByteArray& bytes, const QString& name, const std::string& what) {
        const QString path = dir.File(name);
        WriteFile(path, bytes);
        CorvaneReader reader(opener, PluginFolder());
        WholePlantReader whole(opener);
        const QString expected = ReaderAnswers(whole, path, kKey);
        const QString answered = ReaderAnswers(reader, path, kKey);
        EXPECT_EQ(answered.toStdString(), expected.toStdString()) << what;
        return expected;
    }

    TempDir dir;
    SettingsOpener opener;
};

// What the damage puts in: values, units, whole lines.
const char* const kValues[] = {"1e308", "-1e308", "+5",  ".5",   "5.",      "1e-400",
                               "abc",   "0x1F",   "inf", "1,5",  "00012",   "-0",
                               "1e999", "7e307",  "",    "1e-5", "12345678"};
const char* const kUnits[] = {"kW", "kg/h", "K", "bar", "kPa", "", "C"};
const char* const kLines[] = {"[STREAM S00001]", "name S00002",   "[COMPONENT WATER]", "TEMP = 1 K",
                              "sheet Nowhere",   "X[NOPE] = 1",   "[BLOCK B-1]",       "[END]",
                              "model NOPE",      "port P in S99", "TEMP = 1e308 kg/h"};

// A damaged copy of a file: a value or a line changed, lines dropped or
// repeated, the file cut short; or only values and units changed, many of
// them past what a conversion keeps finite.
QByteArray Damaged(const QByteArray& bytes, std::mt19937& random, bool valuesOnly) {
    return DamagedLines(bytes, random, valuesOnly, kLines, [&](QByteArray& line, auto pick) {
        // A value of a result line, and now and then its unit.
        QList<QByteArray> words = line.split(' ');
        if (words.size() < 3 || words[1] != "=") return false;
        words[2] = kValues[size_t(pick()) % (valuesOnly ? 2 : std::size(kValues))];
        if (pick() < 50) {
            words = words.mid(0, 3);
            words << kUnits[size_t(pick()) % std::size(kUnits)];
        }
        line = words.join(' ').trimmed();
        return true;
    });
}

}  // namespace

TEST_P(CorvaneSelected, AnswersAsTheWholePlantPassOnGeneratedPlants) {
    for (int seed = 1; seed <= 3; ++seed) {
        PlantSize size;
        size.streams = 1000 * seed;
        size.blocks = 300 * seed;
        size.components = 5 + 5 * seed;
        size.sheets = seed;
        const CorvaneTexts texts = CorvaneTextsOf(GeneratePlant(size, std::uint64_t(seed)));
        const QString run = ExpectSame(texts.run, "plant.crv", "run file");
        EXPECT_FALSE(run.startsWith("failure")) << run.left(300).toStdString();
        ExpectSame(texts.summary, "plant.sum", "summary");
    }
    for (const char* name : {"demo.crv", "demo.sum"}) {
        QFile file(Example(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        ExpectSame(file.readAll(), QString::fromLatin1(name), name);
    }
}

TEST_P(CorvaneSelected, FailsAsTheWholePlantPassOnDamagedFiles) {
    PlantSize size;
    size.streams = 120;
    size.blocks = 40;
    size.components = 6;
    const CorvaneTexts texts = CorvaneTextsOf(GeneratePlant(size, 11));
    std::mt19937 random(2412);
    int failures = 0, conversions = 0;
    for (int file = 0; file < 300; ++file) {
        const bool summary = file % 4 == 3;
        const QByteArray damaged =
            Damaged(summary ? texts.summary : texts.run, random, file % 2 == 0);
        const QString outcome = ExpectSame(damaged, summary ? "bad.sum" : "bad.crv",
                                           "damaged file " + std::to_string(file));
        failures += outcome.startsWith("failure") ? 1 : 0;
        conversions += outcome.contains("expected a value that stays a number") ? 1 : 0;
    }
    EXPECT_GT(failures, 100);  // the damage reached the failures
    if (GetParam().units && *GetParam().units) {
        EXPECT_GT(conversions, 30);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, CorvaneSelected, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& test) {
                             QString name = QString::fromLatin1(test.param.what);
                             return name.replace(' ', '_').toStdString();
                         });

// Of several values that cannot be converted, the one reported is the
// first of the components, then of the streams, then of the blocks,
// whatever their order in the file; a fault of the plant itself comes first.
TEST(CorvaneSelectedFaults, TheFirstOfThePlantPassIsReported) {
    TempDir dir;
    WriteFile(dir.File("units.txt"), "bar = kPa 1e300\n");
    auto store = std::make_shared<MemorySettings>();
    store->Set(2, kKey, "Units", dir.File("units.txt"));
    const SettingsOpener opener = [store](const QString& path) {
        return store->Top()->OpenSubKey(path);
    };
    const QByteArray head = "CORVANE RUN 1.0\n[RUN]\n";
    const QByteArray block = "[BLOCK B1]\nmodel DRUM2\nDP = 1e10 bar\n";
    const QByteArray stream = "[STREAM S1]\nP = 5 bar\nP = 1e10 bar\n[STREAM S2]\nP = 2e10 bar\n";
    const QByteArray component = "[COMPONENT A]\nPC = 1e20 bar\n";
    const struct {
        QByteArray text;
        const char* expected;
    } cases[] = {
        {head + block + stream + component + "[END]\n",
         "component A, result PC: expected a value that stays"},
        {head + block + stream + "[END]\n",
         "stream S1, result P: expected a value that stays a number in kPa, found 1e10 bar"},
        {head + block + "[END]\n", "block B1, result DP"},
        {head + block + stream + "[STREAM S3]\nname S1\n[END]\n", "stream name S1 is used twice"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("f.crv"), c.text);
        CorvaneReader reader(opener, PluginFolder());
        WholePlantReader whole(opener);
        const QString failure = ReaderAnswers(reader, dir.File("f.crv"), kKey);
        EXPECT_EQ(failure.toStdString(),
                  ReaderAnswers(whole, dir.File("f.crv"), kKey).toStdString());
        EXPECT_TRUE(failure.contains(QLatin1String(c.expected))) << failure.toStdString();
    }
}
