#pragma once

#include "app/EchoFile.h"
#include "model/CSimCase.h"

#include <QString>

class RunSession;

// Open's import of a results file, for the main window and the batch: the
// diagram option, the results file through its reader, the echo file, then
// the import run. False when a step stopped Open (each step has reported
// why); the import run itself never stops Open.
bool ImportResultsFile(RunSession& session, const QString& fileName, bool importDiagram,
                       qint32 nCaseID, const SimCasePtr& objSimCase, qint32 nSimCaseID,
                       const QString& strSimCaseName, const EchoFileChooser& chooseEchoFile);
