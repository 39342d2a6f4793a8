/*
 * Parses a fixture with a schema read from a file, then asks the result for the places of several
 * parts by kind and zero-based index, and compares each answer with the expected line and element
 * path.
 */
#include "BrantelTestSupport.h"

#include "brantel/BrantelParser.h"

#include <gtest/gtest.h>

using namespace brantel_test;
using simreaders::SourcePart;

namespace {

// The places name their elements long after the parse, when the checks
// ask; a schema read from a file is gone by then.
TEST(BrantelPlace, NamesTheElementAfterTheSchemaIsGone) {
    const QString path = Fixture(QStringLiteral("stream-twice.bxml"));
    // The schema is a temporary that is destroyed at the end of this statement, before the first
    // call of Locate.
    const brantel::ParsedCase parsed = brantel::ParseBrantelCase(
        ReadAll(path), path,
        brantel::BrantelSchema::Parse(ReadAll(SourceFile("readers/brantel/data/schema.xml")),
                                      QStringLiteral("schema.xml")),
        brantel::BrantelModels());
    const struct {
        SourcePart part;
        size_t index, item;
        const char* expected;
    } cases[] = {
        {SourcePart::Component, 0, 0, "line 5, BrantelCase/Components/Component[1]"},
        {SourcePart::Stream, 0, 0, "line 8, BrantelCase/Streams/Stream[1]"},
        {SourcePart::Stream, 1, 0, "line 9, BrantelCase/Streams/Stream[2]"},
        {SourcePart::Block, 0, 0, "line 12, BrantelCase/Blocks/Block[1]"},
        {SourcePart::Port, 0, 1, "line 14, BrantelCase/Blocks/Block[1]/Port[2]"},
        {SourcePart::Stream, 5, 0, "stream 6"},
    };
    // The last case, index 5, expects no line or path, just the part and its number counted from
    // 1.
    for (const auto& c : cases)
        EXPECT_EQ(parsed.Locate(c.part, c.index, c.item), QLatin1String(c.expected));
}

}  // namespace
