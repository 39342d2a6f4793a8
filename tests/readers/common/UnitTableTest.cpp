/*
 * Checks a table of unit rules from its text form to its effect on results. Parse turns the text
 * into rules, Convert rewrites the value and unit of one result in place, and Apply does so over a
 * whole simulation. Bad rules and values that cannot be converted arrive as a Failure, and the
 * tests compare its description because the file, line and object named there are part of the
 * contract.
 */
#include "UnitTable.h"

#include <gtest/gtest.h>

using simreaders::UnitTable;

namespace {

// Gives an empty string when the text parses. An empty string starts with none of the expected
// messages, so a bad line that is accepted still fails its case.
QString FailureOf(const QString& text) {
    try {
        UnitTable::Parse(text, QStringLiteral("units.txt"));
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace

TEST(UnitTable, ConvertsWithFactorAndOffset) {
    // The new value is the old one times the factor plus the offset: 40 C becomes 40 * 1 + 273.15
    // = 313.15 K. Blank lines and comments add nothing to the count, and a comment may follow a
    // rule.
    const UnitTable table = UnitTable::Parse(
        "# temperatures\nC = K 1 273.15\n\nbar = kPa 100   # gauge not handled\n", "units.txt");
    EXPECT_EQ(table.Count(), 2);
    SimResult temp{"TEMP", "40", "C", ""};
    table.Convert(temp, "plant.pel", "stream FEED");
    EXPECT_EQ(temp.Value, "313.15");
    EXPECT_EQ(temp.Unit, "K");
    // Exponent form is read too: -15 * 100 is written back as -1500.
    SimResult pres{"PRES", "-1.5e1", "bar", ""};
    table.Convert(pres, "plant.pel", "stream FEED");
    EXPECT_EQ(pres.Value, "-1500");
    EXPECT_EQ(pres.Unit, "kPa");
}

TEST(UnitTable, LeavesUnlistedUnitsAndEmptyValues) {
    const UnitTable table = UnitTable::Parse("MPa = kPa 1000\n", "units.txt");
    SimResult other{"PRES", "2", "mPa", ""};  // units compare exactly
    table.Convert(other, "plant.pel", "stream FEED");
    EXPECT_EQ(other.Value, "2");
    EXPECT_EQ(other.Unit, "mPa");
    // With no value there is nothing to calculate, but the unit still changes to the target.
    SimResult empty{"PRES", "", "MPa", ""};
    table.Convert(empty, "plant.pel", "stream FEED");
    EXPECT_EQ(empty.Value, "");
    EXPECT_EQ(empty.Unit, "kPa");
}

TEST(UnitTable, ValueThatIsNoNumberNamesFileAndResult) {
    const UnitTable table = UnitTable::Parse("C = K 1 273.15\n", "units.txt");
    SimResult temp{"TEMP", "40,5", "C", ""};
    try {
        // The last argument is free text that goes into the message after the file name.
        table.Convert(temp, "plant.pel", "stream FEED, result TEMP");
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Description(),
                  "plant.pel, stream FEED, result TEMP: expected a number to convert from C to K, "
                  "found \"40,5\"");
    }
}

TEST(UnitTable, BadLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"C K 1",
         "units.txt, line 1: expected \"from-unit = to-unit factor [offset]\", found \"C K 1\""},
        {"\nC = K", "units.txt, line 2: expected \"from-unit = to-unit factor [offset]\""},
        {"C = K one",
         "units.txt, line 1: expected a non-zero number as the factor of C, found \"one\""},
        {"C = K 0", "units.txt, line 1: expected a non-zero number as the factor of C"},
        {"C = K 1 x", "units.txt, line 1: expected a number as the offset of C, found \"x\""},
        {"C = K 1 2 3", "units.txt, line 1: expected \"from-unit"},
        {"a b = K 1", "units.txt, line 1: expected \"from-unit"},
        {"C = K=1 1", "units.txt, line 1: expected \"from-unit"},
        {"C = K 1\n#\nC = F 1.8 32", "units.txt, line 3: unit C is already converted at line 1"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FailureOf(c.text).startsWith(c.expected))
            << c.text << " -> " << FailureOf(c.text).toStdString();
}

TEST(UnitTable, AppliesToEveryKindOfObject) {
    simdata::Simulation sim;
    sim.components = {{"WATER", {{"TC", "374", "C", ""}}}};
    simdata::Stream stream;
    stream.id = "FEED";
    stream.results = {{"TEMP", "0", "C", ""}};
    sim.streams = {stream};
    simdata::Block block;
    block.id = "E-101";
    block.results = {{"DUTY", "1", "MW", ""}};
    sim.blocks = {block};
    // The stream value 0 shows the offset on its own, giving 273.15, and 374 C becomes 647.15 K.
    const UnitTable table = UnitTable::Parse("C = K 1 273.15\nMW = kW 1000\n", "units.txt");
    table.Apply(sim, "plant.pel");
    EXPECT_EQ(sim.components[0].results[0].Value, "647.15");
    EXPECT_EQ(sim.streams[0].results[0].Value, "273.15");
    EXPECT_EQ(sim.blocks[0].results[0].Value, "1000");
    EXPECT_EQ(sim.blocks[0].results[0].Unit, "kW");
}

TEST(UnitTable, AConversionBeyondTheNumberRangeIsRefused) {
    const UnitTable table = UnitTable::Parse("bar = kPa 100\n", "units.txt");
    // 1e308 still fits in a double, but a hundred times that does not.
    SimResult pres{"PRES", "1e308", "bar", ""};
    try {
        table.Convert(pres, "plant.pel", "stream FEED");
        FAIL() << "expected a failure";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.Description().contains("plant.pel"))
            << failure.Description().toStdString();
        EXPECT_TRUE(failure.Description().contains("1e308")) << failure.Description().toStdString();
    }
    // A refused conversion must leave the result as it was.
    EXPECT_EQ(pres.Value, "1e308");
}
