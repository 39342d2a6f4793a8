#pragma once

#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgIcon { None, Error, Warning, Question, Information };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Every modal interaction of the program goes through here so that tests can
// replace it with a scripted fake that records what was shown.
class ModalUi {
public:
    virtual ~ModalUi() = default;

    virtual MsgAnswer MessageBox(QWidget* parent, const QString& text, const QString& title,
                                 MsgButtons buttons, MsgIcon icon) = 0;
    // Filters are in the program's "Desc|pattern|Desc|pattern" form.
    // nullopt when the user cancels.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                                const QString& filter, const QString& folder,
                                                const QString& fileName) = 0;
    virtual std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                                const QString& filter, const QString& folder,
                                                const QString& fileName, bool overwritePrompt) = 0;
    // Runs a modal dialog of the program; answers QDialog::Accepted or Rejected.
    virtual int Exec(QDialog& dialog) = 0;
};

// The installed implementation (real Qt dialogs unless a test installed a fake).
ModalUi& Modal();
// nullptr puts back the default: real Qt dialogs, or what SetDefaultModal gave.
void InstallModal(std::shared_ptr<ModalUi> modal);
// What InstallModal(nullptr) puts back; tests make it one that never opens a
// real modal window. nullptr: real Qt dialogs again.
void SetDefaultModal(std::shared_ptr<ModalUi> modal);

// "All files (*.*)|*.*|Run (*.abc)|*.abc" -> "All files (*.*);;Run (*.abc)".
QString QtFilterFromPipes(const QString& filter);
