/*
 * Holds the fast in-place parse of case files to what the expat walker reads: for a given input
 * the fast pass may decline, but what it takes must come out the same. Describe turns a parsed
 * case into text, WithExpat gives that text or a failure, and FastPassAgrees runs both passes,
 * compares the texts and returns whether the fast pass took the input. The tests feed them good
 * files, a table of refusals, seeded random damage and faults near the places where the work is
 * cut, while varying run size, workers and scan pieces. Packed and selected results go back to
 * text for the same comparison.
 */
#include "BrantelTestSupport.h"

#include "PlantGenerator.h"
#include "brantel/BrantelFileScan.h"
#include "brantel/BrantelParser.h"
#include "brantel/BrantelWriter.h"
#include "common/PropertySelection.h"
#include "common/UnitTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextStream>

#include <random>

using namespace brantel_test;
using simreaders::SourcePart;

namespace {

// Nine significant digits tell any two different floats apart, so passes that differ in the last
// bit of a coordinate give different text. For example, 0.1f prints as 0.100000001.
QString Single(float f) {
    return QString::number(double(f), 'g', 9);
}

// Everything a parse makes of a file, places included, as text.
QString Describe(const brantel::ParsedCase& p) {
    // The stream writes straight into the string, with no buffer of its own in between, so text
    // can be returned without a flush.
    QString text;
    QTextStream out(&text);
    const simdata::Simulation& s = p.simulation;
    auto results = [&out](const std::vector<SimResult>& rs) {
        for (const SimResult& r : rs)
            out << " R|" << r.Name << '|' << r.Value << '|' << r.Unit << '|' << r.ComponentID
                << '\n';
    };
    // Seventeen digits do for a double what nine do for a float: two values that differ never
    // print alike.
    out << s.runName << '|' << s.runDate << '|' << s.runDescription << '|'
        << QString::number(s.diagramValue, 'g', 17) << '|' << s.sheets.join(u',') << '\n';
    for (const auto& c : s.components) {
        out << "C " << c.name << '\n';
        results(c.results);
    }
    for (const auto& st : s.streams) {
        out << "S " << st.id << '|' << st.name << '|' << st.sheet << '\n';
        results(st.results);
    }
    for (const auto& b : s.blocks) {
        out << "B " << b.id << '|' << b.subId << '|' << b.type << '|' << b.name << '|' << b.sheet
            << '|' << b.errors.join(u'#') << '\n';
        results(b.results);
        for (const auto& port : b.ports)
            out << " P " << port.StreamName << '|' << port.IsInlet << '|' << port.PortName << '\n';
    }
    for (const auto& l : s.links)
        out << "L " << l.FirstStream << '|' << l.SecondStream << '|' << l.Kind << '\n';
    for (const auto& y : s.symbols) {
        const BlockGraphic& g = y.graphic;
        out << "Y " << y.objectId << '|' << y.sheet << '|' << g.Name << '|' << g.Symbol << '|'
            << Single(g.X) << '|' << Single(g.Y) << '|' << Single(g.Scale) << '|'
            << Single(g.Rotate) << '|' << g.Flags << '|' << Single(g.LabelX) << '|'
            << Single(g.LabelY) << '\n';
    }
    for (const auto& l : s.lines) {
        const StreamGraphic& g = l.graphic;
        out << "N " << l.objectId << '|' << l.sheet << '|' << g.Name << '|' << Single(g.LabelX)
            << '|' << Single(g.LabelY);
        // A gap prints as a dash, so it keeps its position: the point 1,2, a gap and the point 3,4
        // give |1,2|-|3,4.
        for (const auto& point : g.Points)
            out << '|'
                << (point ? Single(point->X) + u',' + Single(point->Y) : QStringLiteral("-"));
        out << '\n';
    }
    // The counts come from the parsed case's own lists of places, not from the simulation's
    // objects, so a pass that records one place too few or too many gives a different text. The
    // last index stays 0 here; ports need it.
    auto places = [&](SourcePart part, size_t n) {
        for (size_t k = 0; k < n; ++k) out << '@' << p.Locate(part, k, 0) << '\n';
    };
    places(SourcePart::Sheet, p.sheets.size());
    places(SourcePart::Component, p.components.size());
    places(SourcePart::Stream, p.streams.size());
    places(SourcePart::Block, p.blocks.size());
    places(SourcePart::Link, p.links.size());
    places(SourcePart::Symbol, p.symbols.size());
    places(SourcePart::Line, p.lines.size());
    // Ports are kept by block, so a port's place takes the block's index first and then the port's
    // index within that block.
    for (size_t b = 0; b < p.ports.size(); ++b)
        for (size_t k = 0; k < p.ports[b].size(); ++k)
            out << '@' << p.Locate(SourcePart::Port, b, k) << '\n';
    return text;
}

// Built at the first call and then shared, so both passes read with the same models and the
// thousands of parses below don't build them again.
const brantel::BrantelModels& Models() {
    static const brantel::BrantelModels models;
    return models;
}

// What the expat walker makes of data, or its failure.
QString WithExpat(const QByteArray& data) {
    try {
        return Describe(brantel::ParseBrantelCaseWithExpat(
            data, QStringLiteral("case.bxml"), brantel::BrantelSchema::BuiltIn(), Models()));
    } catch (const Failure& failure) {
        // Callers recognise a refusal by this prefix, so it must stay as they spell it. Exceptions
        // other than Failure pass through and fail the test.
        return QStringLiteral("FAILURE ") + failure.Description();
    }
}

// Whether the fast pass took data; when it did, it made exactly what the
// expat walker makes of the file.
// runSize: about how many bytes of records the fast pass parses at a time
// (1: every record alone, so that every record end is a boundary).
// workers: the threads that walk the runs (0: as many as the machine gives).
// scanChunks: the pieces the first look at every byte is cut into (0: as
// the file's size calls for).
bool FastPassAgrees(const QByteArray& data, const char* what,
                    size_t runSize = brantel::SchemaWalker::kRunSize, unsigned workers = 0,
                    unsigned scanChunks = 0) {
    // The fast pass works in the buffer it is given, so it gets a copy; expat must see the bytes
    // as they were.
    QByteArray text = data;
    // Results are neither packed nor selected here (false and the null pointer), so Describe finds
    // them in their objects as it does for expat.
    const std::optional<brantel::ParsedCase> fast = brantel::ParseGoodBrantelCaseInPlace(
        text, QStringLiteral("case.bxml"), brantel::BrantelSchema::BuiltIn(), Models(), false,
        runSize, nullptr, workers, scanChunks);
    // Declining is no failure at this point: the caller knows whether the input had to be taken.
    if (!fast) return false;
    const QString expat = WithExpat(data);
    // If expat refused the data, its text starts with FAILURE and can't match, so taking a file
    // that expat refuses fails the test as well. The return value still says that the data was
    // taken, whether or not the texts agree.
    EXPECT_EQ(Describe(*fast).toStdString(), expat.toStdString()) << what;
    return true;
}

// The text of a generated case with that many streams and blocks; the other fields of the size
// keep their defaults.
QByteArray Plant(int streams, int blocks, std::uint64_t seed) {
    PlantSize size;
    size.streams = streams;
    size.blocks = blocks;
    return BrantelText(GeneratePlant(size, seed));
}

// Works on its own copy and replaces every occurrence, so one call may change a file in many
// places.
QByteArray Replaced(QByteArray data, const char* from, const char* to) {
    return data.replace(from, to);
}

QByteArray Utf16(const QByteArray& utf8, bool little) {
    // The declared encoding has to change along with the bytes, or the declaration would
    // contradict them.
    const QString text =
        QString::fromUtf8(utf8).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
    QByteArray data(little ? "\xff\xfe" : "\xfe\xff", 2);
    for (const QChar c : text) {
        // Each UTF-16 unit becomes two bytes in the order the mark announces: A, which is 0x41,
        // gives 41 00 when little and 00 41 otherwise.
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        data.append(little ? low : high).append(little ? high : low);
    }
    return data;
}

// By name.
std::vector<std::pair<QString, QByteArray>> GoodFiles() {
    // The plants differ in balance as well as size: the second has far more streams than blocks,
    // the third far more blocks than streams.
    std::vector<std::pair<QString, QByteArray>> files{
        {QStringLiteral("demo"), ReadAll(DemoFile())},
        {QStringLiteral("plant 1"), Plant(19, 9, 1)},
        {QStringLiteral("plant 2"), Plant(300, 90, 2)},
        {QStringLiteral("plant 3"), Plant(40, 200, 3)}};
    // Every .bxml file in the fixture folder joins in, even one that expat refuses, so callers ask
    // WithExpat before they expect a file to be taken. A fixture added to the folder is picked up
    // without a change here.
    const QDir fixtures(Fixture(QString()));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.bxml")}, QDir::Files))
        files.emplace_back(name, ReadAll(fixtures.filePath(name)));
    return files;
}

}  // namespace

