#pragma once

#include <QString>
#include <QtGlobal>

// How logic tells whoever runs it what is happening, instead of opening boxes
// itself: the windows show these as message boxes and status text, the batch
// prints and counts them, tests hold them to what they expect.
class Reporter {
public:
    enum class Kind { Error, Warning, Information, Question };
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

    void Error(const QString& text, const QString& title) {
        Message(Kind::Error, text, title, Buttons::Ok);
    }
    void Warning(const QString& text, const QString& title) {
        Message(Kind::Warning, text, title, Buttons::Ok);
    }
    void Information(const QString& text, const QString& title) {
        Message(Kind::Information, text, title, Buttons::Ok);
    }
    Answer Question(const QString& text, const QString& title, Buttons buttons = Buttons::YesNo) {
        return Message(Kind::Question, text, title, buttons);
    }
};
