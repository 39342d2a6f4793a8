/*
 * Checks how a text with the sections [Component], [Stream] and [Block] decides which results are
 * exported and under what names. Parse builds the selection, Apply filters and renames a result
 * list in place, and ExportName answers for a single name. A missing section lets everything of
 * its kind through, while a section without entries lets nothing through.
 */
#include "PropertySelection.h"

#include <gtest/gtest.h>

using simreaders::ObjectKind;
using simreaders::PropertySelection;

namespace {

QStringList Names(const std::vector<SimResult>& results) {
    QStringList names;
    for (const auto& r : results) names << r.Name;
    return names;
}

QString FailureOf(const QString& text) {
    try {
        // The file name only labels the messages; the text itself is passed in and no file is
        // opened.
        PropertySelection::Parse(text, QStringLiteral("props.txt"));
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}

}  // namespace

TEST(PropertySelection, SelectsAndRenamesInFileOrder) {
    const auto selection = PropertySelection::Parse(
        "[Stream]\nT = TEMP\nPRES\nCOMPFLOW\n[block]\n*\nQ = DUTY\n", "props.txt");
    std::vector<SimResult> results = {{"P", "1", "", ""},
                                      {"COMPFLOW", "1", "", "A"},
                                      {"T", "300", "K", ""},
                                      {"PRES", "100", "kPa", ""},
                                      {"COMPFLOW", "2", "", "B"}};
    // The results keep their own order, not that of the section: T is listed first but stays
    // behind the first COMPFLOW. P is not listed and drops out, so five results become four.
    selection.Apply(ObjectKind::Stream, results);
    EXPECT_EQ(Names(results), QStringList({"COMPFLOW", "TEMP", "PRES", "COMPFLOW"}));
    EXPECT_EQ(results[1].Value, "300");
    EXPECT_EQ(results[3].ComponentID, "B");

    std::vector<SimResult> block = {{"Q", "5", "kW", ""}, {"PDROP", "1", "kPa", ""}};
    // The star lets all block properties through and Q = DUTY still renames one of them. The
    // section is written [block], so the case of section names does not matter.
    selection.Apply(ObjectKind::Block, block);
    EXPECT_EQ(Names(block), QStringList({"DUTY", "PDROP"}));

    // No [Component] section: everything under its own name.
    std::vector<SimResult> component = {{"MW", "18", "", ""}, {"TC", "647", "K", ""}};
    selection.Apply(ObjectKind::Component, component);
    EXPECT_EQ(Names(component), QStringList({"MW", "TC"}));
}

TEST(PropertySelection, EmptySectionExportsNothingOfThatKind) {
    const auto selection = PropertySelection::Parse("[Component]\n", "props.txt");
    EXPECT_FALSE(selection.ExportName(ObjectKind::Component, "MW"));
    EXPECT_EQ(selection.ExportName(ObjectKind::Stream, "TEMP"), QString("TEMP"));
}

TEST(PropertySelection, NamesAreExact) {
    const auto selection = PropertySelection::Parse("[Stream]\nTEMP\n", "props.txt");
    // Unlike section names, property names are compared with their case.
    EXPECT_FALSE(selection.ExportName(ObjectKind::Stream, "temp"));
}

TEST(PropertySelection, BadLinesNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"TEMP", "props.txt, line 1: expected a section [Component], [Stream] or [Block] before"},
        {"[Streams]",
         "props.txt, line 1: expected a section [Component], [Stream] or [Block], found"},
        {"[Stream\nTEMP", "props.txt, line 1: expected a section"},
        {"[Stream]\nTEMP\n[Block]\n[stream]",
         "props.txt, line 4: section [stream] already began at line 1"},
        {"[Stream]\nT = \n",
         "props.txt, line 2: expected \"property\" or \"property = exported-name\""},
        {"[Stream]\nT = A B\n", "props.txt, line 2: expected \"property\""},
        {"[Stream]\nT\n\nT = TEMP", "props.txt, line 4: property T is already listed at line 2"},
        {"[Stream]\nT = TEMP\nTEMP",
         "props.txt, line 3: the name TEMP is already exported at line 2"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(FailureOf(c.text).startsWith(c.expected))
            << c.text << " -> " << FailureOf(c.text).toStdString();
}
