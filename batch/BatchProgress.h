#pragma once

#include <QString>

#include <cstdio>

// A one-line progress bar on stderr: the share of streams and blocks
// transferred and the import's latest status text. Drawn only when stderr
// is a terminal.
class BatchProgress {
public:
    // width: the terminal's columns; the bar leaves the last one free so
    // that it never wraps.
    explicit BatchProgress(bool drawn, int width = 80)
        : m_Drawn(drawn), m_Width(qMax(20, width - 1)) {}

    void SetProgress(qint64 done, qint64 total);
    void Message(const QString& text);
    // Clears the bar's line so an ordinary line can be written.
    void Interrupt();
    void Finish();

    // The bar as drawn for a count, a total and a message, exactly width
    // columns wide; a long message is shortened in its middle.
    static QString Bar(qint64 done, qint64 total, const QString& text, int width = 78);

private:
    void Draw(const QString& text);

    bool m_Drawn;
    int m_Width;
    bool m_OnLine = false;
    qint64 m_Total = 0;
    qint64 m_Done = 0;
    QString m_Text;
};
