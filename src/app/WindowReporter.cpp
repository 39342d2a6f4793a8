/*
 * Translates between the Reporter interface and the user-interface layer, so that code which
 * reports needs no knowledge of message boxes. Message converts the kind and buttons on the way in
 * and the answer on the way out; the helpers for this are plain switches with a fallback after
 * them.
 */
#include "app/WindowReporter.h"

#include "app/ShowError.h"
#include "ui/ModalUi.h"

#include <QApplication>
#include <QCursor>

namespace {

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
        // PlainError gets a box without an icon, through the same return that catches a value
        // outside the enumeration.
        case Reporter::Kind::PlainError:
            break;
    }
    return MsgIcon::None;
}

MsgButtons ButtonsOf(Reporter::Buttons buttons) {
    switch (buttons) {
        case Reporter::Buttons::OkCancel:
            return MsgButtons::OkCancel;
        case Reporter::Buttons::YesNo:
            return MsgButtons::YesNo;
        case Reporter::Buttons::YesNoCancel:
            return MsgButtons::YesNoCancel;
        case Reporter::Buttons::Ok:
            break;
    }
    return MsgButtons::Ok;
}

Reporter::Answer AnswerOf(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Cancel:
            return Reporter::Answer::Cancel;
        case MsgAnswer::Yes:
            return Reporter::Answer::Yes;
        case MsgAnswer::No:
            return Reporter::Answer::No;
        case MsgAnswer::Ok:
            break;
    }
    return Reporter::Answer::Ok;
}

}  // namespace

Reporter::Answer WindowReporter::Message(Kind kind, const QString& text, const QString& title,
                                         Buttons buttons) {
    // m_Parent is a QPointer: once the window is destroyed the box gets a null parent instead of a
    // dangling one.
    return AnswerOf(
        Modal().MessageBox(m_Parent.data(), text, title, ButtonsOf(buttons), IconOf(kind)));
}

void WindowReporter::ShowFailure(const QString& description) {
    ShowError(description);
}

void WindowReporter::Status(const QString& text) {
    // The function may be empty, as in reporters made with {} for the status; calling an empty
    // std::function would throw.
    if (m_Status) m_Status(text);
}

// Qt keeps override cursors on a stack, so each Busy(true) needs its own Busy(false). Nested pairs
// work, and the normal pointer returns with the last one.
void WindowReporter::Busy(bool on) {
    if (on)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
}

EchoFileChooser EchoFileDialog(QWidget* parent) {
    // The returned function may be called after the parent is gone, so it captures a QPointer
    // rather than the raw pointer.
    QPointer<QWidget> owner(parent);
    return [owner](const QString& folder) {
        return Modal().SaveFileName(owner.data(), QStringLiteral("Echo file name"),
                                    QStringLiteral("All files (*.*)|*.*|Text file (*.txt)|*.txt"),
                                    folder, QString(), true);
    };
}