TEST(BrantelFastPassTest, GoodFilesTakeItAndComeOutAsWithExpat) {
    for (const auto& [name, good] : GoodFiles()) {
        // Nothing is gained from variants of a refused file; it is enough that the fast pass
        // declines it too.
        if (WithExpat(good).startsWith(QLatin1String("FAILURE"))) {
            EXPECT_FALSE(FastPassAgrees(good, "a fixture expat refuses")) << name.toStdString();
            continue;
        }
        // Each change leaves a good file good but alters its bytes: line ends, a byte order mark,
        // the declaration's quotes and case, and references in names. The longest one puts six
        // references before each name, standing for an ampersand, A, B, both kinds of quote and a
        // greater-than sign, so decimal, hexadecimal and named forms are all decoded.
        const std::pair<QByteArray, const char*> variants[] = {
            {good, "as written"},
            {Replaced(good, "\n", "\r\n"), "CRLF"},
            {Replaced(good, "\n", "\r"), "CR"},
            {QByteArray("\xef\xbb\xbf") + good, "byte order mark"},
            {Replaced(good, "encoding=\"UTF-8\"", "encoding='utf-8' standalone=\"yes\" "),
             "declaration"},
            {Replaced(good, "name=\"", "name=\"&amp;&#65;&#x42;&quot;&apos;&gt;"), "references"},
            {Replaced(Replaced(good, "name=\"", "name=\"a&amp;b"), "\n", "\r\n"),
             "references and CRLF"},
        };
        // Agreement alone isn't enough here: a decline returns false and fails, so the fast pass
        // can't fall back to expat for ordinary files unnoticed.
        for (const auto& [data, what] : variants)
            for (const size_t runSize : {size_t(1), size_t(700), brantel::SchemaWalker::kRunSize})
                EXPECT_TRUE(FastPassAgrees(data, what, runSize))
                    << name.toStdString() << ", " << what << ", runs of " << runSize;
    }
}

TEST(BrantelFastPassTest, OtherEncodingsAreLeftToExpat) {
    const QByteArray good = Plant(19, 9, 4);
    // The accented letter becomes the single byte EF, which is not UTF-8 when an n follows. The
    // file can therefore be read correctly only by its declared encoding.
    const QByteArray latin1 = QString::fromUtf8(Replaced(good, "UTF-8", "ISO-8859-1"))
                                  .replace(QStringLiteral("Main"), QStringLiteral("Ma\u00efn"))
                                  .toLatin1();
    for (const QByteArray& data : {Utf16(good, true), Utf16(good, false), latin1}) {
        // Shows that expat reads the file, so the decline below is due to the encoding and not to
        // damage.
        ASSERT_FALSE(WithExpat(data).startsWith(QLatin1String("FAILURE")));
        EXPECT_FALSE(FastPassAgrees(data, "encoding"));
    }
}

