#include "BatchProgress.h"

QString BatchProgress::Bar(qint64 done, qint64 total, const QString& text, int width) {
    const int cells = 30;
    const int percent = total > 0 ? int(qBound(qint64(0), done * 100 / total, qint64(100))) : 0;
    const int filled = cells * percent / 100;
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(cells - filled, QLatin1Char('.')) + QStringLiteral("] ") +
                   QStringLiteral("%1%").arg(percent, 3) + QLatin1Char(' ') + text;
    if (line.size() > width) line = line.left(width);
    return line.leftJustified(width, QLatin1Char(' '));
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
    std::fprintf(stderr, "\r%s", Bar(m_Done, m_Total, text).toLocal8Bit().constData());
    std::fflush(stderr);
    m_OnLine = true;
}

void BatchProgress::Interrupt() {
    if (!m_OnLine) return;
    std::fprintf(stderr, "\r%s\r", QString(78, QLatin1Char(' ')).toLatin1().constData());
    m_OnLine = false;
}

void BatchProgress::Finish() {
    if (!m_Drawn) return;
    m_Done = m_Total;
    Draw(QStringLiteral("done"));
    std::fprintf(stderr, "\n");
    m_OnLine = false;
}
