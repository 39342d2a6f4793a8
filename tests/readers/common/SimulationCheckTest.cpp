/*
 * Tests CheckSimulation and CheckGraphics through the text of the Failure they raise. Table tests
 * spoil one thing in a small sound plant and expect an exact message. Random tests build a plant,
 * work out the expected message from the reference check or from a plain loop, and compare it with
 * the actual one, an empty text meaning that nothing was raised. Generators start from constant
 * seeds, so a reported round can be built again. Where plants are spoilt by chance, the test also
 * bounds the number of failures, so that a generator giving only sound or only spoilt plants is
 * noticed.
 */
#include "SimulationCheck.h"
#include "SimulationCheckReference.h"
#include "TinyPlant.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using simreaders::CheckSimulation;

namespace {

// Turns the outcome of the check into a text that can be compared: the description of the Failure,
// or an empty text when the check passes. An exception of another type is not caught and fails the
// test. The messages expected below start with the file name given here.
QString FailureOf(const simdata::Simulation& sim) {
    try {
        CheckSimulation(sim, QStringLiteral("tiny.pel"));
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace

// The fault table below rests on this: it can blame a message on its one change only if the
// untouched plant passes.
TEST(SimulationCheck, AcceptsSoundPlant) {
    EXPECT_EQ(FailureOf(TinyPlant()), QString());
}

// Compares the whole message, so a change of wording, of place or of the order in which faults are
// found shows up here.
TEST(SimulationCheck, EachFaultNamesFilePlaceAndFault) {
    struct Case {
        const char* title;
        // Edits a fresh copy of the sound plant in place.
        std::function<void(simdata::Simulation&)> spoil;
        const char* expected;
    };
    // The edits index from 0 but the messages count from 1: a change to streams[2] is reported as
    // stream 3, and blocks[0].ports[1] as block 1, port 2.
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
             // A block is identified by its id together with its SubID, so both are set to those
             // of the first block.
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
        // A new plant for each case keeps one case's fault from hiding the next one's.
        simdata::Simulation sim = TinyPlant();
        c.spoil(sim);
        EXPECT_EQ(FailureOf(sim), QString::fromUtf8(c.expected)) << c.title;
    }
}

// A caller's locator supplies the text between the file name and the fault, in place of the
// default "stream 2".
TEST(SimulationCheck, LocatorNamesThePlace) {
    simdata::Simulation sim = TinyPlant();
    sim.streams[1].id = "S1";
    try {
        // The index handed to the locator counts from 0, so the second stream arrives as 1 and the
        // answer is $.streams[1].
        CheckSimulation(sim, "tiny.pel", [](simreaders::SourcePart part, size_t index, size_t) {
            EXPECT_EQ(part, simreaders::SourcePart::Stream);
            return QStringLiteral("$.streams[%1]").arg(index);
        });
        // Reached only when nothing was raised; without it a check that passes the plant would let
        // the test succeed.
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(), "tiny.pel, $.streams[1]: stream S1 is named twice");
    }
}

// Names that differ only in letter case are the same name, folded as Qt
// folds them (several letters fold onto ASCII ones): a table of pairs,
// then random names over a small alphabet, against QString's own
// case-insensitive comparison.
TEST(SimulationCheck, NamesTwiceWhateverTheirLetterCase) {
    // Builds a plant that holds nothing but component names, so a failure can come only from them.
    // The sheet "Main" is still needed, since a plant without it as top sheet is refused first.
    auto twice = [](const QStringList& names) {
        simdata::Simulation sim;
        sim.sheets = {QStringLiteral("Main")};
        for (const QString& name : names) sim.components.push_back({name, {}});
        return FailureOf(sim);
    };
    // U+212A, the Kelvin sign, folds to k, and U+017F, the long s, folds to s, so a name with a
    // letter outside ASCII can equal a purely ASCII one.
    const std::pair<const char16_t*, const char16_t*> same[] = {
        {u"water", u"WATER"},
        {u"k1", u"\u212a1"},
        {u"\u017f", u"S"},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9"}};
    for (const auto& [a, b] : same)
        EXPECT_NE(twice({QString::fromUtf16(a), QString::fromUtf16(b)}), QString())
            << QString::fromUtf16(a).toStdString();
    // Near misses: a name that is the start of another, a sharp s against ss, which folding letter
    // by letter keeps apart, and [ against {. Those two differ by 0x20 just as A and a do, so
    // folding by that bit alone would wrongly join them.
    const std::pair<const char16_t*, const char16_t*> different[] = {
        {u"water", u"wate"}, {u"ab", u"a\u00e9"}, {u"ss", u"\u00df"}, {u"a[", u"A{"}};
    for (const auto& [a, b] : different)
        EXPECT_EQ(twice({QString::fromUtf16(a), QString::fromUtf16(b)}), QString())
            << QString::fromUtf16(a).toStdString();

    // Few letters and short names make repeats frequent. The signs @, [, ` and { stand next to the
    // ASCII letter ranges, where a wrong range limit would show.
    const QString alphabet = QString::fromUtf16(u"aAbBkK@[`{\u212a\u017fsS\u00e9\u00c9\u00df");
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        QStringList names;
        for (int n = 0; n < 4; ++n) {
            QString name;
            // The length is drawn once, when the loop starts, and is one to three letters.
            for (int k = 1 + int(random() % 3); k > 0; --k)
                name += alphabet[qsizetype(random() % size_t(alphabet.size()))];
            names << name;
        }
        QString expected;
        // Finds the first name that equals an earlier one. For a, b, A, B it stops at the third,
        // expecting "component 3: component A is named twice": the later position, counted from 1,
        // and the later spelling.
        for (qsizetype i = 0; i < names.size() && expected.isEmpty(); ++i)
            for (qsizetype j = 0; j < i; ++j)
                if (names[i].compare(names[j], Qt::CaseInsensitive) == 0) {
                    expected = QStringLiteral("tiny.pel, component %1: component %2 is named twice")
                                   .arg(i + 1)
                                   .arg(names[i]);
                    // Leaves the inner loop only; the outer one ends because expected is no longer
                    // empty.
                    break;
                }
        ASSERT_EQ(twice(names).toStdString(), expected.toStdString())
            << names.join(u'|').toStdString();
    }
}

// Random plants, mostly sound but with names given twice, in another letter
// case, or holding the separator of joined keys: the check names the same
// first fault, with the same message, as the check it replaced.
TEST(SimulationCheck, SameFirstFaultAsTheEarlierCheck) {
    std::mt19937 random(13);
    // Holds the letters and digit that plain ids such as S1 and B1 are made of, so a random text
    // can hit a real id as well as miss all of them.
    const QString odd = QString::fromUtf16(u"aAkK\u212a\u00e9\u00c9\u001fS1B");
    // Gives 0 to n - 1; n must be above zero because it is the divisor.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    int failures = 0;
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + pick(30);
        // Runs from 20 to 419, so some rounds are likely to hold several faults and others none.
        const int spoil = 20 + pick(400);  // one name in spoil is a random one
        // Returns the plain name except once in spoil draws. The loop counts down from 0, 1 or 2
        // to 0, so the random text has one to three letters and is never empty.
        auto name = [&](const QString& plain) {
            if (pick(spoil) != 0) return plain;
            QString text;
            for (int k = pick(3); k >= 0; --k) text += odd[pick(int(odd.size()))];
            return text;
        };
        // Changes the letter case of the whole text: "Feed1" becomes FEED1 or feed1, either of
        // which clashes with the stream plainly named feed1.
        auto flipped = [&](QString text) { return pick(2) ? text.toUpper() : text.toLower(); };
        simdata::Simulation sim;
        sim.sheets = {QStringLiteral("Main"), QStringLiteral("Sub"), name(QStringLiteral("Low"))};
        // Draws from the plant's own sheets, so it must not be called before they are filled in.
        auto sheet = [&] { return sim.sheets[pick(int(sim.sheets.size()))]; };
        for (int i = 0; i < n; ++i)
            sim.components.push_back({name(QStringLiteral("c%1").arg(i)), {}});
        for (int i = 0; i < n; ++i) {
            simdata::Stream stream;
            stream.id = name(QStringLiteral("S%1").arg(i));
            stream.name = pick(spoil) ? QStringLiteral("feed%1").arg(i) : flipped(name("Feed1"));
            stream.sheet = sheet();
            sim.streams.push_back(stream);
        }
        // Gives the id of a stream picked at random, so the streams must exist by now. A random
        // text is rarer still than elsewhere: both this draw and the one inside name must come out
        // 0.
        auto streamId = [&] {
            const QString id = sim.streams[size_t(pick(n))].id;
            return pick(spoil) ? id : name(id);
        };
        for (int i = 0; i < n; ++i) {
            simdata::Block block;
            // i / 2 and i % 2 together give each pair once: block 4 is B2 with SubID 0, block 5 is
            // B2 with SubID 1.
            block.id = name(QStringLiteral("B%1").arg(i / 2));
            block.subId = name(QString::number(i % 2));
            block.name = pick(spoil) ? QStringLiteral("b%1").arg(i) : flipped(name("B1"));
            block.sheet = sheet();
            // Block i takes in stream i + 1, the last block wrapping round to stream 0, so in an
            // unspoilt plant no stream enters two blocks. The outlet is written as plain text: if
            // stream i was given a random id, this port names a stream that may not exist.
            block.ports = {{pick(spoil) ? sim.streams[size_t((i + 1) % n)].id : streamId(), true,
                            name(QStringLiteral("IN"))},
                           {QStringLiteral("S%1").arg(i), false, QStringLiteral("OUT")}};
            sim.blocks.push_back(block);
        }
        sim.links = {{streamId(), streamId(), QStringLiteral("Tie")}};
        for (int i = 0; i < n; ++i) {
            simdata::SymbolPlacement symbol;
            symbol.objectId = pick(spoil) ? sim.blocks[size_t(i)].id : name(sim.blocks[0].id);
            // Blocks 2 and 3 share the id B1, so their symbols go to different sheets; on one
            // sheet they would be the same symbol drawn twice.
            symbol.sheet = pick(spoil) ? sim.sheets[i % 2] : sheet();
            sim.symbols.push_back(symbol);
            simdata::LinePlacement line;
            line.objectId = pick(spoil) ? sim.streams[size_t(i)].id : streamId();
            // Normally the sheet the stream itself is on; now and then any sheet of the plant.
            line.sheet = pick(spoil) ? sim.streams[size_t(i)].sheet : sheet();
            sim.lines.push_back(line);
        }
        QString expected;
        try {
            // Leaves expected empty when the reference passes the plant, which is also what
            // FailureOf gives for a pass.
            simreaders::reference::CheckSimulation(sim, QStringLiteral("tiny.pel"));
        } catch (const Failure& failure) {
            expected = failure.Description();
            ++failures;
        }
        ASSERT_EQ(FailureOf(sim).toStdString(), expected.toStdString()) << "round " << round;
    }
    // Both sound and spoilt plants were compared.
    EXPECT_GT(failures, 200);
    EXPECT_LT(failures, 1800);
}

