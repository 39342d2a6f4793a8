#pragma once

#include <QDateTime>
#include <QString>

namespace quillon {

// A UTC time as Qt's ISO formats write it ("2026-12-22T05:18:36Z", with
// milliseconds "2026-12-22T05:18:36.123Z"), built directly: every write
// stamps a time, and QDateTime::toString is slow for what it does.
QString IsoUtc(const QDateTime& utc, bool withMilliseconds);
inline QString NowIsoUtc(bool withMilliseconds = false) {
    return IsoUtc(QDateTime::currentDateTimeUtc(), withMilliseconds);
}

}  // namespace quillon
