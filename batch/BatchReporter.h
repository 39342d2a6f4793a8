#pragma once

#include "app/Reporter.h"

#include <QString>

#include <functional>

// The batch's reporter: every message and failure becomes one typed line on
// stderr ("simimport-batch: error: title: text"), questions answer No (or
// Cancel), and the errors are counted. Errors are the run's own failures:
// error messages and failure dialogs; warnings, information and the errors
// a results file reports about itself do not count.
class BatchReporter : public Reporter {
public:
    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString& text) override;
    void Progress(qint64 done, qint64 total) override;
    void ResultsError(const QString& text, const QString& title) override;

    int ErrorsTold() const { return m_Errors; }

    // Called before a line is written, so a progress bar can make room.
    std::function<void()> beforeLine;
    // Status text and progress, for a progress bar.
    std::function<void(const QString&)> onStatus;
    std::function<void(qint64, qint64)> onProgress;

    // One message as its stderr line: the kind, the title, then the text on one line.
    static QString Line(const QString& kind, const QString& title, const QString& text);

private:
    void Write(const QString& line);

    int m_Errors = 0;
};
