#pragma once

#include "app/Reporter.h"

#include <QPointer>
#include <QWidget>

// The reporter of a window's own commands: messages become modal boxes
// owned by the window (through ModalUi), failures go to ShowError. Windows
// without a status bar drop status and progress.
class ModalReporter : public Reporter {
public:
    explicit ModalReporter(QWidget* owner) : m_Owner(owner) {}

    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString&) override {}
    void Progress(qint64, qint64) override {}

private:
    QPointer<QWidget> m_Owner;
};
