#include "app/ShowError.h"

#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/SuiteServices.h"
#include "ui/ModalUi.h"

#include <QPointer>
#include <QWidget>

namespace {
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

QString ErrorMessageOf(const QString& text) {
    if (!text.startsWith(QLatin1String("<KelvoError"), Qt::CaseInsensitive)) return text;
    const QString marker = QStringLiteral("Desc=\"");
    const qsizetype at = text.indexOf(marker);
    if (at < 0) return text;
    const qsizetype start = at + marker.size();
    const qsizetype end = text.indexOf(QLatin1Char('"'), start + 1);
    if (start >= text.size() || end < 0) return text;
    return text.mid(start, end - start);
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
