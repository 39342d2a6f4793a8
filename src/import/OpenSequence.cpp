#include "import/OpenSequence.h"

#include "app/RunSession.h"
#include "import/ImportPipeline.h"
#include "import/SimDataSource.h"

bool ImportResultsFile(RunSession& session, const QString& fileName, bool importDiagram,
                       qint32 nCaseID, const SimCasePtr& objSimCase, qint32 nSimCaseID,
                       const QString& strSimCaseName, const EchoFileChooser& chooseEchoFile) {
    session.setImportDiagram(importDiagram);
    if (!SimDataSource::OpenResultsFile(session, fileName)) return false;
    // A cancelled echo dialog leaves the results file open; the next Open replaces it.
    if (!session.OpenEchoFile(chooseEchoFile)) return false;
    ImportPipeline::RunImport(session, nCaseID, objSimCase, nSimCaseID, strSimCaseName);
    return true;
}
