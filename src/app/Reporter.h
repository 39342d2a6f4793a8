#pragma once

#include <QString>
#include <QtGlobal>

// How logic tells whoever runs it what is happening, instead of opening boxes
// itself: the windows show these as message boxes and status text, the batch
// prints and counts them, tests hold them to what they expect.
class Reporter {
public:
    // PlainError: a failure of the program's own shown in a box without an
    // icon (the preparation failures of an object write).
    enum class Kind { Error, Warning, Information, Question, PlainError };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Reporter() = default;

    // A message with the program's own title and text; answers the choice made.
    virtual Answer Message(Kind kind, const QString& text, const QString& title,
                           Buttons buttons) = 0;
    // A failure shown through the suite's error dialog: the whole description
    // (a "<KelvoError" description carries its message in Desc).
    virtual void ShowFailure(const QString& description) = 0;
    // Status panel text of long steps.
    virtual void Status(const QString& text) = 0;
    // Progress of a long step; total 0 clears it.
    virtual void Progress(qint64 done, qint64 total) = 0;
    // The busy pointer of long steps; calls nest (see BusyScope).
    virtual void Busy(bool on) {}
    // An error that the results file itself reports (a simulator's block
    // errors): shown as an error box, but no fault of this run, so a front
    // end that counts the run's errors may leave it out.
    virtual void ResultsError(const QString& text, const QString& title) {
        Message(Kind::Error, text, title, Buttons::Ok);
    }

    void Error(const QString& text, const QString& title) {
        Message(Kind::Error, text, title, Buttons::Ok);
    }
    void Warning(const QString& text, const QString& title) {
        Message(Kind::Warning, text, title, Buttons::Ok);
    }
    void Information(const QString& text, const QString& title) {
        Message(Kind::Information, text, title, Buttons::Ok);
    }
    void PlainError(const QString& text, const QString& title) {
        Message(Kind::PlainError, text, title, Buttons::Ok);
    }
    Answer Question(const QString& text, const QString& title, Buttons buttons = Buttons::YesNo) {
        return Message(Kind::Question, text, title, buttons);
    }
};

// Shows the busy pointer while alive.
class BusyScope {
public:
    explicit BusyScope(Reporter& reporter) : m_Reporter(reporter) { m_Reporter.Busy(true); }
    ~BusyScope() { m_Reporter.Busy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Reporter& m_Reporter;
};
