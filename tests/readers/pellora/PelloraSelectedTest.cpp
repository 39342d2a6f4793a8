#include "PelloraParser.h"
#include "PelloraReader.h"
#include "PelloraTestSupport.h"
#include "PelloraWriter.h"
#include "PlantGenerator.h"
#include "readers/common/DamagedLines.h"
#include "readers/common/ReaderAnswers.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QFile>
#include <QStringList>

#include <random>

#include <gtest/gtest.h>

// The reader selects and converts each result as its streaming pass meets
// it; the reader that parses the whole plant first and then selects and
// converts every object's results answers the same: the same values,
// names and units, or the same first failure, on generated plants, the
// demo file and damaged files.
namespace {

const QString kKey = QStringLiteral("Simulators\\Pellora");

// Parses the whole plant, then selection and conversion over it.
class WholePlantReader : public SimulationReader {
public:
    using SimulationReader::SimulationReader;

protected:
    simdata::Simulation Parse(const QString& path,
                              const simreaders::ReaderSettings& settings) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw Failure("cannot read " + path);
        return pellora::ParsePellora(file.readAll(), path,
                                     settings.SchemaFile().isEmpty()
                                         ? pellora::PelloraSchema()
                                         : pellora::PelloraSchema::Load(settings.SchemaFile()));
    }
    QString Locate(simreaders::SourcePart part, size_t index, size_t item) const override {
        return pellora::PelloraItemPath(int(part), index, item);
    }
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
     "K = C 1 -273.15\nkPa = bar 0.01\nkW = W 1e300\nkmol/h = mol/s 0.2777777777777778\n"
     "kg/h = g/h 1000\ncP = Pa.s 0.001 5\n!x = y 2\n",
     "[Stream]\nTEMP = T\nPRES\nCOMPFLOW = FLOW\nVFRAC = TEMP\nPHASE\n[Block]\nDUTY = Q\n*\n"
     "[Component]\nTC\nMW = MOLW\n"},
};

class PelloraSelected : public ::testing::TestWithParam<SettingsCase> {
protected:
    void SetUp() override {
        const SettingsCase& setup = GetParam();
        auto store = std::make_shared<MemorySettings>();
        store->Set(2, kKey, "SERVER", PelloraReader::kServerName);
        const auto value = [&](const char* name, const char* text, const char* shipped) {
            if (!text) return store->Set(2, kKey, name, SourcePath(shipped));
            if (!*text) return;
            const QString file = dir.File(QString::fromLatin1(name) + ".txt");
            WriteFile(file, text);
            store->Set(2, kKey, name, file);
        };
        value("Units", setup.units, "readers/pellora/data/units.txt");
        value("Properties", setup.properties, "readers/pellora/data/properties.txt");
        store->Set(2, kKey, "Schema", SourcePath("readers/pellora/data/schema.json"));
        opener = [store](const QString& path) { return store->Top()->OpenSubKey(path); };
    }

    // Both readers on the same bytes; the answers, for a count of outcomes.
    QString ExpectSame(const QByteArray& bytes, const std::string& what) {
        const QString path = dir.File("plant.pel");
        WriteFile(path, bytes);
        PelloraReader reader(opener);
        WholePlantReader whole(opener);
        const QString expected = ReaderAnswers(whole, path, kKey, {QStringLiteral("Main")});
        const QString answered = ReaderAnswers(reader, path, kKey, {QStringLiteral("Main")});
        EXPECT_EQ(answered.toStdString(), expected.toStdString()) << what;
        return expected;
    }

    TempDir dir;
    SettingsOpener opener;
};

// What the damage puts in: values, units, whole lines.
const char* const kValues[] = {"1e308",
                               "-1e308",
                               "7e307",
                               "\"abc\"",
                               "null",
                               "\"\"",
                               "1e-400",
                               "1e999",
                               "-0",
                               "0.5",
                               "12345678901234567890",
                               "\"1.5\"",
                               "true",
                               "[1]",
                               "{}",
                               "-1e-320"};
const char* const kUnits[] = {"\"kW\"", "\"K\"", "\"\"", "\"!x\"", "\"kPa\"", "\"C\"", "\"cP\""};
const char* const kLines[] = {"{\"id\": \"S00001\", \"results\": []},",
                              "[\"TEMP\", 1, \"K\"],",
                              "]},",
                              "{",
                              "[\"PHASE\", \"LIQUID\", \"!x\"],",
                              "{\"name\": \"WATER\", \"results\": []},"};

// A damaged copy of a plant's text: a result's value or unit changed, a
// line dropped, repeated or replaced, the file cut short; or only values
// and units changed, many of them past what a conversion keeps finite.
QByteArray Damaged(const QByteArray& bytes, std::mt19937& random, bool valuesOnly) {
    return DamagedLines(bytes, random, valuesOnly, kLines, [&](QByteArray& line, auto pick) {
        // A result line ["NAME", value, "unit", ...]: its value, now and
        // then its unit.
        QByteArray body = line.trimmed();
        const QByteArray close = body.endsWith("],") ? "]," : body.endsWith(']') ? "]" : "";
        body.chop(close.size());
        QList<QByteArray> items = body.split(',');
        if (!body.startsWith("[\"") || close.isEmpty() || items.size() < 2) return false;
        const size_t values = valuesOnly ? 3 : std::size(kValues);
        items[1] = QByteArray(" ") + kValues[size_t(pick()) % values];
        if (pick() < 50) {
            items = items.mid(0, 2);
            items << QByteArray(" ") + kUnits[size_t(pick()) % std::size(kUnits)];
        }
        line = "      " + items.join(',') + close;
        return true;
    });
}

}  // namespace

