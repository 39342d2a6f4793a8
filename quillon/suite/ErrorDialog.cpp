/*
 * Shows an error message beside a critical icon, with the full text in a hidden read-only box
 * below it. The constructor builds the whole dialog, and the Details button, when there is one,
 * only flips the visibility of that box.
 */
#include "suite/ErrorDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace quillon {

ErrorDialog::ErrorDialog(const QString& text, const QString& message, const QString& title,
                         QWidget* parent)
    : QDialog(parent), m_Text(text), m_Message(message) {
    setObjectName(QStringLiteral("ErrorDialog"));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("lblMessage"));
    // Without the plain format a label guesses at rich text, and a message holding tags could lose
    // parts of itself on screen.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 1);
    layout->addLayout(row);

    auto* details = new QPlainTextEdit(text, this);
    details->setObjectName(QStringLiteral("txtDetails"));
    details->setReadOnly(true);
    details->setVisible(false);
    layout->addWidget(details);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // An exact comparison: text that differs from the message by a single character already brings
    // the button.
    if (text != message) {
        QPushButton* more =
            buttons->addButton(QStringLiteral("&Details"), QDialogButtonBox::ActionRole);
        more->setObjectName(QStringLiteral("btnDetails"));
        // A button of the action role does not make the box emit accepted, so this click leaves
        // the dialog open.
        connect(more, &QPushButton::clicked, this,
                [details] { details->setVisible(!details->isVisible()); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

}  // namespace quillon
