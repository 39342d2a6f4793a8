#pragma once

#include "transfer/ResultsTransfer.h"

#include <functional>

class frmMapper;
class frmReport;

// Results > Transfer on the mapper window: runs the transfer on the model
// and, when the report is to be shown, loads it into the report dialog with
// its caption and shows it modally. Failures are shown, never raised.
void RunTransferCommand(frmMapper& window, const TransferServices& services, frmReport& report);

// Shows a transfer's or a creation's report as Results > Transfer does.
void ShowTransferReport(const TransferReport& result, frmReport& report);

// Connects the mapper window's Results commands (Transfer, Options...) to
// their work; services answers the open workspace at the time of the click.
void ConnectResultsCommands(frmMapper& window, std::function<TransferServices()> services,
                            std::function<frmReport&()> report);
