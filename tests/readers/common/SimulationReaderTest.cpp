/*
 * Tests SimulationReader through a subclass whose Parse hands back a plant held in memory, so that
 * checking, unit conversion and lookups run on data the test chooses. The usual path is to set the
 * plant and any tables, call OpenResults, which parses and checks, and then ask for objects by id.
 * Answers are compared with fixed values, with a table built in the test, or with those of the
 * same plant handed over in another form. The fixture supplies a temporary folder, a file that
 * exists and settings kept in memory.
 */
#include "FileKind.h"
#include "SimulationReader.h"
#include "TinyPlant.h"

#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <QFile>

#include <QHash>
#include <QSet>

#include <random>
#include <tuple>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Answers a fixed plant for any file that exists.
class TinyReader : public SimulationReader {
public:
    using SimulationReader::SimulationReader;
    // Open to the tests, which change it before OpenResults; a later change is seen only at the
    // next opening.
    simdata::Simulation plant = TinyPlant();
    using SimulationReader::ReplaceGraphics;

protected:
    // Ignores the path and the settings and returns a copy, so a test can go on comparing answers
    // with plant after the file is opened.
    simdata::Simulation Parse(const QString&, const simreaders::ReaderSettings&) override {
        return plant;
    }
};

// GoogleTest builds a new fixture for each test, so files and settings do not carry over from one
// to the next.
class SimulationReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile file(dir.File("tiny.res"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content does not matter, because TinyReader's Parse does not look at it; the file
        // only has to be there.
        file.write("x");
        path = file.fileName();
    }
    // The opener holds a share of the settings, not a copy of their content: they stay alive as
    // long as the opener does, and it sees values set after it was made.
    SettingsOpener Opener() {
        return [store = settings](const QString& keyPath) {
            return store->Top()->OpenSubKey(keyPath);
        };
    }
    // Units and Properties files of these texts, set for the tiny reader.
    void UseTables(const QByteArray& units, const QByteArray& properties) {
        for (const auto& [name, file, text] :
             {std::tuple{"Units", "units.txt", units}, {"Properties", "props.txt", properties}}) {
            QFile out(dir.File(file));
            // A failed ASSERT leaves this helper only; the calling test is marked as failed but
            // runs on.
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
            // Each table is found through its file name, stored under the key path that the test
            // then gives to OpenResults.
            settings->Set(2, "Simulators\\Tiny", name, out.fileName());
        }
    }
    TempDir dir;
    QString path;
    std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
};

