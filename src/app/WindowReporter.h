#pragma once

#include "app/EchoFile.h"
#include "app/Reporter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The reporter of the windows: messages become the program's message boxes
// (through ModalUi), failures the suite's error dialog (ShowError), status
// text goes to the window's message panel and the busy pointer to the
// application.
class WindowReporter : public Reporter {
public:
    WindowReporter(QWidget* parent, std::function<void(const QString&)> status)
        : m_Parent(parent), m_Status(std::move(status)) {}

    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString& text) override;
    void Progress(qint64, qint64) override {}
    void Busy(bool on) override;

private:
    QPointer<QWidget> m_Parent;
    std::function<void(const QString&)> m_Status;
};

// The echo file's save dialog (a save dialog, so that the user may name a
// file that does not exist yet).
EchoFileChooser EchoFileDialog(QWidget* parent);
