#include "quillon/engine/RowGroupTexts.h"

#include <gtest/gtest.h>

// A group's text repeats only the row's marks, wherever they stand in the
// statement, and keeps what follows them.
TEST(RowGroupTexts, RepeatsTheFirstRowOfMarksOnly) {
    const auto plain = quillon::RowGroupTexts(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"),
                                              QStringLiteral("(?, ?)"), 3);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_TRUE(plain[0].isEmpty());
    EXPECT_EQ(plain[1], QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"));
    EXPECT_EQ(plain[3], QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?), (?, ?), (?, ?)"));

    const auto upsert = quillon::RowGroupTexts(
        QStringLiteral("INSERT INTO t (a) VALUES (?) ON CONFLICT (a) DO UPDATE SET a = (?)"),
        QStringLiteral("(?)"), 2);
    EXPECT_EQ(
        upsert[2],
        QStringLiteral("INSERT INTO t (a) VALUES (?), (?) ON CONFLICT (a) DO UPDATE SET a = (?)"));
}
