/*
 * Answers the program's modal prompts in tests without waiting for a user. One implementation
 * reports a test failure for every prompt and declines it; the other records each prompt in shown
 * and takes its reply from the front of a queue the test filled. Message boxes, file dialogs and
 * other dialogs have separate queues, so order matters only within each. A guard object installs
 * the scripted implementation and uninstalls it when it goes out of scope.
 */
#include "support/ScriptedModal.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace {

const char* IconName(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Error:
            return "error";
        case MsgIcon::Warning:
            return "warning";
        case MsgIcon::Question:
            return "question";
        case MsgIcon::Information:
            return "information";
        case MsgIcon::None:
            break;
    }
    return "plain";
}

}  // namespace

MsgAnswer FailingModal::MessageBox(QWidget*, const QString& text, const QString& title,
                                   MsgButtons buttons, MsgIcon icon) {
    // ADD_FAILURE marks the test as failed but does not stop it, so the calling code still needs
    // an answer to continue with.
    ADD_FAILURE() << "unscripted " << IconName(icon) << " message box \"" << title.toStdString()
                  << "\": " << text.toStdString();
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::No
                                                                                : MsgAnswer::Cancel;
}

std::optional<QString> FailingModal::OpenFileName(QWidget*, const QString& title, const QString&,
                                                  const QString& folder, const QString&) {
    ADD_FAILURE() << "unscripted open-file dialog \"" << title.toStdString() << "\" in "
                  << folder.toStdString();
    return std::nullopt;
}

std::optional<QString> FailingModal::SaveFileName(QWidget*, const QString& title, const QString&,
                                                  const QString& folder, const QString&, bool) {
    ADD_FAILURE() << "unscripted save-file dialog \"" << title.toStdString() << "\" in "
                  << folder.toStdString();
    return std::nullopt;
}

int FailingModal::Exec(QDialog& dialog) {
    ADD_FAILURE() << "unscripted modal dialog \"" << dialog.windowTitle().toStdString() << "\" ("
                  << dialog.metaObject()->className() << ")";
    return QDialog::Rejected;
}

MsgAnswer ScriptedModal::MessageBox(QWidget*, const QString& text, const QString& title,
                                    MsgButtons buttons, MsgIcon icon) {
    // Recorded before an answer is sought, so unscripted boxes appear in shown as well. The last
    // three fields stay empty here; the file dialogs fill them with filter, folder and file name.
    shown.push_back({QStringLiteral("message"), text, title, buttons, icon, {}, {}, {}});
    if (!messageAnswers.empty()) {
        const MsgAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    if (!allowUnscripted)
        ADD_FAILURE() << "unscripted " << IconName(icon) << " message box \"" << title.toStdString()
                      << "\": " << text.toStdString();
    // Unlike FailingModal, the fallback agrees: Yes where the box offers it, otherwise Ok. It
    // applies whether or not allowUnscripted suppressed the failure.
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

std::optional<QString> ScriptedModal::OpenFileName(QWidget*, const QString& title,
                                                   const QString& filter, const QString& folder,
                                                   const QString& fileName) {
    shown.push_back({QStringLiteral("open"), title, title, MsgButtons::Ok, MsgIcon::None, filter,
                     folder, fileName});
    // An empty queue acts like a user who cancels and, unlike an unscripted message box, reports
    // no failure. A test can also queue nullopt to cancel one particular dialog.
    if (fileAnswers.empty()) return std::nullopt;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<QString> ScriptedModal::SaveFileName(QWidget*, const QString& title,
                                                   const QString& filter, const QString& folder,
                                                   const QString& fileName, bool) {
    shown.push_back({QStringLiteral("save"), title, title, MsgButtons::Ok, MsgIcon::None, filter,
                     folder, fileName});
    if (fileAnswers.empty()) return std::nullopt;
    // Shares fileAnswers with OpenFileName, so a test that opens and then saves must queue the two
    // replies in that order.
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

int ScriptedModal::Exec(QDialog& dialog) {
    shown.push_back({QStringLiteral("dialog"),
                     dialog.windowTitle(),
                     dialog.windowTitle(),
                     MsgButtons::Ok,
                     MsgIcon::None,
                     {},
                     {},
                     {}});
    if (dialogScripts.empty()) return QDialog::Rejected;
    // The script is taken off the queue before it runs, so if it causes another dialog to open,
    // that one gets the next script instead of this one again. The dialog's own exec is not called
    // here; the script works on the dialog and its return value becomes the result.
    auto script = std::move(dialogScripts.front());
    dialogScripts.pop_front();
    return script(dialog);
}

std::vector<ScriptedModal::Shown> ScriptedModal::Messages() const {
    std::vector<Shown> out;
    for (const auto& s : shown)
        if (s.kind == QLatin1String("message")) out.push_back(s);
    return out;
}

ScopedScriptedModal::ScopedScriptedModal() : m_Modal(std::make_shared<ScriptedModal>()) {
    InstallModal(m_Modal);
}

ScopedScriptedModal::~ScopedScriptedModal() {
    // Passes null instead of putting back an earlier modal, so an inner guard that ends would also
    // displace the modal of an outer one.
    InstallModal(nullptr);
}
