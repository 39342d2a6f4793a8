/*
 * Turns a failure into a modal message. The exception overload only picks the text; the text
 * overload tries the suite's dialog and falls back to a plain message box with the same owner,
 * message and title.
 */
#include "app/ShowError.h"

#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/SuiteServices.h"
#include "ui/ModalUi.h"

#include <QPointer>
#include <QWidget>

namespace {
// QPointer turns null when its window is destroyed, so a late error gets no owner instead of a
// dangling pointer.
QPointer<QWidget>& Handle() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

QWidget* MainWindowHandle() {
    return Handle().data();
}
void SetMainWindowHandle(QWidget* window) {
    Handle() = window;
}

void ShowError(const QString& description) {
    const QString message = ErrorMessageOf(description);
    try {
        External().CreateSuiteServices()->ShowErrorDialog(description, message, kErrorDialogTitle,
                                                          MainWindowHandle());
    } catch (const std::exception&) {
        // Without the suite's dialog the user still learns what went wrong.
        Modal().MessageBox(MainWindowHandle(), message, kErrorDialogTitle, MsgButtons::Ok,
                           MsgIcon::Error);
    }
}

void ShowError(const std::exception& failure) {
    if (const auto* own = dynamic_cast<const Failure*>(&failure)) {
        ShowError(own->Description());
    } else {
        ShowError(QString::fromUtf8(failure.what()));
    }
}