// What pugixml lets through and expat does not, or what the fast pass does
// not check: each left to expat.
struct Declined {
    // Becomes part of the test's name, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    const char* from;  // in tiny.bxml
    const char* to;
    // False marks input that expat reads but the fast pass must leave to it all the same.
    bool refused;  // by expat
};

// GoogleTest finds this by argument lookup and prints the case's name in messages; without it, it
// would dump the bytes of the struct.
void PrintTo(const Declined& d, std::ostream* os) {
    *os << d.name;
}

class BrantelFastPassDeclines : public ::testing::TestWithParam<Declined> {};

TEST_P(BrantelFastPassDeclines, AndExpatDecides) {
    const Declined& d = GetParam();
    const QByteArray tiny = ReadAll(Fixture(QStringLiteral("tiny.bxml")));
    // If the text were not in the fixture, the replacement would do nothing and the case would
    // test an undamaged file.
    ASSERT_TRUE(tiny.contains(d.from));
    const QByteArray data = Replaced(tiny, d.from, d.to);
    // Two separate demands: expat must decide as the table says, and the fast pass must decline
    // whichever way that is. A wrong entry in the table thus shows up apart from a fault in the
    // fast pass.
    EXPECT_EQ(WithExpat(data).startsWith(QLatin1String("FAILURE")), d.refused)
        << WithExpat(data).left(300).toStdString();
    EXPECT_FALSE(FastPassAgrees(data, d.name));
}

// Must match the element in tiny.bxml character for character. Two cases swap it for one with a
// Description child, since the original has no text content to damage.
const char* const kRun = "<Run name=\"TINY\" date=\"2026-11-30 14:05\"/>";

// The cases that expat refuses come first, both broken XML and values the schema doesn't allow,
// such as OUT where the fixture has out. The last four are inputs expat accepts: a processing
// instruction, a comment after the root, a CDATA section and text split by comments.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrantelFastPassDeclines,
    ::testing::Values(
        Declined{"TextBeforeTheRoot", "<BrantelCase", "junk<BrantelCase", true},
        Declined{"TextAfterTheRoot", "</BrantelCase>", "</BrantelCase>junk", true},
        Declined{"TwoRoots", "</BrantelCase>",
                 "</BrantelCase><BrantelCase version=\"1.0\"></BrantelCase>", true},
        Declined{"CdataEndInText", kRun, "<Run name=\"T\"><Description>a ]]> b</Description></Run>",
                 true},
        Declined{"UnknownEntity", "\"TINY\"", "\"&foo;\"", true},
        Declined{"BareAmpersand", "\"TINY\"", "\"a & b\"", true},
        Declined{"ReferenceToAControlCharacter", "\"TINY\"", "\"&#1;\"", true},
        Declined{"ReferenceToASurrogate", "\"TINY\"", "\"&#xD800;\"", true},
        Declined{"LessThanInAValue", "\"TINY\"", "\"a<b\"", true},
        Declined{"LessThanInALaterValue", "model=\"Separator2\"", "model=\"Sep<arator2\"", true},
        Declined{"LessThanInTheLastValue", "direction=\"out\"", "direction=\"o<ut\"", true},
        Declined{"AttributeTwice", "name=\"WATER\"", "name=\"WATER\" name=\"X\"", true},
        Declined{"AttributeTwiceApart", "direction=\"out\"", "direction=\"out\" name=\"X\"", true},
        Declined{"ChoiceOutsideItsValues", "direction=\"out\"", "direction=\"OUT\"", true},
        Declined{"DoubleDashInAComment", "<Streams>", "<Streams><!-- a -- b -->", true},
        Declined{"DashEndingAComment", "<Streams>", "<Streams><!-- a --->", true},
        Declined{"DoubleDashInAPrologComment", "<BrantelCase", "<!-- a -- b --><BrantelCase", true},
        Declined{"ControlCharacter", "\"TINY\"", "\"a\x01\"", true},
        Declined{"InvalidUtf8", "\"TINY\"", "\"a\xff\"", true},
        Declined{"OverlongUtf8", "\"TINY\"", "\"a\xc0\xaf\"", true},
        Declined{"EncodedSurrogate", "\"TINY\"", "\"a\xed\xa0\x80\"", true},
        Declined{"NotACharacter", "\"TINY\"", "\"a\xef\xbf\xbe\"", true},
        Declined{"DeclarationWithoutSpace", "\"1.0\" encoding", "\"1.0\"encoding", true},
        Declined{"DeclarationWithoutVersion", "version=\"1.0\" encoding", "encoding", true},
        Declined{"DocumentType", "<BrantelCase", "<!DOCTYPE BrantelCase><BrantelCase", true},
        Declined{"ProcessingInstruction", "<Streams>", "<Streams><?pi x?>", false},
        Declined{"CommentAfterTheRoot", "</BrantelCase>", "</BrantelCase><!-- c -->", false},
        Declined{"Cdata", "<Streams>", "<Streams><![CDATA[ ]]>", false},
        Declined{"TextSplitByComments", kRun,
                 "<Run name=\"T\"><Description>a<!--c--> <!--d-->b</Description></Run>", false}),
    [](const ::testing::TestParamInfo<Declined>& param) { return param.param.name; });

