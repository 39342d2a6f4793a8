#pragma once

#include <QString>

#include <exception>

class QWidget;

// The window that owns the suite's error dialogs (the main window).
QWidget* MainWindowHandle();
void SetMainWindowHandle(QWidget* window);

// The message of a failure's description: the Desc attribute of a
// "<KelvoError" description, else the whole text.
QString ErrorMessageOf(const QString& text);

// Shows a failure through the suite's error dialog, modal, titled
// "Kelvo Simulation Importer".
void ShowError(const std::exception& failure);
void ShowError(const QString& description);

inline const QString kErrorDialogTitle = QStringLiteral("Kelvo Simulation Importer");
