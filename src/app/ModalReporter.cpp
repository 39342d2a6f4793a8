#include "app/ModalReporter.h"

#include "app/ShowError.h"
#include "ui/ModalUi.h"

namespace {

MsgIcon IconOf(Reporter::Kind kind) {
    switch (kind) {
        case Reporter::Kind::Error:
            return MsgIcon::Error;
        case Reporter::Kind::Warning:
            return MsgIcon::Warning;
        case Reporter::Kind::Question:
            return MsgIcon::Question;
        case Reporter::Kind::Information:
            break;
    }
    return MsgIcon::Information;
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

}  // namespace

Reporter::Answer ModalReporter::Message(Kind kind, const QString& text, const QString& title,
                                        Buttons buttons) {
    switch (Modal().MessageBox(m_Owner.data(), text, title, ButtonsOf(buttons), IconOf(kind))) {
        case MsgAnswer::Cancel:
            return Answer::Cancel;
        case MsgAnswer::Yes:
            return Answer::Yes;
        case MsgAnswer::No:
            return Answer::No;
        case MsgAnswer::Ok:
            break;
    }
    return Answer::Ok;
}

void ModalReporter::ShowFailure(const QString& description) {
    ShowError(description);
}
