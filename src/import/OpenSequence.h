#pragma once

#include "app/EchoFile.h"
#include "import/ImportPipeline.h"
#include "model/CSimCase.h"

#include <QString>

class RunSession;

using ImportPipeline::ImportOutcome;

// The cases an import is to write, as Open takes them from the boxes: an
// OID of -1 means the case is found or created by name inside the import's
// unit of work, so two runs never both create a case of the same name.
struct ImportCases {
    qint32 ProcessCaseId = -1;
    QString ProcessCaseName;
    SimCasePtr SimCase;
    qint32 SimCaseId = -1;
    QString SimCaseName;
};

// Open's import of a results file, for the main window and the batch: the
// diagram option, the results file through its reader, the echo file, then
// the cases and the import run in one unit of work, committed at its end
// (or, for a preview, rolled back). Stopped when a step stopped Open (each
// step has reported why); the chosen cases of the session hold the cases
// found or created.
ImportOutcome ImportResultsFile(RunSession& session, const QString& fileName, bool importDiagram,
                                const ImportCases& cases, const EchoFileChooser& chooseEchoFile,
                                bool preview = false);