// Graphics drawn apart from a sound plant, on random plants whose ids and
// sheets hold the separator of joined keys and other letters: the graphics
// check raises what the whole check of the plant with those graphics
// raises, and nothing when it passes.
TEST(SimulationCheck, GraphicsApartAsTheWholeCheck) {
    std::mt19937 random(29);
    // Joining two texts by U+001F is ambiguous once a text holds it: the pair a+U+001F+b, c and
    // the pair a, b+U+001F+c give the same key. Both checks must agree on such pairs too.
    const QString odd = QString::fromUtf16(u"aAkK\u212a\u00e9\u001fS1B");
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    auto oddText = [&] {
        QString text;
        for (int k = pick(3); k >= 0; --k) text += odd[pick(int(odd.size()))];
        return text;
    };
    int failures = 0, rounds = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + pick(25);
        const int spoil = 10 + pick(300);
        simdata::Simulation plant;
        plant.sheets = {QStringLiteral("Main"), QStringLiteral("S\u001f1"), oddText()};
        // oddText can come out as the second sheet's own name, which is made of three of its
        // letters; the repeat is dropped.
        plant.sheets.removeDuplicates();
        auto sheet = [&] { return plant.sheets[pick(int(plant.sheets.size()))]; };
        for (int i = 0; i < n; ++i) {
            simdata::Stream stream;
            // The number i keeps the ids apart in either form; about one in four holds the
            // separator.
            stream.id = pick(4) ? QStringLiteral("S%1").arg(i) : QStringLiteral("S\u001f%1").arg(i);
            stream.name = QStringLiteral("feed%1").arg(i);
            stream.sheet = sheet();
            plant.streams.push_back(stream);
            simdata::Block block;
            block.id = pick(4) ? QStringLiteral("B%1").arg(i) : QStringLiteral("B\u001f%1").arg(i);
            block.sheet = sheet();
            plant.blocks.push_back(block);
        }
        // Only plants that pass on their own are given graphics apart.
        if (!FailureOf(plant).isEmpty()) continue;
        // Counts only the plants that reach the comparison, so the limits at the end are shares of
        // these and not of all 3000.
        ++rounds;
        std::vector<simdata::SymbolPlacement> symbols;
        std::vector<simdata::LinePlacement> lines;
        // From none up to 2n - 1 symbols, and as many lines, so that an empty set of graphics is
        // covered as well.
        for (int i = pick(2 * n); i > 0; --i) {
            simdata::SymbolPlacement symbol;
            // Mostly a block's id, about one time in eight a sheet's name, since a symbol may also
            // stand for a sheet, and once in spoil a random text.
            symbol.objectId = pick(spoil) == 0 ? oddText()
                              : pick(8) == 0   ? plant.sheets[pick(int(plant.sheets.size()))]
                                               : plant.blocks[size_t(pick(n))].id;
            symbol.sheet = pick(spoil) == 0 ? oddText() : sheet();
            symbols.push_back(symbol);
            simdata::LinePlacement line;
            line.objectId = pick(spoil) == 0 ? oddText() : plant.streams[size_t(pick(n))].id;
            line.sheet = pick(spoil) == 0 ? oddText() : sheet();
            lines.push_back(line);
        }
        // The reference is given the plant and its graphics together. The plant has already passed
        // alone, so whatever is raised here comes from the graphics.
        simdata::Simulation whole = plant;
        whole.symbols = symbols;
        whole.lines = lines;
        QString expected, actual;
        try {
            simreaders::reference::CheckSimulation(whole, QStringLiteral("tiny.crg"));
        } catch (const Failure& failure) {
            expected = failure.Description();
            ++failures;
        }
        try {
            // The plant handed over has no graphics of its own; those to be checked come as
            // separate arguments.
            simreaders::CheckGraphics(plant, symbols, lines, QStringLiteral("tiny.crg"));
        } catch (const Failure& failure) {
            actual = failure.Description();
        }
        ASSERT_EQ(actual.toStdString(), expected.toStdString()) << "round " << round;
    }
    // Both sound and spoilt graphics were compared.
    EXPECT_GT(rounds, 1000);
    // Failures must lie between a tenth and nine tenths of the rounds compared.
    EXPECT_GT(failures, rounds / 10);
    EXPECT_LT(failures, rounds * 9 / 10);
}

