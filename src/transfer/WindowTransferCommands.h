#pragma once

#include "transfer/MappingDataLoad.h"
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

// Results > Create...: the equipment dialog over the Streams and Equipment
// source lists; on OK the ticked items are created and mapped and the
// Material Ports tab is read again from source; then the report.
void RunCreateCommand(frmMapper& window, const TransferServices& services,
                      const MapperLoadSource& source, frmReport& report);

// Connects the mapper window's Results commands (Transfer and
// Create...) to their work; services and source answer the open workspace
// and the cases at the time of the click.
void ConnectResultsCommands(frmMapper& window, std::function<TransferServices()> services,
                            std::function<MapperLoadSource()> source,
                            std::function<frmReport&()> report);
