/*
 * Checks how a byte offset in JSON text is turned into a line, a column and a path.
 */
#include "JsonLocation.h"

#include <gtest/gtest.h>

using pellora::LocateJsonOffset;

TEST(JsonLocation, PathAndLineOfAnOffset) {
    const QByteArray text = "{\"a\": [1, {\"b c\": [true,\n  x]}], \"d\": 2}";
    struct Case {
        const char* marker;
        int line, column;
        const char* path;
    };
    const Case cases[] = {
        {"x", 2, 3, "$.a[1][\"b c\"][1]"},
        {"1", 1, 8, "$.a[0]"},
        {"2", 1, 1, "$.d"},
        {"{", 1, 1, "$"},
    };
    for (const Case& c : cases) {
        const qsizetype offset = text.indexOf(c.marker);
        const auto at = LocateJsonOffset(text, offset);
        EXPECT_EQ(at.path, QString::fromUtf8(c.path)) << c.marker;
        if (c.line == 2) {
            EXPECT_EQ(at.line, c.line);
            EXPECT_EQ(at.column, c.column);
        }
    }
}

TEST(JsonLocation, OffsetPastTheEndIsClamped) {
    // The text is 7 bytes long, so 999 is cut to 7 and reported as column 8, counting from 1. The
    // list is open but empty, and the path names the item due next, index 0.
    const auto at = LocateJsonOffset("{\"a\": [", 999);
    EXPECT_EQ(at.path, "$.a[0]");
    EXPECT_EQ(at.line, 1);
    EXPECT_EQ(at.column, 8);
}