// Thousands of damaged files: whatever the fast pass takes, expat takes too
// and reads the same.
TEST(BrantelFastPassTest, DamagedFilesAreNeverTakenOtherwiseThanByExpat) {
    // Three sources of different shape, so the same kind of damage meets different surroundings.
    const std::vector<QByteArray> sources{ReadAll(DemoFile()), Plant(12, 6, 5),
                                          ReadAll(Fixture(QStringLiteral("tiny.bxml")))};
    // The length is given because a zero byte stands in the middle and would otherwise end the
    // text: 29 bytes come before it and 10 after it, 40 in all. It has to change whenever a
    // character is added or removed.
    const QByteArray chars("<>\"'&/=\r\n\t  ab0123456789.-eE+\x00\xc3\xa9\xff;#x]!?-", 40);
    // Texts at the limits of what reads as a number: spaces around it, a missing digit, a comma, a
    // value too large for a double (1e400) or just for a float (3.5e38), and references that
    // decode to digits or to characters XML forbids.
    const char* const numbers[] = {" 1.5",    "1.5 ", "-0",       "1e400",      "1e-400", "00.1",
                                   "1.",      ".5",   "1,5",      "inf",        "0x10",   "",
                                   "3.5e38",  "-",    "&#49;",    "1&#x2E;5",   "&#0;",   "&foo;",
                                   "a&amp;b", "&lt;", "&#xD800;", "&#x110000;", "x\ty",   "a\r\nb",
                                   "<",       ">"};
    // Whether one of these does harm depends on where it lands: a comment between elements may be
    // fine, while the same comment inside a tag breaks the file. Both kinds of outcome are wanted.
    const char* const inserts[] = {"<!DOCTYPE x [<!ENTITY e \"v\">]>",
                                   "&e;",
                                   "&amp;",
                                   "&lt;",
                                   "&#10;",
                                   "&#x20AC;",
                                   "<!-- c -->",
                                   "<!-- a -- b -->",
                                   "<!-- c --->",
                                   "<![CDATA[ hi ]]>",
                                   "]]>",
                                   "<?pi x?>",
                                   "<?xml version=\"1.0\"?>",
                                   "<Unknown/>",
                                   "<Result name=\"a\"/>",
                                   " extra=\"1\"",
                                   " name=\"dup\"",
                                   " x=\"1\"y=\"2\"",
                                   "\xc3\xa9",
                                   "\xed\xa0\x80",
                                   "\xef\xbf\xbe",
                                   "\x01",
                                   "\t",
                                   "\r\n",
                                   "\r",
                                   "text",
                                   "<Point/>",
                                   "<Point x=\"1\"/>",
                                   "<Error>e</Error>",
                                   "<Error> </Error>",
                                   "<Description>d</Description>",
                                   "<Description>a<!--c--> b</Description>"};
    // A fixed seed gives the same draws on every run, so a failure can be repeated.
    std::mt19937 random(13);
    // Gives a number from 0 to n - 1. n must not be 0, since that would divide by zero; the loop
    // that removes bytes therefore checks for an empty file each time round.
    auto pick = [&random](size_t n) { return size_t(random() % n); };
    int taken = 0, files = 0;
    const size_t runSizes[] = {1, 300, brantel::SchemaWalker::kRunSize};
    auto check = [&](const QByteArray& data) {
        ++files;
        // The count has already gone up, so the first file gets runs of 300, the second kRunSize
        // and the third 1. As sizes repeat every three files and kinds of damage every four, each
        // pairing occurs once in twelve files. The pointer into the temporary text stays valid
        // until the whole statement ends.
        taken += FastPassAgrees(data, data.left(200).constData(),
                                runSizes[size_t(files) % std::size(runSizes)]);
    };
    for (int i = 0; i < 3000; ++i) {
        QByteArray data = sources[pick(sources.size())];
        // The four kinds take turns, 750 files each: bytes changed, the file cut short, a value
        // replaced, markup inserted.
        const int kind = i % 4;
        if (kind == 0) {
            for (size_t m = 1 + pick(3); m > 0 && !data.isEmpty(); --m) {
                const qsizetype at = qsizetype(pick(size_t(data.size())));
                // Out of ten draws, five overwrite a byte, two remove up to 20 bytes and three
                // insert up to three characters.
                const size_t how = pick(10);
                if (how < 5)
                    data[at] = chars[qsizetype(pick(size_t(chars.size())))];
                else if (how < 7)
                    data.remove(at, qsizetype(1 + pick(20)));
                else
                    data.insert(at, chars.mid(qsizetype(pick(size_t(chars.size()))), 1 + pick(3)));
            }
        } else if (kind == 1) {
            // The added 1 lets the cut fall at the very end as well, which leaves the file whole;
            // a cut at 0 leaves it empty.
            data.truncate(qsizetype(pick(size_t(data.size()) + 1)));
        } else if (kind == 2) {
            // A value replaced.
            for (size_t m = 1 + pick(2); m > 0; --m) {
                const qsizetype quote = data.indexOf("=\"", qsizetype(pick(size_t(data.size()))));
                // No value starts after the random place, so this attempt is dropped; the file may
                // then go in undamaged.
                if (quote < 0) continue;
                // The search starts behind the opening quote, so it finds the closing one. In
                // x="12" the equals sign is at 1 and the closing quote at 5, so 5 - 1 - 2 = 2
                // characters are replaced.
                const qsizetype close = data.indexOf('"', quote + 2);
                data.replace(quote + 2, close - quote - 2, numbers[pick(std::size(numbers))]);
            }
        } else {
            // Markup inserted after a tag or before its end.
            for (size_t m = 1 + pick(2); m > 0; --m) {
                qsizetype at = data.indexOf('>', qsizetype(pick(size_t(data.size()))));
                if (at < 0) continue;
                // Half the time the text goes behind the tag. Otherwise it goes inside, and in an
                // element that closes itself it must stand before the slash: with the slash at 20
                // and the bracket at 21, it is inserted at 20. That is how the inserted attributes
                // can land among the others.
                if (pick(2) == 0)
                    at += 1;
                else if (at > 0 && data[at - 1] == '/')
                    at -= 1;
                data.insert(at, inserts[pick(std::size(inserts))]);
            }
        }
        check(data);
    }
    // Some damage leaves a good file behind: the fast pass was tried on
    // those too.
    EXPECT_GT(taken, 100);
    // At least one file has to be declined, or the damage would not be reaching the fast pass at
    // all.
    EXPECT_LT(taken, files);
}

