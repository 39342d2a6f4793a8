#pragma once

#include "model/CSimCase.h"

#include <QString>

class Reporter;
class RunSession;

struct NamedCases {
    SimCasePtr SimCase;
    qint32 ProcessCaseId = -1;
    QString Missing;  // why the command cannot run; "" when both were found
};

// The two existing cases a mapping command works on, found by name as the
// main window's boxes take them, and made the session's chosen cases. A read
// failure goes to the reporter; a missing case is named in the answer.
NamedCases ChooseNamedCases(RunSession& session, Reporter& reporter, const QString& simCaseName,
                            const QString& processCaseName);
