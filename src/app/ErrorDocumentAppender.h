#pragma once

#include "app/ErrorDocumentText.h"

#include <QString>

#include <memory>

// The text of an error document and its count of KelvoError elements, as
// the texts appended make them. A large run's texts are stored (narrowed,
// compressed, counted) by a thread of the document's own, so the run does
// not wait for them: it hands each text on, waits only when a quarter
// mebibyte of text is still to be stored, and every read waits until all
// of it is. A small document never starts the thread.
class ErrorDocumentAppender {
public:
    ErrorDocumentAppender();
    ~ErrorDocumentAppender();
    ErrorDocumentAppender(ErrorDocumentAppender&&) noexcept;
    ErrorDocumentAppender& operator=(ErrorDocumentAppender&&) noexcept;

    void Append(const QString& text);

    QString ToString() const;
    qsizetype Size() const;
    int ErrorCount() const;
    // The text, leaving this one empty; the count stays.
    ErrorDocumentText Take();
    // Empty, with no errors counted.
    void Clear();
    // Whether the document's thread has started.
    bool Threaded() const;

private:
    struct State;
    std::unique_ptr<State> m;
};