namespace {

// The case with its packed results put back into its objects.
brantel::ParsedCase Unpacked(brantel::ParsedCase parsed) {
    simdata::Simulation& s = parsed.simulation;
    EXPECT_TRUE(s.packed);
    // An ASSERT can't be used in a function that returns a value, and the EXPECT above doesn't
    // stop it, so this return keeps the empty optional from being read.
    if (!s.packed) return parsed;
    const simdata::Simulation::Packed& p = *s.packed;
    // The loops below pair object i with entry i of its pack, which makes sense only if both have
    // the same number of objects.
    EXPECT_EQ(p.components.ObjectCount(), s.components.size());
    EXPECT_EQ(p.streams.ObjectCount(), s.streams.size());
    EXPECT_EQ(p.blocks.ObjectCount(), s.blocks.size());
    for (size_t i = 0; i < s.components.size(); ++i) {
        // Results kept in both places would be overwritten by the next line without notice, so the
        // object has to come without any.
        EXPECT_TRUE(s.components[i].results.empty());
        s.components[i].results = p.components.Results(i);
    }
    for (size_t i = 0; i < s.streams.size(); ++i) {
        EXPECT_TRUE(s.streams[i].results.empty());
        s.streams[i].results = p.streams.Results(i);
    }
    for (size_t i = 0; i < s.blocks.size(); ++i) {
        EXPECT_TRUE(s.blocks[i].results.empty());
        s.blocks[i].results = p.blocks.Results(i);
    }
    // This has to wait until the loops are done, because p refers to what is dropped here.
    s.packed.reset();
    return parsed;
}

}  // namespace

// Results packed as each object ends are the results either pass keeps in
// the objects otherwise, in their order, null texts included.
TEST(BrantelFastPassTest, PackedResultsAreTheResultsOfEachObject) {
    const QString file = QStringLiteral("case.bxml");
    const auto& schema = brantel::BrantelSchema::BuiltIn();
    for (const auto& [name, good] : GoodFiles()) {
        const QString expat = WithExpat(good);
        if (expat.startsWith(QLatin1String("FAILURE"))) continue;
        // The reference is the same for both passes: expat's text with its results left in the
        // objects. Expat's own packing is held to it first, then the fast pass's.
        EXPECT_EQ(Describe(Unpacked(brantel::ParseBrantelCaseWithExpat(good, file, schema, Models(),
                                                                       true)))
                      .toStdString(),
                  expat.toStdString())
            << name.toStdString();
        QByteArray text = good;
        auto fast = brantel::ParseGoodBrantelCaseInPlace(text, file, schema, Models(), true);
        // The optional is dereferenced below, so a decline has to end the test here.
        ASSERT_TRUE(fast) << name.toStdString();
        EXPECT_EQ(Describe(Unpacked(std::move(*fast))).toStdString(), expat.toStdString())
            << name.toStdString();
    }
}

// The fast pass parses runs of records cut at their literal end tags. What
// stands at a cut, or looks like a cut and is not one, is read as expat
// reads it, or left to expat.
TEST(BrantelFastPassTest, DamageAtTheEndsOfRecordsIsNeverTakenOtherwiseThanByExpat) {
    const QByteArray source = Plant(30, 12, 6);
    // End tags at which runs may be cut, along with some that close elements inside or around the
    // records.
    const char* const ends[] = {"</Stream>", "</Block>", "</Component>",  "</Sheet>",
                                "</Line>",   "</Link>",  "</Description>"};
    // Several hold an end tag that ends nothing, in a comment, a CDATA section, a processing
    // instruction or an attribute value. Others close one record and open the next, so that the
    // file can still be good, and some open what the text after them has to close.
    const char* const inserts[] = {"<!-- c -->",
                                   "<!-- </Stream> -->",
                                   "<!-- </Line> -->",
                                   "</Line><Line stream=\"Z\">",
                                   "</Sheet><Sheet name=\"Z\">",
                                   "<!-- a -- b -->",
                                   "<!--",
                                   "-->",
                                   "<![CDATA[</Stream>]]>",
                                   "<?_?>",
                                   "<?pi </Stream>?>",
                                   "\xef\xbb\xbf",
                                   "\xef\xbb\xbf<Stream id=\"Z\"/>",
                                   "text",
                                   " ",
                                   "\r\n",
                                   "</Stream>",
                                   "</Streams>",
                                   "</Streams><Streams>",
                                   "</Stream><Stream id=\"Y\">",
                                   "<Stream id=\"Z\"/>",
                                   "<Stream id=\"Z\">",
                                   "<Block id=\"Q\" model=\"Mixer\"/>",
                                   "<Stream id=\"</Stream>\"/>",
                                   "<Stream id=\"a",
                                   "\"",
                                   "<Result name=\"a\" value=\"1\"/>",
                                   "<!DOCTYPE x>",
                                   "&amp;",
                                   "&e;",
                                   "]]>",
                                   "<",
                                   ">",
                                   "/"};
    std::mt19937 random(17);
    auto pick = [&random](size_t n) { return size_t(random() % n); };
    int taken = 0, files = 0;
    for (int i = 0; i < 2500; ++i) {
        QByteArray data = source;
        for (size_t m = 1 + pick(2); m > 0; --m) {
            // The damage goes to the next such tag after a random place. Two times in three it
            // lands directly behind the tag; otherwise at a random offset from its start, which
            // for the seven characters of a Link's end tag is 0 (before it) to 7 (behind it).
            const char* end = ends[pick(std::size(ends))];
            const qsizetype found = data.indexOf(end, qsizetype(pick(size_t(data.size()))));
            // No such tag follows, so the attempt is dropped, and a file may stay as it was.
            if (found < 0) continue;
            // Before, inside or after the end tag.
            const qsizetype at =
                found + qsizetype(pick(3) == 0 ? pick(std::strlen(end) + 1) : std::strlen(end));
            // One draw in eight removes up to 12 bytes from that place on; the others insert.
            const size_t how = pick(8);
            if (how == 0)
                data.remove(at, qsizetype(1 + pick(12)));
            else
                data.insert(at, inserts[pick(std::size(inserts))]);
        }
        ++files;
        // Half the files are parsed with every record alone, which puts a cut at each record's
        // end; the others get a random size from 1 to 2000, so the cuts fall in varying places.
        taken +=
            FastPassAgrees(data, data.left(200).constData(), pick(2) == 0 ? 1 : 1 + pick(2000));
    }
    // Without this lower bound, a fast pass that declined everything would pass the test.
    EXPECT_GT(taken, 100);
    EXPECT_LT(taken, files);
}