// Plants large enough to be checked in two parts side by side, sound or
// with one to three faults of random kinds at random places: the same first
// fault as the earlier check, and the locator asked only about the places
// the message names.
TEST(SimulationCheck, LargePlantsSameFirstFaultAsTheEarlierCheck) {
    std::mt19937 random(61);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    int failures = 0;
    for (int round = 0; round < 120; ++round) {
        // Gives 1200 to 1799 streams and half as many blocks.
        const size_t n = 1200 + pick(600);
        simdata::Simulation sim;
        sim.sheets = {QStringLiteral("Main"), QStringLiteral("Sub")};
        for (size_t i = 0; i < 20; ++i)
            sim.components.push_back({QStringLiteral("c%1").arg(i), {}});
        for (size_t i = 0; i < n; ++i) {
            simdata::Stream stream;
            stream.id = QStringLiteral("S%1").arg(i);
            stream.name = QStringLiteral("feed%1").arg(i);
            stream.sheet = sim.sheets[qsizetype(i % 2)];
            sim.streams.push_back(stream);
        }
        // Each block takes two streams, one in and one out. With an odd n the last stream gets no
        // block, because i + 1 would run past the end.
        for (size_t i = 0; i + 1 < n; i += 2) {
            simdata::Block block;
            // The ids advance every second block: i = 4 gives B1 with SubID 0, i = 6 gives B1 with
            // SubID 1, i = 8 gives B2 with SubID 0.
            block.id = QStringLiteral("B%1").arg(i / 4);
            block.subId = QString::number(i / 2 % 2);
            block.name = QStringLiteral("b%1").arg(i);
            block.sheet = sim.sheets[qsizetype(i / 2 % 2)];
            block.ports = {{sim.streams[i].id, true, QStringLiteral("IN")},
                           {sim.streams[i + 1].id, false, QStringLiteral("OUT")}};
            sim.blocks.push_back(block);
            simdata::SymbolPlacement symbol;
            symbol.objectId = block.id;
            symbol.sheet = block.sheet + (i / 2 % 2 ? QString() : QString());
            // Only the block with SubID 0 gets a symbol, so an id shared by two blocks is drawn
            // once.
            if (i / 2 % 2 == 0) sim.symbols.push_back(symbol);
        }
        for (const auto& stream : sim.streams) {
            simdata::LinePlacement line;
            line.objectId = stream.id;
            line.sheet = stream.sheet;
            sim.lines.push_back(line);
        }
        sim.links = {{sim.streams[0].id, sim.streams[1].id, QStringLiteral("Tie")}};
        // Zero to three changes. Some change nothing, as when a stream is given its own line
        // again, so a round with changes may still be sound.
        const size_t spoils = pick(4);
        for (size_t k = 0; k < spoils; ++k) {
            // These references stay valid through the switch because no case adds to or removes
            // from streams or blocks; a new case must keep to that.
            auto& stream = sim.streams[pick(n)];
            auto& block = sim.blocks[pick(sim.blocks.size())];
            switch (pick(12)) {
                case 0:
                    // Another stream's id in lower case, S7 as s7; the ports and line that name
                    // this stream keep the old text.
                    stream.id = sim.streams[pick(n)].id.toLower();
                    break;
                case 1:
                    // feed7 becomes FEED7, the same name in another letter case, unless the stream
                    // has picked itself.
                    stream.name = sim.streams[pick(n)].name.toUpper();
                    break;
                case 2:
                    stream.sheet = QStringLiteral("Nowhere");
                    break;
                case 3:
                    stream.id.clear();
                    break;
                case 4:
                    block.ports[pick(2)].StreamName = QStringLiteral("S-none");
                    break;
                case 5:
                    // The inlet now repeats another block's inlet, so one stream enters two
                    // blocks, unless the block has picked itself.
                    block.ports[0].StreamName =
                        sim.blocks[pick(sim.blocks.size())].ports[0].StreamName;
                    break;
                case 6:
                    // A fault only for a block with SubID 1, which then repeats its neighbour; a
                    // block that already has 0 is unchanged.
                    block.subId = QStringLiteral("0");
                    break;
                case 7:
                    block.name = sim.blocks[pick(sim.blocks.size())].name.toUpper();
                    break;
                case 8:
                    sim.links.push_back({stream.id, QStringLiteral("S-gone"), QString()});
                    break;
                case 9:
                    sim.symbols[pick(sim.symbols.size())].objectId = QStringLiteral("B-none");
                    break;
                case 10:
                    // The line keeps its own sheet, so it repeats another line only when both
                    // streams are on the same sheet, as S2 and S4 are.
                    sim.lines[pick(n)].objectId = sim.lines[pick(n)].objectId;
                    break;
                default:
                    // C7 repeats c7 in another letter case, unless component 7 is the one renamed.
                    sim.components[pick(20)].name = QStringLiteral("C%1").arg(pick(20));
                    break;
            }
        }
        QString expected;
        QStringList expectedAsked, asked;
        // Makes a locator that notes each request as part:index:item and then answers as the
        // default does, so the messages stay comparable. It holds the list by reference, and the
        // list must outlive the check.
        auto locator = [](QStringList& into) {
            return [&into](simreaders::SourcePart part, size_t index, size_t item) {
                into << QStringLiteral("%1:%2:%3").arg(int(part)).arg(index).arg(item);
                return simreaders::DefaultLocation(part, index, item);
            };
        };
        try {
            simreaders::reference::CheckSimulation(sim, QStringLiteral("big.crv"),
                                                   locator(expectedAsked));
        } catch (const Failure& failure) {
            expected = failure.Description();
            ++failures;
        }
        QString actual;
        try {
            CheckSimulation(sim, QStringLiteral("big.crv"), locator(asked));
        } catch (const Failure& failure) {
            actual = failure.Description();
        }
        ASSERT_EQ(actual.toStdString(), expected.toStdString()) << "round " << round;
        // Sorting leaves the order of the requests out of the comparison; which places were asked
        // for, and how often, must still match.
        asked.sort();
        expectedAsked.sort();
        EXPECT_EQ(asked, expectedAsked) << "round " << round;
    }
    EXPECT_GT(failures, 40);
    EXPECT_LT(failures, 110);
}
