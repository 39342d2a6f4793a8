/*
 * Builds ISO texts of UTC times digit by digit and keeps the last one for reuse. NowIsoUtc reads
 * the clock and asks one of two caches; a cache calls IsoUtc again only when the second or
 * millisecond has changed.
 */
#include "quillon/engine/UtcTimestamp.h"

namespace quillon {

QString IsoUtc(const QDateTime& utc, bool withMilliseconds) {
    const QDate date = utc.date();
    const QTime time = utc.time();
    const int year = date.year();
    // Outside four-digit years Qt's own formatting decides.
    if (utc.timeSpec() != Qt::UTC || year < 0 || year > 9999)
        return utc.toString(withMilliseconds ? Qt::ISODateWithMs : Qt::ISODate);
    // Exactly the longest form, 2026-12-22T05:18:36.123Z; the length is passed on, so no
    // terminator is needed.
    char16_t text[24];
    int at = 0;
    const auto digits = [&](int value, int width) {
        // Fills from the right, so 7 in width 2 becomes 07.
        for (int i = width - 1; i >= 0; --i) {
            text[at + i] = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        }
        at += width;
    };
    digits(year, 4);
    text[at++] = u'-';
    digits(date.month(), 2);
    text[at++] = u'-';
    digits(date.day(), 2);
    text[at++] = u'T';
    digits(time.hour(), 2);
    text[at++] = u':';
    digits(time.minute(), 2);
    text[at++] = u':';
    digits(time.second(), 2);
    if (withMilliseconds) {
        text[at++] = u'.';
        digits(time.msec(), 3);
    }
    text[at++] = u'Z';
    return QString(reinterpret_cast<const QChar*>(text), at);
}

}  // namespace quillon

namespace quillon {

// The reference holds until the next call, which may overwrite the text.
const QString& IsoUtcCache::At(qint64 msecsSinceEpoch) {
    // Before 1970 the division would not floor; those times are not cached.
    const qint64 key =
        msecsSinceEpoch < 0 ? -1 : (m_WithMilliseconds ? msecsSinceEpoch : msecsSinceEpoch / 1000);
    // With seconds, 1500 and 1999 share key 1 and one text.
    if (key < 0 || key != m_Key || m_Text.isNull()) {
        m_Text =
            IsoUtc(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC), m_WithMilliseconds);
        m_Key = key;
    }
    return m_Text;
}

QString NowIsoUtc(bool withMilliseconds) {
    // One pair per thread, so no lock is needed.
    thread_local IsoUtcCache seconds(false);
    thread_local IsoUtcCache milliseconds(true);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    return withMilliseconds ? milliseconds.At(now) : seconds.At(now);
}

}  // namespace quillon
