/*
 * Checks the messages and failure dialogs raised by code under test against two first-in,
 * first-out queues filled beforehand. Expect and ExpectContaining fill the queue that Message
 * consumes, ExpectFailure the one ShowFailure consumes, so the order between a message and a
 * failure dialog is not checked. A mismatch is a non-fatal test failure, so the code under test
 * still gets an answer and carries on.
 */
#include "StrictReporter.h"

#include <gtest/gtest.h>

namespace {
const char* KindName(Reporter::Kind kind) {
    switch (kind) {
        case Reporter::Kind::Error:
            return "error";
        case Reporter::Kind::Warning:
            return "warning";
        case Reporter::Kind::Information:
            return "information";
        case Reporter::Kind::Question:
            return "question";
        case Reporter::Kind::PlainError:
            return "plain error";
    }
    return "?";
}
}  // namespace

StrictReporter::~StrictReporter() {
    // Makes a test that never calls VerifyAllShown still fail for announcements left in the
    // queues.
    VerifyAllShown();
}

StrictReporter& StrictReporter::Expect(Kind kind, const QString& text, const QString& title,
                                       Answer answer) {
    m_Expected.push_back({kind, text, title, answer, false});
    return *this;
}

StrictReporter& StrictReporter::ExpectContaining(Kind kind, const QString& part,
                                                 const QString& title, Answer answer) {
    m_Expected.push_back({kind, part, title, answer, true});
    return *this;
}

StrictReporter& StrictReporter::ExpectFailure(const QString& descriptionPart) {
    m_ExpectedFailures.push_back(descriptionPart);
    return *this;
}

Reporter::Answer StrictReporter::Message(Kind kind, const QString& text, const QString& title,
                                         Buttons buttons) {
    // Recorded before any check, so seen also holds unexpected and mismatched messages.
    seen.push_back({kind, text, title, buttons});
    if (m_Expected.empty()) {
        ADD_FAILURE() << "unexpected " << KindName(kind) << " \"" << title.toStdString()
                      << "\": " << text.toStdString();
        // With no announced answer, a box that has a No button gets No and the others get Cancel.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::No
                                                                            : Answer::Cancel;
    }
    // Copied, because pop_front destroys the queued element.
    const Expected next = m_Expected.front();
    m_Expected.pop_front();
    const bool textMatches = next.partial ? text.contains(next.text) : text == next.text;
    // The announcement is already used up here, so one wrong message costs one failure and the
    // next ones still line up. The title must match in full even for a partial text; the buttons
    // are recorded but not compared.
    if (next.kind != kind || !textMatches || next.title != title) {
        ADD_FAILURE() << "expected " << KindName(next.kind) << " \"" << next.title.toStdString()
                      << "\": " << next.text.toStdString() << "\n     got " << KindName(kind)
                      << " \"" << title.toStdString() << "\": " << text.toStdString();
    }
    return next.answer;
}

void StrictReporter::ShowFailure(const QString& description) {
    failures.push_back(description);
    if (m_ExpectedFailures.empty()) {
        ADD_FAILURE() << "unexpected failure dialog: " << description.toStdString();
        return;
    }
    const QString part = m_ExpectedFailures.front();
    m_ExpectedFailures.pop_front();
    if (!description.contains(part)) {
        ADD_FAILURE() << "expected a failure containing \"" << part.toStdString()
                      << "\"\n     got: " << description.toStdString();
    }
}

void StrictReporter::Status(const QString& text) {
    statusTexts.push_back(text);
}

void StrictReporter::Progress(qint64 done, qint64 total) {
    lastDone = done;
    lastTotal = total;
}

void StrictReporter::VerifyAllShown() {
    for (const Expected& missing : m_Expected) {
        ADD_FAILURE() << "expected " << KindName(missing.kind) << " \""
                      << missing.title.toStdString()
                      << "\" never shown: " << missing.text.toStdString();
    }
    // Cleared so that the destructor does not report the same announcements again after an
    // explicit call.
    m_Expected.clear();
    for (const QString& missing : m_ExpectedFailures)
        ADD_FAILURE() << "expected failure dialog never shown: " << missing.toStdString();
    m_ExpectedFailures.clear();
}
