#pragma once

#include "BatchOptions.h"

// Runs the import the main window's Open runs, on a run session with the
// installed outside components: the workspace is opened from its path, the
// cases are picked or created by name, and the messages go to stderr; a run
// that imported ends with a one-line summary on stdout. Answers the exit code.
int RunBatchImport(const BatchOptions& options, bool progressOnTerminal, int terminalColumns = 80);
