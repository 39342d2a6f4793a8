#pragma once

#include "app/SimulatorRegistry.h"

#include <functional>

class QWidget;

// Tools > Options...: the simulator settings dialog with the window's echo
// and report switches. True when OK was pressed; flags then hold the
// switches as the dialog left them. Failures are shown with ShowError.
bool ShowOptionsDialog(QWidget* owner, SimulatorFlags& flags);

// Results > Options...: the transfer options dialog with the current flags;
// its OK stores "EquipmentFlags" and calls setOptions with the flags.
void ShowTransferOptionsDialog(QWidget* owner, int flags,
                               const std::function<void(int)>& setOptions);
