/*
 * Saves the simulation case with the objects a run wrote, keeps the cases in memory in line with
 * it and stamps the run data as complete. UpdateSimulationCase saves through SaveAssociations
 * first and touches memory only after that succeeded. MarkTransferComplete writes its stamp under
 * a write mode that is put back when it returns or throws.
 */
#include "import/ImportPipelineCase.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
#include "import/FailureText.h"
#include "import/ImportPipelineWrite.h"

#include <QDateTime>
#include <QLocale>

namespace ImportPipeline {

namespace {

// Puts the data service's write mode back however the stamp went.
class WriteModeScope {
public:
    // The initializers run before the body, so the old mode is saved before the new one is set.
    WriteModeScope(DataService& data, int mode) : m_Data(data), m_Saved(data.WriteMode()) {
        m_Data.SetWriteMode(mode);
    }
    // A destructor that throws while another failure is unwinding would end the program, so
    // nothing leaves it.
    ~WriteModeScope() {
        try {
            m_Data.SetWriteMode(m_Saved);
        } catch (...) {
        }
    }
    // A copy would put the mode back a second time, possibly in the middle of another write.
    WriteModeScope(const WriteModeScope&) = delete;
    WriteModeScope& operator=(const WriteModeScope&) = delete;

private:
    DataService& m_Data;
    int m_Saved;
};

}  // namespace

bool SaveAssociations(RunSession& session, qint32& nSimCaseID, const QString& strName,
                      const std::vector<qint32>& oids) {
    try {
        WorkspaceConnection* connection = session.Connection();
        DataService* data = session.Data();
        if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
        nSimCaseID = data->SaveSimulationCase(*connection, nSimCaseID, strName, oids);
        return true;
    } catch (const StorageFailure&) {
        // Not recorded as an entry, since it has to reach RunImport and end the run.
        throw;
    } catch (const std::exception& failure) {
        session.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Association"),
                               QString::number(nSimCaseID), strName,
                               QStringLiteral("Failed to create association with UO objects"));
        return false;
    }
}

SimCasePtr UpdateSimulationCase(RunSession& session, SimCaseSet* cases, qint32 nSimCaseID,
                                const QString& strName, const std::vector<qint32>& caseOids) {
    // A copy, so that nSimCaseID still tells new from existing after the save: -1 may have become
    // 42 here.
    qint32 oid = nSimCaseID;
    // A case the workspace did not save is no active case, new or existing:
    // its members in memory would not be the workspace's.
    if (!SaveAssociations(session, oid, strName, caseOids) || oid == -1) return nullptr;
    if (nSimCaseID == -1) {
        // Made with every member already.
        SimCasePtr simCase = DbConnection::MakeSimCase(oid, strName, caseOids);
        if (cases) cases->Add(simCase, strName);
        return simCase;
    }
    SimCasePtr simCase;
    if (cases) {
        if (const SimCasePtr* found = cases->Find(strName)) simCase = *found;
    }
    if (!simCase) return nullptr;
    // The set shares this object, so the members are added there too; CaseMemory puts them back
    // after a rollback or preview.
    for (const qint32 member : caseOids) simCase->AddAssociation(member);
    return simCase;
}

QString GeneralDateNow() {
    return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

void MarkTransferComplete(RunSession& session, qint32 nCaseID, const QString& strSimulator) {
    DataService* data = session.Data();
    if (!data) throw Failure(QStringLiteral("No workspace is open"));
    // Has to live until the write below is done.
    WriteModeScope mode(*data, 0);
    QStringList list{QStringLiteral("TransferComplete"), GeneralDateNow()};
    WriteObjectResults(session, 1, strSimulator, QStringLiteral("RunData"),
                       QStringLiteral("Global"), nCaseID, list, QString());
}

}  // namespace ImportPipeline
