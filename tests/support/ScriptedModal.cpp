#include "support/ScriptedModal.h"

#include <QDialog>

MsgAnswer ScriptedModal::MessageBox(QWidget*, const QString& text, const QString& title,
                                    MsgButtons buttons, MsgIcon icon) {
    shown.push_back({QStringLiteral("message"), text, title, buttons, icon, {}, {}, {}});
    if (!messageAnswers.empty()) {
        const MsgAnswer answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    return (buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel) ? MsgAnswer::Yes
                                                                                : MsgAnswer::Ok;
}

std::optional<QString> ScriptedModal::OpenFileName(QWidget*, const QString& title,
                                                   const QString& filter, const QString& folder,
                                                   const QString& fileName) {
    shown.push_back({QStringLiteral("open"), title, title, MsgButtons::Ok, MsgIcon::None, filter,
                     folder, fileName});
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
    InstallModal(nullptr);
}
