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
    WindowReporter(QWidget* parent, std::function<void(const QString&)> status,
                   std::function<void(qint64, qint64)> progress = {})
        : m_Parent(parent), m_Status(std::move(status)), m_Progress(std::move(progress)) {}

    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString& text) override;
    void Progress(qint64 done, qint64 total) override {
        if (m_Progress) m_Progress(done, total);
    }
    void Busy(bool on) override;

private:
    QPointer<QWidget> m_Parent;
    std::function<void(const QString&)> m_Status;
    std::function<void(qint64, qint64)> m_Progress;
};

// The echo file's save dialog (a save dialog, so that the user may name a
// file that does not exist yet).
EchoFileChooser EchoFileDialog(QWidget* parent);
