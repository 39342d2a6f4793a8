// The hand-built stamps must match Qt's ISO formats character for character:
// stored stamps are compared and sorted as text.
#include "quillon/engine/UtcTimestamp.h"

#include <gtest/gtest.h>

namespace {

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
    const QDateTime local(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::OffsetFromUTC, 3600);
    EXPECT_EQ(quillon::IsoUtc(local, true), local.toString(Qt::ISODateWithMs));
}

}  // namespace
