#pragma once

#include <QDateTime>
#include <QString>

namespace quillon {

// A UTC time as Qt's ISO formats write it ("2026-12-22T05:18:36Z", with
// milliseconds "2026-12-22T05:18:36.123Z"), built directly: every write
// stamps a time, and QDateTime::toString is slow for what it does.
QString IsoUtc(const QDateTime& utc, bool withMilliseconds);

// The text of the last time asked for, kept: an import stamps thousands of
// rows within one millisecond (or one second), and they share one text.
class IsoUtcCache {
public:
    explicit IsoUtcCache(bool withMilliseconds) : m_WithMilliseconds(withMilliseconds) {}
    const QString& At(qint64 msecsSinceEpoch);

private:
    bool m_WithMilliseconds;
    qint64 m_Key = -1;
    QString m_Text;
};

QString NowIsoUtc(bool withMilliseconds = false);

}  // namespace quillon