TEST_P(PelloraSelected, AnswersAsTheWholePlantPassOnGeneratedPlants) {
    for (int seed = 1; seed <= 3; ++seed) {
        PlantSize size;
        size.streams = 1000 * seed;
        size.blocks = 300 * seed;
        size.components = 5 + 5 * seed;
        const QString plant = ExpectSame(PelloraText(GeneratePlant(size, std::uint64_t(seed))),
                                         "plant " + std::to_string(seed));
        EXPECT_FALSE(plant.startsWith("failure")) << plant.left(300).toStdString();
    }
    QFile demo(SourcePath("examples/plant/demo.pel"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    ExpectSame(demo.readAll(), "demo");
}

TEST_P(PelloraSelected, FailsAsTheWholePlantPassOnDamagedFiles) {
    PlantSize size;
    size.streams = 120;
    size.blocks = 40;
    size.components = 6;
    const QByteArray text = PelloraText(GeneratePlant(size, 11));
    std::mt19937 random(2412);
    int failures = 0, conversions = 0;
    for (int file = 0; file < 300; ++file) {
        const QString outcome = ExpectSame(Damaged(text, random, file % 2 == 0),
                                           "damaged file " + std::to_string(file));
        failures += outcome.startsWith("failure") ? 1 : 0;
        conversions += outcome.contains("expected a value that stays a number") ? 1 : 0;
    }
    EXPECT_GT(failures, 60);  // the damage reached the failures
    if (GetParam().units && *GetParam().units) {
        EXPECT_GT(conversions, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, PelloraSelected, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& test) {
                             QString name = QString::fromLatin1(test.param.what);
                             return name.replace(' ', '_').toStdString();
                         });

// Of several values that cannot be converted, the one reported is the
// first of the components, then of the streams, then of the blocks,
// whatever their order in the file and wherever an object's name stands
// among its keys; a fault of the plant itself comes first.
TEST(PelloraSelectedFaults, TheFirstOfThePlantPassIsReported) {
    TempDir dir;
    WriteFile(dir.File("units.txt"), "bar = kPa 1e300\n!t = K 1 273.15\n");
    WriteFile(dir.File("properties.txt"), "[Stream]\nP = PRES\nT\n");
    auto store = std::make_shared<MemorySettings>();
    store->Set(2, kKey, "Units", dir.File("units.txt"));
    store->Set(2, kKey, "Properties", dir.File("properties.txt"));
    const SettingsOpener opener = [store](const QString& path) {
        return store->Top()->OpenSubKey(path);
    };
    const QByteArray head = R"({"format": "pellora-results", "version": 1, "run": {"name": "R"},)";
    const QByteArray blocks =
        R"("blocks": [{"results": [["DP", 1e10, "bar"]], "id": "B1", "type": "DRUM"}])";
    const QByteArray streams =
        R"("streams": [{"results": [["P", 5, "bar"], ["P", 1e10, "bar"], ["T", "hot", "!t"]],)"
        R"( "id": "S1"}, {"id": "S2", "results": [["P", 2e10, "bar"]]}])";
    const QByteArray components =
        R"("components": [{"results": [["PC", 1e20, "bar"]], "name": "A"}])";
    const QByteArray twice = R"(, {"id": "S3", "name": "S1"}])";
    const struct {
        QByteArray text;
        const char* expected;
    } cases[] = {
        {head + blocks + "," + streams + "," + components + "}",
         "component A, result PC: expected a value that stays"},
        {head + blocks + "," + streams + "}",
         "stream S1, result PRES: expected a value that stays a number in kPa"},
        {head +
             R"("streams": [{"results": [["T", "hot", "!t"], ["P", 1e10, "bar"]], "id": "S9"}]})",
         "stream S9, result T: expected a number to convert from !t to K, found \"hot\""},
        {head + blocks + "}", "block B1, result DP: expected a value that stays a number in kPa"},
        {head + blocks + "," + streams.chopped(1) + twice + "}", "stream name S1 is used twice"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("f.pel"), c.text);
        PelloraReader reader(opener);
        WholePlantReader whole(opener);
        const QString failure =
            ReaderAnswers(reader, dir.File("f.pel"), kKey, {QStringLiteral("Main")});
        EXPECT_EQ(
            failure.toStdString(),
            ReaderAnswers(whole, dir.File("f.pel"), kKey, {QStringLiteral("Main")}).toStdString());
        EXPECT_TRUE(failure.contains(QLatin1String(c.expected))) << failure.toStdString();
    }
}
