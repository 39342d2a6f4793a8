#include "quillon/engine/RowGroupTexts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

// Texts made on demand, in any order and from several threads at once, are
// those made all at once, and each stays where it was first made.
TEST(RowGroupTexts, TextsMadeOnDemandAreTheSameAsThoseMadeAtOnce) {
    const QString one = QStringLiteral(
        "INSERT INTO t (a, b) VALUES (?, ?) ON CONFLICT (a) DO UPDATE SET b = excluded.b");
    const QString row = QStringLiteral("(?, ?)");
    constexpr size_t kMax = 300;
    const auto all = quillon::RowGroupTexts(one, row, kMax);
    quillon::RowGroupText lazy(one, row, kMax);
    EXPECT_EQ(lazy.MaxRows(), kMax);
    // Four threads, each asking for every fourth count from the largest down.
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&lazy, t] {
            for (size_t n = kMax - t; n >= 1 && n <= kMax; n -= 4) lazy.For(n);
        });
    for (auto& thread : threads) thread.join();
    const QString* made = &lazy.For(64);
    EXPECT_EQ(&lazy.For(64), made);
    for (size_t n = 1; n <= kMax; ++n) ASSERT_EQ(lazy.For(n), all[n]) << n;
}