// Runs any callable and gives the Failure's description, or an empty text if none was raised. A
// test for a raise must therefore look for a text that is not empty.
template <typename T>
QString FailureOf(T&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace

// Opens with an empty settings path, so names, values and units come back as the plant holds them.
TEST_F(SimulationReaderTest, AnswersFromThePlant) {
    TinyReader reader(Opener());
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    EXPECT_EQ(reader.RunName(), "TINY");
    EXPECT_EQ(reader.RunDate(), "2026-11-30 14:05");
    EXPECT_EQ(reader.RunDescription(), "Tiny plant");
    EXPECT_EQ(reader.DiagramValue(), 2.5);
    EXPECT_EQ(reader.SheetNames(), QStringList({"Main", "Compression"}));
    EXPECT_EQ(reader.OpenGraphics(path), ResultsReader::kGraphicsReady);

    const auto streams = reader.StreamIds();
    ASSERT_EQ(streams.Count(), 3);
    EXPECT_EQ(streams.Item(1).id, "S1");
    EXPECT_EQ(streams.Item(1).DisplayName, "FEED");
    // Items count from 1, so with three streams Item(4) is the first one past the end, and it
    // raises.
    EXPECT_THROW(streams.Item(4), Failure);
    const auto blocks = reader.BlockIds();
    ASSERT_EQ(blocks.Count(), 2);
    EXPECT_EQ(blocks.Item(2).BlockType, "CMPSINGLE");
    EXPECT_EQ(blocks.Item(2).SubID, "1");
    EXPECT_EQ(reader.ComponentIds().Item(2), "METHANE");

    EXPECT_EQ(reader.GetComponent("WATER").Results.at(0).Value, "18.015");
    const auto feed = reader.GetStream("S1");
    ASSERT_EQ(feed.Results.size(), 2u);
    EXPECT_EQ(feed.Results[1].ComponentID, "WATER");
    const auto drum = reader.GetBlock("V-100", "1", "DRUM2");
    EXPECT_EQ(drum.ErrorKeys, QStringList({"does not converge"}));
    // A sheet imported as a block.
    EXPECT_TRUE(reader.GetBlock("Compression", "1", "HIERARCHY").Results.empty());
}

// Tells an empty answer from a raise: an object the plant knows, but which has nothing on the
// sheet asked for, gives an empty answer. The next test covers unknown ids, which raise.
TEST_F(SimulationReaderTest, ConnectivityAndGraphicsPerSheet) {
    TinyReader reader(Opener());
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    const auto drum = reader.GetBlockConnectivity("V-100", "1", "Main");
    ASSERT_TRUE(drum);
    EXPECT_EQ(drum->Name, "V-100");
    ASSERT_EQ(drum->Ports.size(), 2u);
    EXPECT_EQ(drum->Ports[0].StreamName, "FEED");  // the DisplayName, not the id
    EXPECT_TRUE(drum->Ports[0].IsInlet);
    EXPECT_EQ(drum->Ports[1].PortName, "VAP");
    EXPECT_FALSE(reader.GetBlockConnectivity("V-100", "1", "Compression"));
    EXPECT_TRUE(reader.GetBlockConnectivity("K-100", "1", "Compression"));
    // Compression is a sheet that also answers as a block; it has no connectivity, yet asking for
    // it does not raise.
    EXPECT_FALSE(reader.GetBlockConnectivity("Compression", "1", "Main"));

    const auto symbol = reader.GetBlockGraphic("V-100", "1", "Main");
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->Symbol, "DRUM");
    // K-100 is on this sheet but has no symbol there, so the answer is empty.
    EXPECT_FALSE(reader.GetBlockGraphic("K-100", "1", "Compression"));
    const auto line = reader.GetStreamGraphic("S1", "Main");
    ASSERT_TRUE(line);
    ASSERT_EQ(line->PointCount(), 3);
    // A point can be without a value and still count, so PointCount is 3 and a caller must test a
    // point before using it.
    EXPECT_FALSE(line->Points[1]);
    EXPECT_FALSE(reader.GetStreamGraphic("S1", "Compression"));

    const auto links = reader.StreamLinks();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 1u);
    EXPECT_EQ(links->at(0).FirstStream, "GAS1");
    EXPECT_EQ(links->at(0).SecondStream, "GAS2");
    EXPECT_EQ(links->at(0).Kind, "Tie");
}

TEST_F(SimulationReaderTest, UnknownIdsAndClosedReaderRaise) {
    TinyReader reader(Opener());
    // Before any file is opened, a question raises instead of giving an empty name.
    EXPECT_TRUE(
        FailureOf([&] { reader.RunName(); }).contains("No simulation results file is open"));
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    EXPECT_EQ(FailureOf([&] { reader.GetStream("S9"); }), "Stream S9 is not in " + path);
    // V-100 exists with SubID 1, so this shows that the SubID is part of what identifies a block.
    EXPECT_EQ(FailureOf([&] { reader.GetBlock("V-100", "2", "DRUM2"); }),
              "Block V-100 (SubID 2) is not in " + path);
    EXPECT_EQ(FailureOf([&] { reader.GetComponent("ARGON"); }),
              "Component ARGON is not in " + path);
    EXPECT_FALSE(FailureOf([&] { reader.GetStreamGraphic("S9", "Main"); }).isEmpty());
    EXPECT_FALSE(FailureOf([&] { reader.GetBlockConnectivity("X", "1", "Main"); }).isEmpty());
    // Closing puts the reader back to refusing questions, though it answered them a moment before.
    reader.CloseResults();
    EXPECT_FALSE(FailureOf([&] { reader.StreamIds(); }).isEmpty());
}

TEST_F(SimulationReaderTest, MissingFileIsNotOpened) {
    TinyReader reader(Opener());
    // A missing file is answered with false, not with a raise; callers have to look at the result.
    EXPECT_FALSE(reader.OpenResults(dir.File("absent.res"), QString()));
    EXPECT_FALSE(reader.IsOpen());
}