// The first look at every byte cut into pieces side by side: good files,
// line ends of every kind and references included, come out as with expat,
// and damage next to a piece's edge is found as in one piece.
TEST(BrantelFastPassTest, AScanInPiecesTakesWhatOnePieceTakes) {
    const QByteArray good = Plant(120, 40, 8);
    const std::pair<QByteArray, const char*> variants[] = {
        {good, "as written"},
        {Replaced(good, "\n", "\r\n"), "CRLF"},
        {Replaced(good, "\n", "\r"), "CR"},
        {Replaced(Replaced(good, "name=\"", "name=\"a&amp;&#x42;"), "\n", "\r\n"),
         "references and CRLF"}};
    // The run size stays fixed and the machine chooses the workers, so what varies between the two
    // rounds is the number of pieces.
    for (const auto& [data, what] : variants)
        for (const unsigned chunks : {2u, 4u})
            EXPECT_TRUE(FastPassAgrees(data, what, 700, 0, chunks)) << what << ", " << chunks;

    // Texts that a scan in pieces could misjudge when an edge splits them, or when what gives them
    // their meaning lies in the next piece.
    const char* const damage[] = {"\x01",   "\xc3", "&e;",   "]]>",
                                  "<?pi?>", "\r",   "&amp;", "</Stream>"};
    int taken = 0, files = 0;
    // The edges are those of the good text cut into four, the number of pieces used in the
    // comparison below. Each damage is put two bytes before an edge, one before and right at it. A
    // text of three characters put two before thus has its last character beyond the edge.
    for (const size_t edge : brantel::ScanChunkEdges(good.constData(), size_t(good.size()), 4))
        for (const char* bad : damage)
            for (const qsizetype at : {qsizetype(edge) - 2, qsizetype(edge) - 1, qsizetype(edge)}) {
                const QByteArray data = QByteArray(good).insert(at, bad);
                // The scan in one piece sets the standard: cutting must not change whether the
                // file is taken. Both calls also compare with expat whatever they take.
                const bool one = FastPassAgrees(data, bad, 700, 0, 1);
                EXPECT_EQ(FastPassAgrees(data, bad, 700, 0, 4), one) << bad << " at " << at;
                ++files;
                taken += one;
            }
    // Both outcomes have to occur: a carriage return in white space does no harm, while a control
    // character is never allowed.
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, files);
}

// A comment whose text holds a whole run of records, cut out like any run:
// expat reads the run as the comment's text, which here it refuses ("--"
// in a comment).
TEST(BrantelFastPassTest, ARunInsideACommentIsLeftToExpat) {
    QByteArray data = Plant(30, 12, 7);
    // After the last run, so that no later run is taken for it.
    const qsizetype at = data.lastIndexOf("</Block>") + 8;
    // The 8 is the length of the end tag. A tag that isn't found gives -1 + 8 = 7, so this check
    // catches it as well.
    ASSERT_GT(at, 8);
    // Between the two Stream end tags stands what looks like a complete record, and taken alone it
    // is well-formed, as a double dash is allowed in a value. Just its place inside the comment
    // makes it wrong.
    data.insert(at, "<!-- </Stream> <Stream id=\"a--b\"></Stream> -->");
    ASSERT_TRUE(WithExpat(data).startsWith(QLatin1String("FAILURE")));
    for (const size_t runSize : {size_t(1), size_t(200), brantel::SchemaWalker::kRunSize})
        EXPECT_FALSE(FastPassAgrees(data, "comment", runSize)) << runSize;
}

// A schema may name an attribute twice on one element; an attribute a file
// gives twice is then still left to expat, which refuses it.
TEST(BrantelFastPassTest, AttributeGivenTwiceIsLeftToExpatWhateverTheSchema) {
    QByteArray schemaText = ReadAll(SourceFile(QStringLiteral("readers/brantel/data/schema.xml")));
    const QByteArray result = "<Element path=\"BrantelCase/Streams/Stream/Result\">";
    const qsizetype at = schemaText.indexOf(result);
    ASSERT_GE(at, 0);
    // Put right behind the element's opening tag, so it belongs to the results of streams and to
    // no other element.
    schemaText.insert(at + result.size(), "<Attribute name=\"unit\"/>");
    const brantel::BrantelSchema schema =
        brantel::BrantelSchema::Parse(schemaText, QStringLiteral("schema.xml"));
    // Shows that the insertion really made a duplicate; if the element had not named unit before,
    // the rest of the test would prove nothing.
    ASSERT_FALSE(schema.AttributesAreDistinct());
    const QString file = QStringLiteral("case.bxml");
    const QByteArray tiny = ReadAll(Fixture(QStringLiteral("tiny.bxml")));
    const char* const given = "unit=\"C\"";
    ASSERT_TRUE(tiny.contains(given));
    // The flag says whether the file is good for both passes. The first duplicate is of unit, the
    // name the schema repeats; the other two are of value and name.
    const std::pair<QByteArray, bool> cases[] = {
        {tiny, true},
        {Replaced(tiny, given, "unit=\"C\" unit=\"K\""), false},
        {Replaced(tiny, given, "unit=\"C\" value=\"1\""), false},
        {Replaced(tiny, "name=\"WATER\"", "name=\"WATER\" name=\"X\""), false}};
    for (const auto& [data, good] : cases) {
        QByteArray text = data;
        const auto fast = brantel::ParseGoodBrantelCaseInPlace(text, file, schema, Models(), false);
        EXPECT_EQ(fast.has_value(), good) << data.toStdString();
        // WithExpat reads with the built-in schema, so the same steps are written out here with
        // the altered one.
        QString expat;
        try {
            expat = Describe(brantel::ParseBrantelCaseWithExpat(data, file, schema, Models()));
        } catch (const Failure& failure) {
            expat = QStringLiteral("FAILURE ") + failure.Description();
        }
        EXPECT_EQ(expat.startsWith(QLatin1String("FAILURE")), !good) << expat.toStdString();
        if (fast) {
            EXPECT_EQ(Describe(*fast).toStdString(), expat.toStdString());
        }
    }
}

