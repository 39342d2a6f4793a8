/*
 * Runs the transfer or the equipment creation on the mapper window's model and shows the outcome.
 * Both commands do their work inside a try block: a standard exception ends the command with a
 * failure message and no report, while a normal return passes the result to the report step. The
 * connections at the end tie both commands to the window's signals and refresh its buttons
 * afterwards.
 */
#include "transfer/WindowTransferCommands.h"

#include "app/Reporter.h"
#include "app/frmReport.h"
#include "external/Failure.h"
#include "mapping/frmMapper.h"
#include "transfer/EquipmentCreation.h"
#include "transfer/frmEquipment.h"
#include "ui/ModalUi.h"

void ShowTransferReport(const TransferReport& result, frmReport& report) {
    if (!result.ShowReport) return;
    try {
        // A document that does not load ends here, so the dialog never opens on it.
        if (!report.LoadXMLErrors(result.ErrorXml, false)) return;
        report.setWindowTitle(kTransferReportCaption);
        Modal().Exec(report);
    } catch (const std::exception&) {
        // A report that cannot be shown is passed over.
    }
}

void RunTransferCommand(frmMapper& window, const TransferServices& services, frmReport& report) {
    TransferReport result;
    try {
        result = TransferResults(window.Model(), services);
    } catch (const std::exception& e) {
        // A Failure carries its own description; any other exception is shown by its what() text,
        // read as UTF-8.
        const auto* failure = dynamic_cast<const Failure*>(&e);
        window.Model().Report().ShowFailure(failure ? failure->Description()
                                                    : QString::fromUtf8(e.what()));
        return;
    }
    ShowTransferReport(result, report);
}

void RunCreateCommand(frmMapper& window, const TransferServices& services,
                      const MapperLoadSource& source, frmReport& report) {
    MapperModel& mapper = window.Model();
    TransferReport result;
    try {
        // Scoped to the try block, so the dialog is destroyed before a failure or the report is
        // shown.
        frmEquipment dialog(mapper, &window);
        dialog.Populate(mapper.Tab(TabKind::Stream).SourceList(),
                        mapper.Tab(TabKind::Block).SourceList());
        Modal().Exec(dialog);
        // What to create comes from Created(); the result of Exec is not consulted.
        result = CreateEquipment(mapper, services, dialog.Created(), source);
    } catch (const std::exception& e) {
        const auto* failure = dynamic_cast<const Failure*>(&e);
        mapper.Report().ShowFailure(failure ? failure->Description() : QString::fromUtf8(e.what()));
        return;
    }
    ShowTransferReport(result, report);
}

void ConnectResultsCommands(frmMapper& window, std::function<TransferServices()> services,
                            std::function<MapperLoadSource()> source,
                            std::function<frmReport&()> report) {
    // With the window as context object, the connection ends with it, so the captured reference
    // cannot outlive the window. The functions are captured by copy because the parameters are
    // gone when a click arrives.
    QObject::connect(&window, &frmMapper::createRequested, &window,
                     [&window, services, source, report] {
                         RunCreateCommand(window, services(), source(), report());
                         window.UpdateButtons();
                     });
    QObject::connect(&window, &frmMapper::transferRequested, &window, [&window, services, report] {
        RunTransferCommand(window, services(), report());
        window.UpdateButtons();
    });
}
