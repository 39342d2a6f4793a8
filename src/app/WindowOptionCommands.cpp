/*
 * Runs the two options dialogs modally, each with a reporter made for the call and with exceptions
 * turned into a shown failure. The simulator dialog hands its result back through the flags
 * argument, the transfer dialog through its optionsChosen signal.
 */
#include "app/WindowOptionCommands.h"

#include "app/WindowReporter.h"
#include "app/frmOptions.h"
#include "app/frmRegEditor.h"
#include "external/Failure.h"
#include "ui/ModalUi.h"

namespace {

void Report(Reporter& reporter, const std::exception& failure) {
    // A Failure supplies its own description; the what() text of other exceptions is read as
    // UTF-8.
    if (const auto* own = dynamic_cast<const Failure*>(&failure))
        reporter.ShowFailure(own->Description());
    else
        reporter.ShowFailure(QString::fromUtf8(failure.what()));
}

}  // namespace

bool ShowOptionsDialog(QWidget* owner, SimulatorFlags& flags) {
    WindowReporter reporter(owner, {});
    try {
        frmRegEditor dialog(reporter, owner);
        if (!dialog.Init(flags.EchoFileEnabled ? 1 : 0, flags.ShowReportDialog ? 1 : 0))
            return false;
        if (Modal().Exec(dialog) != QDialog::Accepted) return false;
        // Written only after OK, so a refused Init, a cancel or an exception before this point
        // leaves the caller's flags as they were.
        flags.EchoFileEnabled = dialog.EchoFileEnabled();
        flags.ShowReportDialog = dialog.ShowReportDialog();
        return true;
    } catch (const std::exception& e) {
        Report(reporter, e);
        return false;
    }
}

void ShowTransferOptionsDialog(QWidget* owner, int flags,
                               const std::function<void(int)>& setOptions) {
    WindowReporter reporter(owner, {});
    try {
        frmOptions dialog(reporter, owner);
        dialog.Init(flags);
        // Connected before Exec, which returns only when the dialog is done. An empty function is
        // not connected, since calling one throws.
        if (setOptions) QObject::connect(&dialog, &frmOptions::optionsChosen, setOptions);
        Modal().Exec(dialog);
    } catch (const std::exception& e) {
        Report(reporter, e);
    }
}
