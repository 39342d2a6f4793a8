/*
 * Looks up both cases by name, hands read failures to the reporter and makes the pair the
 * session's choice only when both exist.
 */
#include "BatchCases.h"

#include "app/Reporter.h"
#include "app/RunSession.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"

NamedCases ChooseNamedCases(RunSession& session, Reporter& reporter, const QString& simCaseName,
                            const QString& processCaseName) {
    NamedCases found;
    // References into the answer, so whatever was found before an exception is still returned.
    SimCasePtr& simCase = found.SimCase;
    qint32& processCaseId = found.ProcessCaseId;
    try {
        CaseEntries listed;
        session.setSimCases(DbConnection::LoadSimulationCases(session, listed));
        if (SimCaseSet* cases = session.SimCases())
            if (const SimCasePtr* named = cases->Find(simCaseName)) simCase = *named;
        processCaseId =
            DbConnection::CaseIdOfText(DbConnection::LoadProcessCases(session), processCaseName);
    } catch (const std::exception& failure) {
        reporter.ShowFailure(FailureText(failure));
    }
    // A failed read leaves null or -1 and so also ends as a missing case. When both are missing,
    // only the simulation case is named.
    if (!simCase) {
        found.Missing =
            QStringLiteral("the workspace has no simulation case named \"%1\"").arg(simCaseName);
    } else if (processCaseId == -1) {
        found.Missing =
            QStringLiteral("the workspace has no process case named \"%1\"").arg(processCaseName);
    } else {
        session.SetChosenCases(simCaseName, simCase->OID(), processCaseName, processCaseId);
    }
    return found;
}
