/*
 * Carries a reporter's calls over to the user interface. Message translates its kind and buttons
 * into the message box's own enums, shows the box, and translates the answer back; failures go to
 * ShowError and status text to the callback given at construction.
 */
#include "app/ModalReporter.h"

#include "app/ShowError.h"
#include "ui/ModalUi.h"

namespace {

// The switch has no default, so compilers can warn when a new kind is not handled; the final
// return covers a value outside the enum.
MsgIcon IconOf(Reporter::Kind kind) {
    switch (kind) {
        case Reporter::Kind::Error:
            return MsgIcon::Error;
        case Reporter::Kind::Warning:
            return MsgIcon::Warning;
        case Reporter::Kind::Information:
            return MsgIcon::Information;
        case Reporter::Kind::Question:
            return MsgIcon::Question;
    }
    return MsgIcon::None;
}

MsgButtons ButtonsOf(Reporter::Buttons buttons) {
    switch (buttons) {
        case Reporter::Buttons::Ok:
            return MsgButtons::Ok;
        case Reporter::Buttons::OkCancel:
            return MsgButtons::OkCancel;
        case Reporter::Buttons::YesNo:
            return MsgButtons::YesNo;
        case Reporter::Buttons::YesNoCancel:
            return MsgButtons::YesNoCancel;
    }
    return MsgButtons::Ok;
}

// An answer that matches no case counts as Ok.
Reporter::Answer AnswerOf(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Ok:
            return Reporter::Answer::Ok;
        case MsgAnswer::Cancel:
            return Reporter::Answer::Cancel;
        case MsgAnswer::Yes:
            return Reporter::Answer::Yes;
        case MsgAnswer::No:
            return Reporter::Answer::No;
    }
    return Reporter::Answer::Ok;
}

}  // namespace

ModalReporter::ModalReporter(QWidget* window, std::function<void(const QString&)> status)
    : m_Window(window), m_Status(std::move(status)) {}

Reporter::Answer ModalReporter::Message(Kind kind, const QString& text, const QString& title,
                                        Buttons buttons) {
    // m_Window is a QPointer, so it reads as null once the window has been destroyed, rather than
    // dangling.
    return AnswerOf(
        Modal().MessageBox(m_Window.data(), text, title, ButtonsOf(buttons), IconOf(kind)));
}

void ModalReporter::ShowFailure(const QString& description) {
    ShowError(description);
}

// The callback is optional, and calling an empty std::function would throw.
void ModalReporter::Status(const QString& text) {
    if (m_Status) m_Status(text);
}

// Progress figures are dropped here; the override takes them and does nothing.
void ModalReporter::Progress(qint64, qint64) {}