// A folder, a FIFO or a device is named for what it is, and never read
// (a FIFO would block the open, a device never end).
TEST_F(SimulationReaderTest, APathThatIsNoRegularFileSaysWhatItIs) {
    const QString fifo = dir.File("results.fifo");
    // mkfifo returns 0 on success. The test stops if the FIFO could not be made, since the path
    // would then count as missing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* kind;
    } cases[] = {{dir.Path(), "a folder"},
                 {fifo, "a FIFO (named pipe)"},
                 {QStringLiteral("/dev/zero"), "a device"}};
    for (const auto& c : cases) {
        // A new reader for each path, so that IsOpen below speaks of this attempt alone.
        TinyReader reader(Opener());
        EXPECT_EQ(FailureOf([&] { reader.OpenResults(c.path, QString()); }).toStdString(),
                  (c.path + " is " + c.kind + ", not a results file").toStdString());
        EXPECT_FALSE(reader.IsOpen());
    }
}

TEST(ReadResultsFile, ReadsARegularFileAndRefusesAFifoWithoutBlocking) {
    TempDir dir;
    const QString fifo = dir.File("results.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing it.
    EXPECT_EQ(FailureOf([&] { simreaders::ReadResultsFile(fifo); }),
              fifo + " is a FIFO (named pipe), not a results file");
    QFile file(dir.File("plain.res"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("abc");
    // QFile buffers what is written; closing it brings the three bytes to disk before they are
    // read back through another handle.
    file.close();
    EXPECT_EQ(simreaders::ReadResultsFile(file.fileName()), QByteArray("abc"));
}

TEST_F(SimulationReaderTest, BadPlantIsRefusedAndNothingIsHeld) {
    TinyReader reader(Opener());
    // The first port now names a stream the plant does not have, a fault found by the check after
    // Parse has returned.
    reader.plant.blocks[0].ports[0].StreamName = "S9";
    EXPECT_TRUE(FailureOf([&] {
                    reader.OpenResults(path, QString());
                }).startsWith(path + ", block 1, port 1:"));
    // The check comes before the reader counts as open, so a refused plant leaves nothing to ask
    // about.
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(SimulationReaderTest, SettingsConvertUnitsAndSelectProperties) {
    // A unit line gives the new unit, a factor and an optional offset: 40 C becomes 40 * 1 +
    // 273.15 = 313.15 K, and 0.5 bar becomes 50 kPa. A property line picks a result and may rename
    // it, TEMP to T here.
    UseTables("C = K 1 273.15\nbar = kPa 100\n", "[Stream]\nTEMP = T\n[Block]\nPDROP\n");

    TinyReader reader(Opener());
    ASSERT_TRUE(reader.OpenResults(path, "Simulators\\Tiny"));
    const auto feed = reader.GetStream("S1").Results;
    // Without tables the feed has two results; the one that [Stream] does not list is left out.
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].Name, "T");
    EXPECT_EQ(feed[0].Value, "313.15");
    EXPECT_EQ(feed[0].Unit, "K");
    const auto drum = reader.GetBlock("V-100", "1", "DRUM2").Results;
    ASSERT_EQ(drum.size(), 1u);
    EXPECT_EQ(drum[0].Value, "50");
    EXPECT_EQ(drum[0].Unit, "kPa");
}

TEST_F(SimulationReaderTest, ReplacedGraphicsAreCheckedAndAnswered) {
    TinyReader reader(Opener());
    ASSERT_TRUE(reader.OpenResults(path, QString()));
    simdata::LinePlacement line;
    line.objectId = "S3";
    line.sheet = "Compression";
    // Both kinds of graphics are replaced at once: the empty first list takes away the symbols
    // that the plant came with.
    reader.ReplaceGraphics({}, {line});
    // V-100 is still a known block, so having lost its symbol it gives an empty answer and does
    // not raise.
    EXPECT_FALSE(reader.GetBlockGraphic("V-100", "1", "Main"));
    EXPECT_TRUE(reader.GetStreamGraphic("S3", "Compression"));
    line.objectId = "S9";
    // New graphics go through a check against the open plant, and S9 is not one of its streams.
    EXPECT_THROW(reader.ReplaceGraphics({}, {line}), Failure);
}

namespace {

// The plant as a parser that packs its results hands it over.
simdata::Simulation Packed(simdata::Simulation sim) {
    auto packed = std::make_shared<simdata::Simulation::Packed>();
    // Add is called once for each object, even one without results, so that the nth entry belongs
    // to the nth component; streams and blocks follow the same rule.
    for (auto& c : sim.components) packed->components.Add(std::exchange(c.results, {}));
    for (auto& s : sim.streams) packed->streams.Add(std::exchange(s.results, {}));
    for (auto& b : sim.blocks) packed->blocks.Add(std::exchange(b.results, {}));
    sim.packed = std::move(packed);
    return sim;
}

}  // namespace

// Results kept in each object or packed by the parser are selected,
// converted and answered alike; the first value that cannot be converted,
// in the order components, streams, blocks, is the one reported.
TEST_F(SimulationReaderTest, PackedResultsAreAnsweredAndConvertedLikeTheirVectors) {
    UseTables("C = K 1 273.15\nbar = kPa 100\n", "[Stream]\nTEMP = T\nCOMPFLOW\n");

    // Opens the plant in a new reader and writes everything it answers into one text, or gives the
    // failure message instead. Two forms of a plant can then be compared with a single equality,
    // whether they open or not.
    const auto answers = [&](const simdata::Simulation& plant) {
        TinyReader reader(Opener());
        reader.plant = plant;
        QStringList out;
        const QString failure = FailureOf([&] { reader.OpenResults(path, "Simulators\\Tiny"); });
        if (!failure.isEmpty()) return failure;
        const auto add = [&](const std::vector<SimResult>& results) {
            for (const SimResult& r : results)
                out << r.Name + '|' + r.Value + '|' + r.Unit + '|' + r.ComponentID;
            // Marks the end of one object's results; without it, a result that slipped from one
            // stream to the next would leave the text unchanged.
            out << "--";
        };
        add(reader.GetComponent("WATER").Results);
        for (const char* id : {"S1", "S2", "S3"}) add(reader.GetStream(id).Results);
        add(reader.GetBlock("V-100", "1", "DRUM2").Results);
        add(reader.GetBlock("K-100", "1", "CMPSINGLE").Results);
        return out.join('\n');
    };
    const QString plain = answers(TinyPlant());
    // Makes sure the text holds a converted value, since two equal failure messages would also
    // pass the comparison that follows.
    EXPECT_TRUE(plain.contains("T|313.15|K|")) << plain.toStdString();
    EXPECT_EQ(answers(Packed(TinyPlant())).toStdString(), plain.toStdString());

    simdata::Simulation bad = TinyPlant();
    // Two values that are not numbers, one in a block and one in a stream. The block is spoilt
    // first here, yet stream S2 must be reported, because streams are converted before blocks.
    bad.blocks[0].results[0].Value = "y";
    bad.streams[1].results[0].Value = "x";
    const QString failure = answers(bad);
    EXPECT_TRUE(failure.contains("stream S2, result T: expected a number"))
        << failure.toStdString();
    EXPECT_EQ(answers(Packed(bad)).toStdString(), failure.toStdString());
}

namespace {

// Builds the key the expected tables use. Different pairs can give the same key when a part holds
// U+001F itself.
QString Joined(const QString& a, const QString& b) {
    return a + QChar(0x1f) + b;
}

// Each way of cutting a joined text in two at one of its separators.
std::vector<std::pair<QString, QString>> Cuts(const QString& joined) {
    std::vector<std::pair<QString, QString>> cuts;
    // A text with two separators, a, b and c joined, gives two cuts: a with the rest, and the
    // first two with c. A text without any gives no cut.
    for (qsizetype k = joined.indexOf(QChar(0x1f)); k >= 0; k = joined.indexOf(QChar(0x1f), k + 1))
        cuts.push_back({joined.left(k), joined.mid(k + 1)});
    return cuts;
}

}  // namespace

// Blocks by id and SubID, symbols and lines by object and sheet, on random
// plants whose ids, SubIDs and sheets hold the separator of joined keys:
// every look, hit or miss or raise, answers as a table keyed by the joined
// text answers it.
TEST_F(SimulationReaderTest, LooksByTwoTextsAnswerAsByTheirJoinedText) {
    std::mt19937 random(41);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QString sep(QChar(0x1f));
    // Half the texts are plain, such as B3. The rest hold the separator after or before the stem,
    // with i % 3 as the number, so that they repeat and some plants are refused.
    auto part = [&](const char* stem, int i) {
        switch (pick(4)) {
            case 0:
                return QString::fromLatin1(stem) + sep + QString::number(i % 3);
            case 1:
                return QString::number(i % 3) + sep + QString::fromLatin1(stem);
            default:
                return QString::fromLatin1(stem) + QString::number(i);
        }
    };
    int opened = 0, looks = 0;
    for (int round = 0; round < 1500; ++round) {
        TinyReader reader(Opener());
        // A reference to the reader's own plant: what is filled in below is what OpenResults will
        // parse.
        simdata::Simulation& sim = reader.plant;
        sim = simdata::Simulation();
        // The sheets X+U+001F+Y and Y are chosen to clash: an id ending in U+001F+X on sheet Y
        // gives the same key as the shorter id on the sheet X+U+001F+Y.
        sim.sheets = {QStringLiteral("Main"), QStringLiteral("X") + sep + QStringLiteral("Y"),
                      QStringLiteral("Y")};
        const int n = 1 + pick(12);
        for (int i = 0; i < n; ++i) {
            simdata::Stream stream;
            stream.id = part("S", i);
            stream.name = QStringLiteral("s%1").arg(i);
            stream.sheet = sim.sheets[pick(3)];
            sim.streams.push_back(stream);
            simdata::Block block;
            block.id = part("B", i / 2);
            block.subId = pick(3) ? QString::number(i % 2) : part("1", i);
            block.name = QStringLiteral("b%1").arg(i);
            block.sheet = sim.sheets[pick(3)];
            // The value is the block's index, so an answer shows which block was found; the
            // graphics' names below serve the same purpose.
            block.results = {{"P", QString::number(i), "bar", ""}};
            sim.blocks.push_back(block);
        }
        for (int i = 0; i < n; ++i) {
            simdata::SymbolPlacement symbol;
            // About one symbol in six is of a sheet instead of a block.
            symbol.objectId = pick(6) ? sim.blocks[size_t(pick(n))].id : sim.sheets[pick(3)];
            symbol.sheet = sim.sheets[pick(3)];
            symbol.graphic.Name = QStringLiteral("sym%1").arg(i);
            sim.symbols.push_back(symbol);
            simdata::LinePlacement line;
            line.objectId = sim.streams[size_t(pick(n))].id;
            line.sheet = sim.sheets[pick(3)];
            line.graphic.Name = QStringLiteral("line%1").arg(i);
            sim.lines.push_back(line);
        }
        // Plants the check refuses (a key twice, joined) are not looked in.
        try {
            ASSERT_TRUE(reader.OpenResults(path, QString()));
        } catch (const Failure&) {
            continue;
        }
        ++opened;
        // The expected answers, by joined key. An insert would overwrite an equal key, but plants
        // with a key given twice were left out above, so each key leads to one index.
        QHash<QString, size_t> blocks, symbols, lines;
        QSet<QString> streamIds;
        for (size_t i = 0; i < sim.blocks.size(); ++i)
            blocks.insert(Joined(sim.blocks[i].id, sim.blocks[i].subId), i);
        for (size_t i = 0; i < sim.symbols.size(); ++i)
            symbols.insert(Joined(sim.symbols[i].objectId, sim.symbols[i].sheet), i);
        for (size_t i = 0; i < sim.lines.size(); ++i)
            lines.insert(Joined(sim.lines[i].objectId, sim.lines[i].sheet), i);
        for (const auto& stream : sim.streams) streamIds.insert(stream.id);

        // Every cut of every key the plant holds, and of keys it does not.
        std::vector<QString> keys;
        // Besides its own SubID, each id is joined with "1", which may or may not exist, and with
        // a lone separator, whose cuts include an empty second text.
        for (const auto& b : sim.blocks)
            for (const QString& other : {b.subId, QStringLiteral("1"), sep})
                keys.push_back(Joined(b.id, other));
        for (const auto& s : sim.streams)
            for (const QString& sheet : sim.sheets) keys.push_back(Joined(s.id, sheet));
        for (const QString& key : QStringList(symbols.keys()) + lines.keys()) keys.push_back(key);
        for (const QString& key : keys) {
            for (const auto& [first, second] : Cuts(key)) {
                ++looks;
                // Brings hit and raise into one text. Each block was given exactly one result, so
                // at(0) is there whenever the block is found.
                const auto block = [&]() -> QString {
                    try {
                        return reader.GetBlock(first, second, QStringLiteral("DRUM"))
                            .Results.at(0)
                            .Value;
                    } catch (const Failure&) {
                        return QStringLiteral("raised");
                    }
                }();
                // A cut need not be where the id really ended: a block with id B+U+001F+1 and
                // SubID 0 must also answer to the id B with SubID 1+U+001F+0, because the joined
                // text is the same.
                const auto at = blocks.constFind(Joined(first, second));
                EXPECT_EQ(block, at == blocks.constEnd() ? QStringLiteral("raised")
                                                         : QString::number(at.value()))
                    << "round " << round;
                // The sheet stays the same while the SubID varies, since a symbol is kept by
                // object and sheet alone.
                for (const QString& subId : {QStringLiteral("1"), second}) {
                    const auto symbol = [&]() -> QString {
                        try {
                            const auto graphic = reader.GetBlockGraphic(first, subId, second);
                            return graphic ? graphic->Name : QStringLiteral("none");
                        } catch (const Failure&) {
                            return QStringLiteral("raised");
                        }
                    }();
                    const auto drawn = symbols.constFind(Joined(first, second));
                    // A symbol drawn there wins, whatever the SubID. Otherwise the look raises if
                    // no such block exists and the text is not a sheet below the top one: indexOf
                    // gives -1 for no sheet and 0 for Main. For a known block or a lower sheet the
                    // answer is empty.
                    const QString expected =
                        drawn != symbols.constEnd() ? sim.symbols[drawn.value()].graphic.Name
                        : !blocks.contains(Joined(first, subId)) && sim.sheets.indexOf(first) <= 0
                            ? QStringLiteral("raised")
                            : QStringLiteral("none");
                    EXPECT_EQ(symbol, expected) << "round " << round;
                }
                const auto line = [&]() -> QString {
                    try {
                        const auto graphic = reader.GetStreamGraphic(first, second);
                        return graphic ? graphic->Name : QStringLiteral("none");
                    } catch (const Failure&) {
                        return QStringLiteral("raised");
                    }
                }();
                // Lines follow the same order: a drawn line first, then an empty answer for a
                // known stream, then a raise.
                const auto drawn = lines.constFind(Joined(first, second));
                EXPECT_EQ(line, drawn != lines.constEnd()   ? sim.lines[drawn.value()].graphic.Name
                                : streamIds.contains(first) ? QStringLiteral("none")
                                                            : QStringLiteral("raised"))
                    << "round " << round;
            }
        }
    }
    // Guards against a test that compares nothing: enough plants must pass the check and enough
    // looks must be made.
    EXPECT_GT(opened, 200) << looks;
    EXPECT_GT(looks, 5000) << opened;
}

// A plant large enough to have its streams' results made ahead: each stream
// answers its own results in the program's order, out of it, and after the
// file is opened again holding other values.
TEST_F(SimulationReaderTest, StreamsMadeAheadAnswerTheirOwnResults) {
    std::mt19937 random(5);
    TinyReader reader(Opener());
    // One reader serves all three openings. The second follows the first without a close and the
    // third comes after CloseResults, so results kept from an earlier opening would show up either
    // way.
    for (int opening = 0; opening < 3; ++opening) {
        simdata::Simulation& sim = reader.plant;
        sim = TinyPlant();
        // Blocks, links and graphics refer to the tiny plant's streams and blocks, which are gone
        // after this; left in, they would make the check refuse the plant.
        sim.blocks.clear();
        sim.links.clear();
        sim.symbols.clear();
        sim.lines.clear();
        sim.streams.clear();
        for (int i = 0; i < 700; ++i) {
            simdata::Stream stream;
            stream.id = QStringLiteral("S%1").arg(i);
            stream.name = QStringLiteral("feed%1").arg(i);
            stream.sheet = QStringLiteral("Main");
            // Each stream gets 0 to 11 results, so streams without any are among them, and one
            // stream's count does not give away the next one's.
            for (int k = int(random() % 12); k > 0; --k)
                stream.results.push_back({QStringLiteral("P%1").arg(k),
                                          QString::number(random() % 100000 + opening),
                                          QStringLiteral("K"), QString()});
            sim.streams.push_back(stream);
        }
        // A copy to compare with, separate from the plant the reader holds.
        const simdata::Simulation plant = sim;
        ASSERT_TRUE(reader.OpenResults(path, QString()));
        // First all 700 streams in order, then 300 picks at random, which jump backwards and ask
        // for some streams again.
        std::vector<size_t> order;
        for (size_t i = 0; i < plant.streams.size(); ++i) order.push_back(i);
        for (int k = 0; k < 300; ++k) order.push_back(size_t(random() % plant.streams.size()));
        for (const size_t i : order) {
            const auto results = reader.GetStream(plant.streams[i].id).Results;
            const auto& want = plant.streams[i].results;
            // Must stop the test on a mismatch, because the loop below indexes results by the
            // expected size.
            ASSERT_EQ(results.size(), want.size()) << i;
            for (size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(results[k].Name, want[k].Name);
                EXPECT_EQ(results[k].Value, want[k].Value);
                EXPECT_EQ(results[k].Unit, want[k].Unit);
            }
        }
        if (opening == 1) reader.CloseResults();
    }
}