// The next run is parsed while this one is walked: a fault in the first,
// a middle or the last run, or in the rest of the file, ends the pass and
// leaves the file to expat, whatever the runs' size.
TEST(BrantelFastPassTest, AFaultInAnyRunLeavesTheFileToExpat) {
    const QByteArray good = Plant(300, 90, 8);
    // Finds the which-th occurrence, counted from 1, or the last one for -1. For 150 the first
    // search finds number 1 and the loop moves on 149 times; it stops early when there are no
    // more.
    auto at = [&good](const char* what, int which) {
        qsizetype found = which < 0 ? good.lastIndexOf(what) : good.indexOf(what);
        for (int k = 1; k < which && found >= 0; ++k) found = good.indexOf(what, found + 1);
        EXPECT_GE(found, 0) << what;
        return found;
    };
    auto broken = [&good](qsizetype where, const char* insert) {
        QByteArray data = good;
        return data.insert(where, insert);
    };
    // Each fault hits another part of the file. The insertion into the first result is shifted by
    // 8, the length of the tag's start with its space, so it becomes that element's first
    // attribute. The one before the last block's end tag is outside any tag, so it is read as text
    // although it looks like an attribute.
    const std::pair<QByteArray, const char*> cases[] = {
        {broken(at("</Stream>", 1), "<Bad/>"), "unknown element in the first stream"},
        {broken(at("</Stream>", 150), "<"), "not well-formed in a middle stream"},
        {broken(at("</Block>", -1), " x=\"1\">"), "text in the last block"},
        {broken(at("<Result ", 1) + 8, "extra=\"1\" "), "unknown attribute in the first result"},
        {broken(at("</Links>", 1), "<Link/>"), "a link without its attributes"},
        {broken(at("</BrantelCase>", 1), "<Streams/>"), "a second list of streams"}};
    for (const auto& [data, what] : cases) {
        // Expat has to refuse the file, or the decline expected below would not be caused by a
        // fault.
        ASSERT_TRUE(WithExpat(data).startsWith(QLatin1String("FAILURE"))) << what;
        for (const size_t runSize : {size_t(1), size_t(2000), brantel::SchemaWalker::kRunSize})
            for (const unsigned workers : {1u, 2u, 3u})
                EXPECT_FALSE(FastPassAgrees(data, what, runSize, workers))
                    << what << ", runs of " << runSize << ", " << workers << " workers";
    }
    // The counterpart: with the same sizes and workers the undamaged file is taken, so the
    // declines above come from the faults and not from the settings.
    for (const size_t runSize : {size_t(1), size_t(2000), brantel::SchemaWalker::kRunSize})
        for (const unsigned workers : {1u, 2u, 3u})
            EXPECT_TRUE(FastPassAgrees(good, "good", runSize, workers))
                << runSize << ", " << workers << " workers";
}

namespace {

// A stream prints a null text just like an empty one; this makes the difference visible in
// comparisons.
QString Shown(const QString& text) {
    return text.isNull() ? QStringLiteral("<null>") : text;
}

// What the fast pass makes of data with results selected and converted as
// the reader asks: the case, each object's answers as packed, and the first
// value the units could not convert.
QString SelectedAnswers(const QByteArray& data, const brantel::ResultSelection& selection,
                        size_t runSize, unsigned workers) {
    QByteArray text = data;
    const std::optional<brantel::ParsedCase> fast = brantel::ParseGoodBrantelCaseInPlace(
        text, QStringLiteral("case.bxml"), brantel::BrantelSchema::BuiltIn(), Models(), true,
        runSize, &selection, workers);
    // The callers check for this word, since two declined parses would compare equal without
    // having shown anything.
    if (!fast) return QStringLiteral("declined");
    // The stream appends, so the answers follow the description of the case.
    QString answers = Describe(*fast);
    QTextStream out(&answers);
    EXPECT_TRUE(fast->selected);
    // The EXPECT above doesn't stop the function, so this keeps an empty optional from being read.
    if (!fast->selected) return answers;
    // The heading for each object is printed even if it has no results, so a result that slips to
    // the neighbouring object changes the text.
    const auto dump = [&out](const char* kind, const simdata::ResultPack& pack) {
        for (size_t i = 0; i < pack.ObjectCount(); ++i) {
            out << kind << ' ' << i << '\n';
            for (const SimResult& r : pack.Results(i))
                out << ' ' << Shown(r.Name) << '|' << Shown(r.Value) << '|' << Shown(r.Unit) << '|'
                    << Shown(r.ComponentID) << '\n';
        }
    };
    dump("C", fast->selected->components);
    dump("S", fast->selected->streams);
    dump("B", fast->selected->blocks);
    // Without a fault the text ends right after this word and its space, and the test below tells
    // the two outcomes apart by that ending.
    out << "fault " << (fast->conversionFault ? fast->conversionFault->Description() : QString());
    return answers;
}

// The value of the which-th result of that unit (from 1; -1: the last)
// replaced by text.
QByteArray WithValue(QByteArray data, const char* unit, int which, const char* text) {
    const QByteArray key = QByteArray("unit=\"") + unit + '"';
    qsizetype at = which < 0 ? data.lastIndexOf(key) : data.indexOf(key);
    for (int k = 1; k < which && at >= 0; ++k) at = data.indexOf(key, at + 1);
    // With fewer such results than asked for, the data comes back unchanged.
    if (at < 0) return data;
    // The value is searched for backwards from the unit, so this relies on value standing before
    // unit in the same element. The 7 is the length of the attribute's name, equals sign and
    // quote, which puts the position at the first character of the value.
    const qsizetype value = data.lastIndexOf("value=\"", at) + 7;
    return data.replace(value, data.indexOf('"', value) - value, text);
}

}  // namespace

