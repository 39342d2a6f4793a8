/*
 * Builds a complete made-up simulation from a size and a seed. One random generator runs through
 * every step, so the order and number of draws are part of the result: an extra draw anywhere
 * changes all that follows for the same seed. Blocks come first because streams pick their ends
 * among them, add ports to them and take sheets and line positions from them. Links come last, as
 * they refer to finished streams by id.
 */
#include "PlantGenerator.h"

#include "NumberText.h"

#include <algorithm>
#include <cmath>

namespace {

// splitmix64: small, fast and the same on every platform and library,
// unlike the standard distributions.
class Random {
public:
    // Any seed will do, zero included, since the state moves on by a constant before it is mixed.
    explicit Random(std::uint64_t seed) : m_State(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_State += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The shift keeps the top 53 bits, as many as a double holds exactly, and the divisor is 2^53,
    // so the result stays below 1.
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    // For n of zero or less nothing is drawn, so the sequence does not advance. Otherwise the
    // result is 0 to n - 1 and fits as an index.
    int Below(int n) { return n <= 0 ? 0 : int(Next() % std::uint64_t(n)); }
    // Draws once whatever p is; 0 never succeeds and 1 always does, because Unit() stays below 1.
    bool Chance(double p) { return Unit() < p; }

private:
    std::uint64_t m_State;
};

// Rounded to a few significant digits, as a simulator prints them.
QString Value(double v, int digits = 5) {
    // Zero has no logarithm, so it is dealt with before the scale is worked out.
    if (v == 0) return QStringLiteral("0");
    // For 1234.567 and 5 digits the exponent is 3, the scale 10^(4 - 3) = 10, and 12345.67 rounds
    // to 12346, giving 1234.6.
    const double scale = std::pow(10.0, digits - 1 - int(std::floor(std::log10(std::fabs(v)))));
    return simreaders::NumberText(std::round(v * scale) / scale);
}

// The flags decide which results a block gets. Several kinds share a prefix, so the running number
// is what makes a block's id unique.
struct BlockKind {
    const char* type;
    const char* prefix;
    int inlets, outlets;
    bool duty, power, column;
};

// Corvane's model codes, the widest set of the three simulators.
const BlockKind kKinds[] = {
    {"TRAYCOL", "T", 1, 2, true, false, true},   {"PACKCOL", "T", 1, 2, true, false, true},
    {"SHORTCUT", "T", 1, 2, true, false, true},  {"SIDECOL", "T", 1, 3, true, false, true},
    {"MULTICOL", "T", 2, 3, true, false, true},  {"CRUDECOL", "T", 1, 4, true, false, true},
    {"NONEQCOL", "T", 1, 2, true, false, true},  {"LLECOL", "T", 2, 2, true, false, true},
    {"HXSIMPLE", "E", 1, 1, true, false, false}, {"HXSHELL", "E", 2, 2, true, false, false},
    {"HXMULTI", "E", 3, 3, true, false, false},  {"CMPSINGLE", "K", 1, 1, false, true, false},
    {"CMPMULTI", "K", 1, 2, false, true, false}, {"DRUM2", "V", 1, 2, false, false, false},
    {"DRUM3", "V", 1, 3, false, false, false},   {"CENTPUMP", "P", 1, 1, false, true, false},
    {"CENTRIF", "X", 1, 2, false, false, false},
};

const char* const kComponentNames[] = {"WATER",    "METHANE",  "ETHANE",  "PROPANE",
                                       "NBUTANE",  "NPENTANE", "NHEXANE", "CO2",
                                       "NITROGEN", "H2S",      "IBUTANE", "IPENTANE"};

// "Main" is there even for a count of zero; 3 gives Main, Area-02, Area-03.
QStringList SheetNames(int count) {
    QStringList sheets{QStringLiteral("Main")};
    for (int i = 2; i <= count; ++i)
        sheets << QStringLiteral("Area-%1").arg(i, 2, 10, QLatin1Char('0'));
    return sheets;
}

std::vector<simdata::Component> Components(int count, Random& random) {
    std::vector<simdata::Component> components;
    const int named = int(std::size(kComponentNames));
    for (int i = 0; i < count; ++i) {
        simdata::Component component;
        // The twelve names are used in table order, then numbering carries on from the position:
        // the thirteenth component is COMP0013.
        component.name = i < named ? QString::fromLatin1(kComponentNames[i])
                                   : QStringLiteral("COMP%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        component.results.push_back({"MW", Value(random.Between(2, 250)), "", ""});
        // Every fourth component gets MW alone, so code that uses the plant must cope with missing
        // TC and PC.
        if (i % 4 != 3) {
            component.results.push_back({"TC", Value(random.Between(30, 800)), "K", ""});
            component.results.push_back({"PC", Value(random.Between(1000, 22000)), "kPa", ""});
        }
        components.push_back(std::move(component));
    }
    return components;
}

struct Placed {
    float x = 0, y = 0;
};

}  // namespace

simdata::Simulation GeneratePlant(const PlantSize& size, std::uint64_t seed) {
    Random random(seed);
    simdata::Simulation sim;
    sim.runName = QStringLiteral("GEN-%1").arg(seed);
    sim.runDate = QStringLiteral("2026-11-30 14:05");
    sim.runDescription = QStringLiteral("Generated plant: %1 streams, %2 blocks, seed %3")
                             .arg(size.streams)
                             .arg(size.blocks)
                             .arg(seed);
    sim.diagramValue = 1;
    // At least one sheet is kept, since blocks index this list and loose streams take its first
    // entry.
    sim.sheets = SheetNames(std::max(1, size.sheets));
    sim.components = Components(std::max(0, size.components), random);

    // Blocks, spread over the sheets in runs, laid out on a grid per sheet.
    const int sheetCount = int(sim.sheets.size());
    // These run parallel to sim.blocks, one entry per block added in the same pass, so a block's
    // index serves for all of them.
    std::vector<Placed> placed;
    std::vector<int> nextInlet, nextOutlet;
    std::vector<int> perSheet(size_t(sheetCount), 0);
    for (int i = 0; i < size.blocks; ++i) {
        const BlockKind& kind = kKinds[random.Below(int(std::size(kKinds)))];
        simdata::Block block;
        block.id = QStringLiteral("%1-%2")
                       .arg(QLatin1String(kind.prefix))
                       .arg(i + 1, 4, 10, QLatin1Char('0'));
        block.type = QString::fromLatin1(kind.type);
        block.name = block.id;
        // Ten blocks on three sheets fall in runs of 4, 3 and 3. The product is taken in 64 bits
        // so that large plants do not overflow, and the last index still stays below sheetCount.
        const int sheet = int(std::int64_t(i) * sheetCount / std::max(1, size.blocks));
        block.sheet = sim.sheets[sheet];
        if (kind.duty)
            block.results.push_back({"DUTY", Value(random.Between(-8000, 8000)), "kW", ""});
        if (kind.power)
            block.results.push_back({"POWER", Value(random.Between(5, 5000)), "kW", ""});
        block.results.push_back({"PDROP", Value(random.Between(0, 150)), "kPa", ""});
        if (kind.column) {
            block.results.push_back({"NSTAGES", QString::number(5 + random.Below(60)), "", ""});
            block.results.push_back({"RR", Value(random.Between(0.2, 6), 3), "", ""});
        }
        if (random.Chance(size.errorShare))
            block.errors << QStringLiteral("%1 did not converge after %2 iterations")
                                .arg(block.id)
                                .arg(20 + random.Below(80));
        const int slot = perSheet[size_t(sheet)]++;
        // Rows hold 25 symbols, counted per sheet: slot 27 is column 2 of row 1, at x = 100 + 320
        // = 420 and y = 220.
        placed.push_back({float(100 + 160 * (slot % 25)), float(100 + 120 * (slot / 25))});
        simdata::SymbolPlacement symbol;
        symbol.objectId = block.id;
        symbol.sheet = block.sheet;
        symbol.graphic.Name = block.name;
        symbol.graphic.Symbol = block.type;
        symbol.graphic.X = placed.back().x;
        symbol.graphic.Y = placed.back().y;
        symbol.graphic.Scale = 1;
        symbol.graphic.Rotate = float(90 * random.Below(4));
        symbol.graphic.LabelX = symbol.graphic.X;
        symbol.graphic.LabelY = symbol.graphic.Y + 30;
        sim.symbols.push_back(symbol);
        // The block is moved away here, so the symbol has to copy its id, sheet and type
        // beforehand.
        sim.blocks.push_back(std::move(block));
        nextInlet.push_back(0);
        nextOutlet.push_back(0);
    }

    // Streams: a stream leaves the block before it in a chain and enters a
    // later one, so every port carries one stream; feeds and products hang
    // loose at one end.
    const int blockCount = int(sim.blocks.size());
    for (int i = 0; i < size.streams; ++i) {
        simdata::Stream stream;
        stream.id = QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        stream.name = stream.id;
        int from = -1, to = -1;
        if (blockCount > 0) {
            // Below 0.1 the stream is a feed with only a target, from 0.1 to 0.2 a product with
            // only a source, and above that it has both. Without blocks both ends stay -1.
            const double role = random.Unit();
            if (role >= 0.1) from = random.Below(blockCount);
            if (role < 0.1 || role >= 0.2) to = random.Below(blockCount);
            // Nine in ten pairs that span two sheets are aimed again, one to three blocks past the
            // source, which is mostly on the same sheet because sheets are filled in runs. The cap
            // keeps the index inside sim.blocks.
            if (from >= 0 && to >= 0 &&
                sim.blocks[size_t(from)].sheet != sim.blocks[size_t(to)].sheet &&
                random.Chance(0.9))
                to = std::min(blockCount - 1, from + 1 + random.Below(3));
        }
        // Port numbers start at 1 and rise with each stream, so no name repeats on a block; the
        // flag is false for an outlet and true for an inlet.
        if (from >= 0)
            sim.blocks[size_t(from)].ports.push_back(
                {stream.id, false, QStringLiteral("OUT%1").arg(++nextOutlet[size_t(from)])});
        if (to >= 0)
            sim.blocks[size_t(to)].ports.push_back(
                {stream.id, true, QStringLiteral("IN%1").arg(++nextInlet[size_t(to)])});
        stream.sheet = from >= 0 ? sim.blocks[size_t(from)].sheet
                       : to >= 0 ? sim.blocks[size_t(to)].sheet
                                 : sim.sheets.first();

        // About 30% are all vapour, 35% all liquid and 35% in between. Later draws happen only
        // when the earlier ones miss, so streams use up different numbers of draws.
        const double vfrac = random.Chance(0.3) ? 1.0 : random.Chance(0.5) ? 0.0 : random.Unit();
        const double moles = random.Between(1, 5000);
        stream.results.push_back({"TEMP", Value(random.Between(250, 700)), "K", ""});
        stream.results.push_back({"PRES", Value(random.Between(100, 15000)), "kPa", ""});
        stream.results.push_back({"VFRAC", Value(vfrac, 4), "", ""});
        // The factor acts as a molar mass in kg/kmol, which keeps mass and mole flow consistent.
        stream.results.push_back({"MASSFLOW", Value(moles * random.Between(15, 120)), "kg/h", ""});
        stream.results.push_back({"MOLEFLOW", Value(moles), "kmol/h", ""});
        stream.results.push_back({"ENTHALPY", Value(random.Between(-50000, 20000)), "kW", ""});
        // Each flow is below moles / n, so together they stay under the total instead of adding up
        // to it: with four components and 1000 kmol/h, each is under 250. Without components the
        // loop, and so the division, is skipped.
        for (const auto& component : sim.components)
            stream.results.push_back({"COMPFLOW",
                                      Value(moles * random.Unit() / double(sim.components.size())),
                                      "kmol/h", component.name});
        if (vfrac < 1) {
            stream.results.push_back({"LIQDENS", Value(random.Between(450, 1050)), "kg/m3", ""});
            stream.results.push_back({"LIQVISC", Value(random.Between(0.1, 40), 4), "cP", ""});
        }

        simdata::LinePlacement line;
        line.objectId = stream.id;
        line.sheet = stream.sheet;
        line.graphic.Name = stream.name;
        const Placed start =
            from >= 0 ? placed[size_t(from)] : Placed{20, float(40 + 10 * (i % 50))};
        // A target on another sheet has its position on that sheet's grid, so the line ends in a
        // stub 80 to the right, as it does for a product.
        const Placed end = to >= 0 && sim.blocks[size_t(to)].sheet == stream.sheet
                               ? placed[size_t(to)]
                               : Placed{start.x + 80, start.y};
        // Horizontal to halfway, vertical, then horizontal again: from (100, 100) to (420, 220)
        // the line turns at (260, 100) and (260, 220).
        line.graphic.Points.push_back(GraphicPoint{start.x, start.y});
        line.graphic.Points.push_back(GraphicPoint{(start.x + end.x) / 2, start.y});
        line.graphic.Points.push_back(GraphicPoint{(start.x + end.x) / 2, end.y});
        line.graphic.Points.push_back(GraphicPoint{end.x, end.y});
        line.graphic.LabelX = (start.x + end.x) / 2;
        line.graphic.LabelY = (start.y + end.y) / 2;
        sim.lines.push_back(std::move(line));
        sim.streams.push_back(std::move(stream));
    }

    // A link needs two different streams; with just one, the step to the next stream below would
    // come back to the same one. The count is cut to a whole number.
    const int links = size.streams > 1 ? int(size.streams * size.linkShare) : 0;
    for (int i = 0; i < links; ++i) {
        const int a = random.Below(size.streams);
        int b = random.Below(size.streams);
        // On a tie the next stream is taken, wrapping from the last to the first, so no stream is
        // linked to itself.
        if (b == a) b = (a + 1) % size.streams;
        sim.links.push_back({sim.streams[size_t(a)].id, sim.streams[size_t(b)].id,
                             random.Chance(0.5) ? QStringLiteral("Tie") : QStringLiteral("Merge")});
    }
    return sim;
}
