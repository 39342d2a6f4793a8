// The hand-built stamps must match Qt's ISO formats character for character:
// stored stamps are compared and sorted as text.
#include "quillon/engine/UtcTimestamp.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The samples cover padding and range as well as ordinary times. 5 ms has to come out as .005, and
// year 205 as 0205. Year 12345 lies past the four digits of ISO dates, where Qt returns an empty
// string, so IsoUtc has to return one as well.
TEST(UtcTimestamp, MatchesQtIsoFormats) {
    const std::vector<QDateTime> times = {
        QDateTime(QDate(2026, 12, 22), QTime(5, 18, 36, 123), Qt::UTC),
        QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 0), Qt::UTC),
        QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(205, 3, 4), QTime(7, 8, 9, 5), Qt::UTC),
        QDateTime(QDate(12345, 3, 4), QTime(7, 8, 9, 5), Qt::UTC),
        QDateTime::currentDateTimeUtc(),
    };
    for (const QDateTime& time : times) {
        EXPECT_EQ(quillon::IsoUtc(time, false), time.toString(Qt::ISODate));
        EXPECT_EQ(quillon::IsoUtc(time, true), time.toString(Qt::ISODateWithMs));
    }
}

TEST(UtcTimestamp, OtherTimeSpecsKeepQtFormatting) {
    // The fixed offset of 3600 seconds makes Qt end the text in +01:00 instead of Z, so the UTC
    // layout would be wrong here.
    const QDateTime local(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(quillon::IsoUtc(local, true), local.toString(Qt::ISODateWithMs));
}

// A kept text must never outlive its millisecond (or second): a walk of
// repeats, small steps across second boundaries, jumps back and times
// before 1970 gets the text built afresh for each time.
TEST(UtcTimestamp, CacheGivesTheTextOfEachTime) {
    // The fixed seed repeats the same walk on every run, so a failing time can be reproduced.
    std::mt19937_64 random(13);
    // Both caches live through the whole walk, so each answer is asked of a cache still holding
    // what the previous time left behind.
    quillon::IsoUtcCache seconds(false);
    quillon::IsoUtcCache milliseconds(true);
    qint64 at = 1'798'000'000'000;
    for (int i = 0; i < 20000; ++i) {
        switch (random() % 6) {
            case 0:
                break;
            case 1:
                at += 1;
                break;
            case 2:
                at += static_cast<qint64>(random() % 1500);
                break;
            case 3:
                at -= static_cast<qint64>(random() % 1500);
                break;
            case 4:
                // Lands on the last millisecond of a second or the first of the next: 5250 becomes
                // 5999 or 6000. Below zero the division truncates towards zero, and -5250 becomes
                // -4001 or -4000, again the two sides of a boundary.
                at = (at / 1000) * 1000 + 999 + static_cast<qint64>(random() % 2);
                break;
            default:
                // Jumps anywhere from late 1966 to 2093. The cast comes before the subtraction so
                // that the sum is done in signed numbers and can fall below zero.
                at = static_cast<qint64>(random() % 4'000'000'000'000) - 100'000'000'000;
        }
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
        ASSERT_EQ(seconds.At(at), time.toString(Qt::ISODate)) << at;
        ASSERT_EQ(milliseconds.At(at), time.toString(Qt::ISODateWithMs)) << at;
    }
}

TEST(UtcTimestamp, NowLiesBetweenTheClockReadsAroundIt) {
    for (int i = 0; i < 2000; ++i) {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QString withMs = quillon::NowIsoUtc(true);
        const QString plain = quillon::NowIsoUtc(false);
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // Comparing as text works because stamps of one format and equal width sort in time order.
        // Equality is allowed, since all the clock reads can fall within one millisecond or
        // second.
        ASSERT_LE(before.toString(Qt::ISODateWithMs), withMs);
        ASSERT_GE(after.toString(Qt::ISODateWithMs), withMs);
        ASSERT_LE(before.toString(Qt::ISODate), plain);
        ASSERT_GE(after.toString(Qt::ISODate), plain);
    }
}

}  // namespace
