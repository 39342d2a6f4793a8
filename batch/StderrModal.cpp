/*
 * Answers modal requests without opening a window. Messages are flattened by Line and sent out by
 * Write, while questions get the answer that declines and file dialogs get the echo file or
 * nothing.
 */
#include "StderrModal.h"

#include "suite/ErrorDialog.h"

#include <QDialog>

QString StderrModal::Line(const QString& title, const QString& text) {
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("simimport-batch: ") + title + QStringLiteral(": ") + flat.simplified();
}

void StderrModal::Write(const QString& line) {
    if (beforeLine) beforeLine();
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

MsgAnswer StderrModal::MessageBox(QWidget*, const QString& text, const QString& title,
                                  MsgButtons buttons, MsgIcon icon) {
    // The prefix test is case-sensitive; a box with any other title is written but leaves the
    // count alone.
    if (title.startsWith(QLatin1String("Error"))) ++m_Errors;
    Write(Line(title, text));
    // Nobody is there to consent, so a question is refused: No even where Cancel is offered too,
    // and Cancel where there is no No.
    switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::No;
        case MsgButtons::OkCancel:
            return MsgAnswer::Cancel;
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
    }
    return MsgAnswer::Ok;
}

std::optional<QString> StderrModal::OpenFileName(QWidget*, const QString& title, const QString&,
                                                 const QString&, const QString&) {
    // The dialog is recognised by its exact title alone, so this text must match the caller's.
    if (title == QLatin1String("Echo file name") && !m_EchoFile.isEmpty()) return m_EchoFile;
    return std::nullopt;
}

std::optional<QString> StderrModal::SaveFileName(QWidget*, const QString& title, const QString&,
                                                 const QString&, const QString&, bool) {
    if (title == QLatin1String("Echo file name") && !m_EchoFile.isEmpty()) return m_EchoFile;
    return std::nullopt;
}

int StderrModal::Exec(QDialog& dialog) {
    // The cast is null for other dialogs, which are rejected without a line or a count.
    if (const auto* error = qobject_cast<quillon::ErrorDialog*>(&dialog)) {
        ++m_Errors;
        Write(Line(dialog.windowTitle(), error->Message()));
    }
    return QDialog::Rejected;
}
