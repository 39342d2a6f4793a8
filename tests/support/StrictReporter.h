#pragma once

#include "app/Reporter.h"

#include <QString>

#include <deque>
#include <vector>

// A reporter for tests: every message must have been announced with Expect,
// in order; anything else fails the running test with the message's text.
// Status and progress are recorded, never checked on their own.
class StrictReporter : public Reporter {
public:
    struct Expected {
        Kind kind;
        QString text;  // the whole text, or a part of it when partial is set
        QString title;
        Answer answer = Answer::Ok;
        bool partial = false;
    };
    struct Seen {
        Kind kind;
        QString text;
        QString title;
        Buttons buttons;
    };

    ~StrictReporter() override;

    // Announces the next message; the answer is what it returns.
    StrictReporter& Expect(Kind kind, const QString& text, const QString& title,
                           Answer answer = Answer::Ok);
    // As Expect, matching any text that contains the given part.
    StrictReporter& ExpectContaining(Kind kind, const QString& part, const QString& title,
                                     Answer answer = Answer::Ok);
    StrictReporter& ExpectFailure(const QString& descriptionPart);

    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString& text) override;
    void Progress(qint64 done, qint64 total) override;

    // Fails the running test for each announced message that never came.
    void VerifyAllShown();

    std::vector<Seen> seen;
    std::vector<QString> failures;
    std::vector<QString> statusTexts;
    qint64 lastDone = 0;
    qint64 lastTotal = 0;

private:
    std::deque<Expected> m_Expected;
    std::deque<QString> m_ExpectedFailures;
};
