#pragma once

#include "app/ErrorDocument.h"

#include <QString>

#include <exception>

class QWidget;

// The window that owns the suite's error dialogs (the main window).
QWidget* MainWindowHandle();
void SetMainWindowHandle(QWidget* window);

// Shows a failure through the suite's error dialog, modal, titled
// "Kelvo Simulation Importer".
void ShowError(const std::exception& failure);
void ShowError(const QString& description);
