#pragma once

#include <QDialog>

namespace quillon {

// The suite's error dialog: the message, and the whole text behind a
// Details button when it says more than the message.
class ErrorDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDialog(const QString& text, const QString& message, const QString& title,
                QWidget* parent = nullptr);

    QString Message() const { return m_Message; }
    QString Text() const { return m_Text; }

private:
    QString m_Text;
    QString m_Message;
};

}  // namespace quillon
