#pragma once

#include "app/Reporter.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The reporter of a window: messages become message boxes over the window
// (through ModalUi, so tests script them), failures the suite's error dialog,
// status text whatever the window does with it.
class ModalReporter : public Reporter {
public:
    explicit ModalReporter(QWidget* window = nullptr,
                           std::function<void(const QString&)> status = {});

    Answer Message(Kind kind, const QString& text, const QString& title, Buttons buttons) override;
    void ShowFailure(const QString& description) override;
    void Status(const QString& text) override;
    void Progress(qint64 done, qint64 total) override;

private:
    QPointer<QWidget> m_Window;
    std::function<void(const QString&)> m_Status;
};
