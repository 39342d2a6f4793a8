#pragma once

#include "BatchOptions.h"

// Runs the import the main window's Open runs, on a hidden main window with
// the installed outside components: the workspace is opened from its path,
// the cases are picked or typed by name, and what would be modal goes to
// stderr. Answers the exit code.
int RunBatchImport(const BatchOptions& options, bool progressOnTerminal);

// Number of KelvoError records in an error document.
int CountRecordedErrors(const QString& errorXml);
