#include "BatchProgress.h"

namespace {

const int kCells = 30;

// The text shortened in its middle to at most room characters, so its
// beginning and its end both stay in view.
QString Elided(const QString& text, int room) {
    if (text.size() <= room) return text;
    if (room <= 3) return text.left(room);
    const int tail = (room - 3) / 2;
    return text.left(room - 3 - tail) + QStringLiteral("...") + text.right(tail);
}

}  // namespace

QString BatchProgress::Bar(qint64 done, qint64 total, const QString& text, int width) {
    const int percent = total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : 0;
    const int filled = kCells * percent / 100;
    const QString bar = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                        QString(kCells - filled, QLatin1Char('.')) + QStringLiteral("] ") +
                        QStringLiteral("%1%").arg(percent, 3) + QLatin1Char(' ');
    const int room = qMax(0, width - int(bar.size()));
    return (bar + Elided(text, room)).leftJustified(width, QLatin1Char(' '), true);
}

void BatchProgress::SetProgress(qint64 done, qint64 total) {
    m_Done = done;
    m_Total = total;
    if (!m_Text.isEmpty()) Draw(m_Text);
}

void BatchProgress::Message(const QString& text) {
    if (text.isEmpty()) return;
    m_Text = text;
    Draw(text);
}

void BatchProgress::Draw(const QString& text) {
    if (!m_Drawn) return;
    std::fprintf(stderr, "\r%s", Bar(m_Done, m_Total, text, m_Width).toLocal8Bit().constData());
    std::fflush(stderr);
    m_OnLine = true;
}

void BatchProgress::Interrupt() {
    if (!m_OnLine) return;
    std::fprintf(stderr, "\r%s\r", QString(m_Width, QLatin1Char(' ')).toLatin1().constData());
    m_OnLine = false;
}

void BatchProgress::Finish() {
    if (!m_Drawn) return;
    // Done is all of it, also for a file with no streams or blocks.
    m_Done = m_Total = qMax<qint64>(m_Total, 1);
    Draw(QStringLiteral("done"));
    std::fprintf(stderr, "\n");
    m_OnLine = false;
}
