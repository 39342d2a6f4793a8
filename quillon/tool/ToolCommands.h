#pragma once

#include <QStringList>

// The quillon tool's commands. Each takes the arguments after the command
// name and answers the exit code: 0 done (check: clean), 1 check found
// faults, 2 could not run (the reason is one line on stderr).
namespace quillon::tool {

int Run(const QStringList& arguments);

}  // namespace quillon::tool
