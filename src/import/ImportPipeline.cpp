/*
 * Runs one import from loading the case's known objects to handing over the report. RunImport
 * fixes the order: components come first, because the stream and block steps are given the
 * component objects gathered there, then streams, blocks, connectivity, the simulation case and
 * the completion stamp. The steps share the session's ImportState and a list of written OIDs, with
 * which the case is saved. An ordinary failure ends its own step, while a storage failure or a
 * failed commit leads to one rollback path that also puts the cases held in memory back.
 */
#include "import/ImportPipeline.h"

#include "app/ErrorDocument.h"
#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "external/SettingsKey.h"
#include "import/Connectivity.h"
#include "import/EchoTrace.h"
#include "import/FailureText.h"
#include "import/ImportPipelineAttributes.h"
#include "import/ImportPipelineCase.h"
#include "import/ImportPipelineObjects.h"
#include "import/ImportPipelineWrite.h"
#include "import/ImportUnit.h"
#include "import/SimDataSource.h"
#include "transfer/WorkspaceObjectSets.h"

#include <functional>
#include <optional>

namespace ImportPipeline {

namespace {

const QString kRunData = QStringLiteral("RunData");

// Runs one step of the import; a failure abandons the step where it happened
// and the run goes on with the next one. A workspace that can no longer be
// written ends the run.
void Step(const std::function<void()>& step) {
    // StorageFailure derives from std::exception, so its handler must stand before the general
    // one; the other way round it would be swallowed here and the run would go on.
    try {
        step();
    } catch (const StorageFailure&) {
        throw;
    } catch (const std::exception&) {
    }
}

// What the run changes in the session's memory of the cases, put back when
// the workspace keeps nothing of the run.
class CaseMemory {
public:
    // Taken before the run changes anything. A null case is allowed and leaves no members to put
    // back; m_Listed remembers whether the name was in the set already, so that Restore removes
    // only an entry the run added.
    CaseMemory(RunSession& session, const SimCasePtr& simCase, const QString& name)
        : m_Session(session), m_Case(simCase), m_Name(name) {
        if (m_Case) m_Members = m_Case->Associations();
        if (SimCaseSet* cases = session.SimCases()) m_Listed = cases->Contains(name);
    }
    // Undoes what UpdateSimulationCase did in memory. A new case "A" added by the run leaves the
    // set again, while an existing one stays listed and gets its former members back. No case is
    // active afterwards.
    void Restore() {
        m_Session.setActiveSimCase(nullptr);
        if (m_Case) m_Case->setAssociations(m_Members);
        if (SimCaseSet* cases = m_Session.SimCases(); cases && !m_Listed) cases->Remove(m_Name);
    }

private:
    RunSession& m_Session;
    SimCasePtr m_Case;
    QString m_Name;
    OidSet m_Members;
    bool m_Listed = false;
};

// The echo file stopped taking lines: the report says so once.
void RecordEchoProblem(RunSession& session) {
    // Belongs after the last echo write and before the error document is closed: earlier it would
    // miss a problem of that last write, later the document could not take the record.
    const EchoFile& echo = session.Echo();
    if (echo.Problem().isEmpty()) return;
    session.FormatXMLError(QString(), echo.Problem(), QStringLiteral("Containment"),
                           QStringLiteral("0"), QStringLiteral("Echo file ") + echo.Path(),
                           QStringLiteral("The echo file is incomplete: ") + echo.Problem());
}

}  // namespace

void LoadSimCaseObjects(RunSession& session, const CSimCase& objSimCase, qint32 nCaseID) {
    WorkspaceConnection* connection = session.Connection();
    DataService* data = session.Data();
    if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
    const QString view = session.SimulatorKey();
    const qint32 caseId = nCaseID;
    ImportState& state = session.Import();
    // Streams and blocks are loaded for the given simulation case, the run data for the process
    // case alone.
    state.SimStreams = std::make_unique<DbObjectSet>(
        GetStreams(*connection, *data, &objSimCase, caseId, view, QString(), QString()));
    state.SimBlocks = std::make_unique<DbObjectSet>(
        GetBlocks(*connection, *data, &objSimCase, caseId, view, QString(), QString()));
    state.SimComponents =
        std::make_unique<DbObjectSet>(GetRunData(*connection, *data, caseId, view));
    // Every mark is cleared here and set again as an object is written, so that after the transfer
    // the mark tells the objects of this run from those left over. Entries without an object are
    // passed over.
    for (DbObjectSet* set :
         {state.SimStreams.get(), state.SimBlocks.get(), state.SimComponents.get()})
        set->ForEach([](const DbObjectPtr& object) {
            if (object) object->setTransferred(false);
        });
}

void AddComponents(ResultsReader& reader, const ReaderList<QString>& componentIds,
                   DbObjectSet* objComponents, ComponentObjects& componentObjects,
                   QStringList& list) {
    // The reader's lists count from 1, and that position serves as both DbIndex and name suffix: a
    // second component WATER gives "RefName(2)" and "DbName(2)" with the value WATER.
    for (int i = 1; i <= componentIds.Count(); ++i) {
        const QString name = componentIds.Item(i);
        const QString suffix = QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
        auto object = std::make_shared<CDbObject>();
        object->setDatabaseName(name);
        object->setDbIndex(i);
        object->setTransferred(true);
        auto reference = std::make_unique<CSimObject>();
        reference->Add(object.get(), name, i);
        object->setSimulatorReference(std::move(reference));
        // The handler surrounds only the reading of results, so a component whose results fail
        // still gets its RefName and DbName and still enters the sets; the later components keep
        // their positions.
        try {
            for (const SimResult& result : reader.GetComponent(name).Results)
                AddAttribute(list, result.Name + suffix, result.Value);
        } catch (const std::exception&) {
            // What the reader gave so far stays in the list.
        }
        AddAttribute(list, QStringLiteral("RefName") + suffix, name);
        AddAttribute(list, QStringLiteral("DbName") + suffix, name);
        // Both sets share the one object: componentObjects serves the stream and block steps of
        // this run, objComponents the comparison with what the workspace held.
        componentObjects.Add(object, name);
        if (objComponents) {
            // The object loaded from the workspace is taken out first, since it is unmarked; the
            // marked one takes its place under the same name before TransferComponents calls
            // ClearUntransferred.
            objComponents->Remove(name);
            objComponents->Add(object, name);
        }
    }
}

void TransferComponents(RunSession& session, qint32 nCaseID, const QString& strSimulator,
                        DbObjectSet* objComponents, const ReaderList<QString>& componentIds,
                        ComponentObjects& componentObjects, ResultsReader& reader) {
    // One list collects the run information, the component results and the names, and goes out in
    // a single write at the end.
    QStringList list;
    AddRunInfo(reader, session.Echo(), session.SimulationFile(), list);
    session.SetStatusMessage(QStringLiteral("Transferring component mapping...Please wait"));
    AddComponents(reader, componentIds, objComponents, componentObjects, list);
    if (objComponents) {
        // Has to run between AddComponents, which marks the components of this run, and the write
        // below: it is given the list, so whatever it puts there goes out with the same record.
        if (WorkspaceConnection* connection = session.Connection())
            if (DataService* data = session.Data())
                ClearUntransferred(*connection, *data, *objComponents, strSimulator, kRunData,
                                   QString(), nCaseID, &list);
    }
    // Addressed with the same 1, "RunData" and "Global" that MarkTransferComplete uses, so that
    // the later stamp reaches the same run data.
    WriteObjectResults(session, 1, strSimulator, kRunData, QStringLiteral("Global"), nCaseID, list,
                       QString());
    session.SetStatusMessage(QString());
}

QString RolledBackText(const std::exception& failure) {
    // Stays empty for a failure that is not a StorageFailure; the text then goes straight on to
    // the failure's own message.
    QString cause;
    if (const auto* storage = dynamic_cast<const StorageFailure*>(&failure)) {
        // A reason added to StorageFailure::Cause needs its own case here, or the line would show
        // only the colon. With Full it reads "...as it was before; the disk is full: " and then
        // the message.
        switch (storage->Reason()) {
            case StorageFailure::Cause::ReadOnly:
                cause = QStringLiteral("the workspace cannot be written (read-only)");
                break;
            case StorageFailure::Cause::Full:
                cause = QStringLiteral("the disk is full");
                break;
            case StorageFailure::Cause::Damaged:
                cause = QStringLiteral("the workspace file is damaged");
                break;
            case StorageFailure::Cause::InputOutput:
                cause = QStringLiteral(
                    "the workspace file could not be written (a full disk, a "
                    "file size limit or a disk error)");
                break;
        }
        cause += QStringLiteral(": ");
    }
    return QStringLiteral("The import was rolled back; the workspace is as it was before; ") +
           cause + ErrorMessageOf(FailureText(failure));
}

ImportOutcome RunImport(RunSession& session, qint32 nCaseID, const SimCasePtr& objSimCase,
                        qint32 nSimCaseID, const QString& strSimCaseName, ImportUnit* unit) {
    ImportState& state = session.Import();
    // The ID -1 stands for a case not yet saved; TransferObjects then looks up no existing OIDs
    // and UpdateSimulationCase makes a new case.
    const bool newSimCase = nSimCaseID == -1;
    const QString simulator = session.SimulatorKey();
    // Must be taken this early, because UpdateSimulationCase later adds members to the very case
    // object that the set shares.
    CaseMemory memory(session, objSimCase, strSimCaseName);

    // Ends a run of which the workspace keeps nothing.
    const auto rollBack = [&](const std::exception& cause) {
        // The workspace is rolled back before the memory, and the message comes last, when files,
        // status text and progress are already put away.
        if (unit) unit->Abandon();
        memory.Restore();
        // A failure while closing must not replace the cause that is about to be told.
        try {
            SimDataSource::CloseResultsFile(session);
        } catch (const std::exception&) {
        }
        session.ErrorXML().Reset();
        if (session.EchoFileEnabled()) session.CloseEchoFile();
        session.SetStatusMessage(QString());
        session.Reports().Progress(0, 0);
        session.Reports().ShowFailure(RolledBackText(cause));
        return ImportOutcome::RolledBack;
    };

    // There is nothing to compare with, so the object sets start empty. SimComponents is left
    // null, which makes AddComponents skip the replacing and TransferComponents the clearing.
    if (newSimCase || !objSimCase) {
        state.SimStreams = std::make_unique<DbObjectSet>();
        state.SimBlocks = std::make_unique<DbObjectSet>();
        state.SimComponents.reset();
    } else {
        try {
            LoadSimCaseObjects(session, *objSimCase, nCaseID);
        } catch (const StorageFailure& failure) {
            return rollBack(failure);
        } catch (const std::exception& failure) {
            // Without the case's objects every object would be created a
            // second time; the run stops before it writes anything.
            if (unit) unit->Abandon();
            session.Reports().ShowFailure(FailureText(failure));
            SimDataSource::CloseResultsFile(session);
            if (session.EchoFileEnabled()) session.CloseEchoFile();
            session.SetStatusMessage(QString());
            return ImportOutcome::Stopped;
        }
    }

    // Kept in an optional so that it can end before the function does: ahead of the rollback
    // message and ahead of the report.
    std::optional<BusyScope> busy(std::in_place, session.Reports());
    ComponentObjects componentObjects;
    QString resultsFile;
    try {
        // Not wrapped in Step: without an error document the run does not go on but is rolled
        // back.
        session.ErrorXML().Start();
        Step([&] { echo::BatchStart(session.Echo()); });

        QStringList sheets;
        Step([&] {
            if (state.Reader) sheets = state.Reader->SheetNames();
        });
        // The first sheet is left out: MAIN, S1 and S2 add S1 and S2 as HIERARCHY blocks. This has
        // to come before the total is counted and before the block step, which then handles them
        // like the other entries.
        Step([&] {
            if (simulator != QLatin1String("Corvane") || sheets.size() < 2) return;
            for (qsizetype i = 1; i < sheets.size(); ++i)
                state.BlockIdList.Add(
                    {sheets[i], QStringLiteral("1"), QStringLiteral("HIERARCHY"), sheets[i]});
        });

        state.ObjectsDone = 0;
        state.ObjectsCreated = 0;
        state.ObjectsUpdated = 0;
        state.ObjectsTotal = state.StreamIdList.Count() + state.BlockIdList.Count();
        session.Reports().Progress(0, state.ObjectsTotal);

        // The Failure thrown for a missing reader is caught by Step, so it skips this step and
        // does not end the run. The steps below that need the reader do the same.
        Step([&] {
            if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
            TransferComponents(session, nCaseID, simulator, state.SimComponents.get(),
                               state.ComponentIdList, componentObjects, *state.Reader);
        });

        // The stream step and then the block step append the OIDs they wrote; the case is saved
        // with this list.
        std::vector<qint32> caseOids;
        Step([&] {
            if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
            TransferObjects(session, nCaseID, simulator, QStringLiteral("Stream"), state.SimStreams,
                            state.StreamIdList, componentObjects, *state.Reader, caseOids,
                            newSimCase);
        });
        Step([&] {
            if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
            TransferObjects(session, nCaseID, simulator, QStringLiteral("Block"), state.SimBlocks,
                            state.BlockIdList, componentObjects, *state.Reader, caseOids,
                            newSimCase);
        });
        // Both sets can be dereferenced: each branch above creates them or leaves the function.
        Step([&] {
            if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
            TransferConnectivity(session, nCaseID, *state.Reader, *state.SimStreams,
                                 *state.SimBlocks, state.BlockIdList, state.StreamIdList, sheets,
                                 caseOids);
        });

        // Cleared first, so that a failure in the step below leaves no earlier case active.
        session.setActiveSimCase(nullptr);
        Step([&] {
            session.setActiveSimCase(UpdateSimulationCase(session, session.SimCases(), nSimCaseID,
                                                          strSimCaseName, caseOids));
        });
        Step([&] { MarkTransferComplete(session, nCaseID, simulator); });

        // Read while the results file is still open, for use in the report afterwards.
        resultsFile = session.SimulationFile();
        Step([&] { SimDataSource::CloseResultsFile(session); });
        Step([&] { echo::BatchEnd(session.Echo()); });
        RecordEchoProblem(session);
        session.ErrorXML().Close();
        // The whole run lands here, or nothing of it.
        if (unit) unit->Finish();
    } catch (const std::exception& failure) {
        busy.reset();
        return rollBack(failure);
    }
    // Finish has rolled a preview unit back by now, so the memory has to follow or it would hold a
    // case and members the workspace lacks. Without a unit there is no preview.
    const bool preview = unit && unit->IsPreview();
    if (preview) memory.Restore();

    ImportReport report;
    // The count is read before TakeText hands the text out, and both before the document is reset
    // below.
    report.ErrorCount = session.ErrorXML().ErrorCount();
    report.ErrorXml = session.ErrorXML().TakeText();
    report.NewSimCase = newSimCase;
    report.ObjectsCreated = state.ObjectsCreated;
    report.ObjectsUpdated = state.ObjectsUpdated;
    report.ResultsFile = resultsFile;
    report.EchoProblem = session.Echo().Problem();
    report.Preview = preview;
    if (preview) report.Changes = unit->Changes();
    Step([&] {
        if (SettingsKey* key = session.SimulatorsKey())
            report.ReportFolder = key->GetValue(QStringLiteral("EchoFilePath"));
    });
    busy.reset();
    // The outcome is settled by now, so a failing hand-over no longer changes what is returned.
    try {
        session.HandOverReport(report);
    } catch (const std::exception&) {
    }

    session.ErrorXML().Reset();
    if (session.EchoFileEnabled()) session.CloseEchoFile();
    componentObjects.Clear();
    session.SetStatusMessage(QString());
    return preview ? ImportOutcome::Previewed : ImportOutcome::Imported;
}

}  // namespace ImportPipeline
