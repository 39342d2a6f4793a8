#pragma once

#include "ui/ModalUi.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <optional>

// The batch's stand-in for every modal window: message boxes and error
// dialogs become lines on stderr, the echo file dialog is answered with the
// file named on the command line, and other dialogs are closed unseen.
class StderrModal : public ModalUi {
public:
    explicit StderrModal(QString echoFile) : m_EchoFile(std::move(echoFile)) {}

    MsgAnswer MessageBox(QWidget* parent, const QString& text, const QString& title,
                         MsgButtons buttons, MsgIcon icon) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QString& title,
                                        const QString& filter, const QString& folder,
                                        const QString& fileName, bool overwritePrompt) override;
    int Exec(QDialog& dialog) override;

    // Failures told so far: error dialogs and boxes titled "Error...". The
    // simulator's own block errors are told but do not count.
    int ErrorsShown() const { return m_Errors; }
    // Called before a line is written, so a progress bar can make room.
    std::function<void()> beforeLine;

    // One message as its stderr line: the title, then the text on one line.
    static QString Line(const QString& title, const QString& text);

private:
    void Write(const QString& line);

    QString m_EchoFile;
    int m_Errors = 0;
};