// Runs walked on one, two or three threads, in runs of any size, answer
// what one run walked where it is taken answers: the same objects, places
// and results, selected and converted, and the same first value that
// cannot be converted, wherever it stands (the first, a middle or the last
// run; the first in the file wins).
TEST(BrantelFastPassTest, AnyNumberOfWorkersAnswersAsOneRunWalkedHere) {
    // The factor for kW is deliberately not the physical one: 1e300 is a valid double, but times
    // 1e10 it would be 1e310, beyond the largest double of about 1.8e308. The other lines are
    // ordinary conversions; 300 K, for one, becomes 26.85 C.
    const auto units = simreaders::UnitTable::Parse(
        QStringLiteral("K = C 1 -273.15\nkPa = bar 0.01\nkmol/h = mol/s 0.2777777777777778\n"
                       "kW = W 1e10\n"),
        QStringLiteral("units.txt"));
    const auto properties = simreaders::PropertySelection::Parse(
        QStringLiteral("[Stream]\nTEMP = T\nPRES\nCOMPFLOW = F\n*\n[Block]\nDUTY\nPDROP = DP\n"),
        QStringLiteral("properties.txt"));
    const brantel::ResultSelection selection{properties, units};
    const simreaders::UnitTable noUnits;
    const simreaders::PropertySelection everything;
    // Converts nothing, so the huge values stay within range and must raise no fault when this
    // selection is asked for.
    const brantel::ResultSelection asGiven{everything, noUnits};
    for (const std::uint64_t seed : {21u, 22u}) {
        const QByteArray good = Plant(700, 220, seed);
        // Within the numbers as written, beyond them once converted.
        const char* const beyond = "1e300";
        // Replacing a value leaves the units where they are, so a count such as 300 still means
        // the same result after an earlier replacement. In the files with two bad values the one
        // that comes first in the file has to be reported, whichever was put in first.
        const std::pair<QByteArray, const char*> files[] = {
            {good, "good"},
            {WithValue(good, "kW", -1, beyond), "a value in the last run"},
            {WithValue(WithValue(good, "kW", -1, beyond), "kW", 300, beyond),
             "values in a middle run and the last"},
            {WithValue(WithValue(good, "kW", 2, beyond), "kW", 300, beyond),
             "values in the first run and a middle one"},
            {WithValue(WithValue(good, "kW", 500, beyond), "kW", 200, beyond),
             "values in two middle runs"}};
        for (const auto& [data, what] : files)
            for (const brantel::ResultSelection* asked : {&selection, &asGiven}) {
                // Larger than the file: one run, walked where it is taken.
                const QString one = SelectedAnswers(data, *asked, size_t(1) << 40, 1);
                // If this parse were declined, the others could match it by declining too.
                ASSERT_NE(one, QStringLiteral("declined")) << what;
                // Only the unit conversions find the damage.
                EXPECT_EQ(one.endsWith(QLatin1String("fault ")), data == good || asked == &asGiven)
                    << what;
                // The text compared includes the fault. With several workers a later run may meet
                // its bad value before an earlier run does, and the earlier one must still be the
                // one named.
                for (const size_t runSize :
                     {size_t(1), size_t(5000), brantel::SchemaWalker::kRunSize})
                    for (const unsigned workers : {1u, 2u, 3u})
                        EXPECT_EQ(SelectedAnswers(data, *asked, runSize, workers).toStdString(),
                                  one.toStdString())
                            << what << ", seed " << seed << ", runs of " << runSize << ", "
                            << workers << " workers";
            }
    }
}

namespace {

// Each sheet's symbols moved among its lines, one after each line, so that
// runs of lines hold symbols too.
QByteArray SymbolsAmongLines(const QByteArray& data) {
    // Works on lines of text, so it counts on each symbol, and each tag it looks for, having a
    // line of its own.
    const QList<QByteArray> lines = data.split('\n');
    QList<QByteArray> out, symbols;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray tag = lines[i].trimmed();
        if (tag.startsWith("<Sheet ")) {
            // Looks ahead to the end of the sheet and collects its symbols before any line is
            // copied, because they are needed from the first line on, wherever they stand.
            for (qsizetype j = i + 1; j < lines.size() && lines[j].trimmed() != "</Sheet>"; ++j)
                if (lines[j].trimmed().startsWith("<Symbol ")) symbols << lines[j];
        }
        // Left out at its old place, since the collected copy is put back further on.
        if (tag.startsWith("<Symbol ")) continue;
        // Symbols left over when the lines run out go in before the sheet ends, and the list is
        // emptied so that none moves to the next sheet. Two lines and three symbols give line,
        // symbol, line, symbol, symbol.
        if (tag == "</Sheet>") {
            out << symbols;
            symbols.clear();
        }
        out << lines[i];
        if (tag == "</Line>" && !symbols.isEmpty()) out << symbols.takeFirst();
    }
    return out.join('\n');
}

}  // namespace

// A run of lines holds symbols as well: they are on the sheet the run lies
// in, as those before it.
TEST(BrantelFastPassTest, SymbolsInRunsOfLinesAreOnTheirSheet) {
    const QByteArray data = SymbolsAmongLines(Plant(300, 120, 23));
    // The rearranged file must still be one that expat reads, as the loop below requires the fast
    // pass to take it.
    ASSERT_FALSE(WithExpat(data).startsWith(QLatin1String("FAILURE")));
    for (const size_t runSize : {size_t(1), size_t(3000)})
        for (const unsigned workers : {1u, 2u, 3u})
            EXPECT_TRUE(FastPassAgrees(data, "symbols among lines", runSize, workers))
                << runSize << ", " << workers << " workers";
}
