#pragma once

#include "ui/ModalUi.h"

#include <QString>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The modal layer of tests that script none: any modal window fails the
// running test with its title and text, and is answered as cancelled.
class FailingModal : public ModalUi {
public:
    MsgAnswer MessageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName, bool overwritePrompt) override;
    int Exec(QDialog& dialog) override;
};

// A ModalUi that never blocks: it records every interaction and answers from
// scripted queues. A message box with no answer queued fails the running
// test with its text (unless allowUnscripted is set).
class ScriptedModal : public ModalUi {
public:
    struct Shown {
        QString kind;  // "message", "open", "save", "dialog"
        QString text;  // message text, or dialog/window title
        QString title;
        MsgButtons buttons = MsgButtons::Ok;
        MsgIcon icon = MsgIcon::None;
        QString filter;
        QString folder;
        QString fileName;
    };

    // Answers used in order; when a queue is empty: message boxes answer Ok
    // (Yes for Yes/No) and fail the test, file dialogs cancel, dialogs are
    // rejected.
    std::deque<MsgAnswer> messageAnswers;
    std::deque<std::optional<QString>> fileAnswers;
    // Called with the dialog instead of running it; its return is Exec's answer.
    std::deque<std::function<int(QDialog&)>> dialogScripts;

    std::vector<Shown> shown;
    // Message boxes may come without a queued answer (they answer Ok or Yes).
    bool allowUnscripted = false;

    MsgAnswer MessageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName, bool overwritePrompt) override;
    int Exec(QDialog& dialog) override;

    std::vector<Shown> Messages() const;
};

// Installs a fresh ScriptedModal for the lifetime of the guard.
class ScopedScriptedModal {
public:
    ScopedScriptedModal();
    ~ScopedScriptedModal();
    ScriptedModal& operator*() { return *m_Modal; }
    ScriptedModal* operator->() { return m_Modal.get(); }

private:
    std::shared_ptr<ScriptedModal> m_Modal;
};
