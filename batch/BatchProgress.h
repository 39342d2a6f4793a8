#pragma once

#include <QString>

#include <cstdio>

// A one-line progress bar on stderr, fed with the import's status messages.
// It counts the objects being transferred against the total; drawn only
// when stderr is a terminal.
class BatchProgress {
public:
    explicit BatchProgress(bool drawn) : m_Drawn(drawn) {}

    void SetTotal(int objects) { m_Total = objects; }
    void Message(const QString& text);
    // Clears the bar's line so an ordinary line can be written.
    void Interrupt();
    void Finish();

    // The bar as drawn for a count, a total and a message, width columns wide.
    static QString Bar(int done, int total, const QString& text, int width = 78);

private:
    void Draw(const QString& text);

    bool m_Drawn;
    bool m_OnLine = false;
    int m_Total = 0;
    int m_Done = 0;
};
