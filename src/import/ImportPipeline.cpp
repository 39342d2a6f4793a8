#include "import/ImportPipeline.h"

#include "app/ShowError.h"
#include "app/frmMain.h"
#include "app/frmReport.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "external/SettingsKey.h"
#include "import/Connectivity.h"
#include "import/DbConnection.h"
#include "import/EchoTrace.h"
#include "import/ImportPipelineAttributes.h"
#include "import/ImportPipelineCase.h"
#include "import/ImportPipelineObjects.h"
#include "import/ImportPipelineWrite.h"
#include "import/SimDataSource.h"
#include "transfer/WorkspaceObjectSets.h"
#include "ui/BusyPointer.h"
#include "ui/ModalUi.h"

#include <functional>
#include <optional>

namespace ImportPipeline {

namespace {

const QString kRunData = QStringLiteral("RunData");

// Runs one step of the import; a failure abandons the step where it happened
// and the run goes on with the next one.
void Step(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace

void LoadSimCaseObjects(frmMain& main, const CSimCase& objSimCase, qint32 nCaseID) {
    WorkspaceConnection* connection = DbConnection::Connection();
    DataService* data = DbConnection::Data();
    if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
    const QString view = main.SimulatorKey();
    const qint32 caseId = nCaseID;
    ImportState& state = main.Import();
    state.SimStreams = std::make_unique<DbObjectSet>(
        GetStreams(*connection, *data, &objSimCase, caseId, view, QString(), QString()));
    state.SimBlocks = std::make_unique<DbObjectSet>(
        GetBlocks(*connection, *data, &objSimCase, caseId, view, QString(), QString()));
    state.SimComponents =
        std::make_unique<DbObjectSet>(GetRunData(*connection, *data, caseId, view));
    for (DbObjectSet* set :
         {state.SimStreams.get(), state.SimBlocks.get(), state.SimComponents.get()})
        set->ForEach([](const DbObjectPtr& object) {
            if (object) object->setTransferred(false);
        });
}

void TransferComponents(frmMain& main, qint32 nCaseID, const QString& strSimulator,
                        DbObjectSet* objComponents, const ReaderList<QString>& componentIds,
                        ComponentObjects& componentObjects, ResultsReader& reader) {
    QStringList list;
    AddRunInfo(reader, main.Echo(), main.SimulationFile(), list);
    main.SetStatusMessage(QStringLiteral("Transferring component mapping...Please wait"));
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
        try {
            for (const SimResult& result : reader.GetComponent(name).Results)
                AddAttribute(list, result.Name + suffix, result.Value);
        } catch (const std::exception&) {
            // What the reader gave so far stays in the list.
        }
        AddAttribute(list, QStringLiteral("RefName") + suffix, name);
        AddAttribute(list, QStringLiteral("DbName") + suffix, name);
        componentObjects.Add(object, name);
        if (objComponents) {
            objComponents->Remove(name);
            objComponents->Add(object, name);
        }
    }
    if (objComponents) {
        if (WorkspaceConnection* connection = DbConnection::Connection())
            if (DataService* data = DbConnection::Data())
                ClearUntransferred(*connection, *data, *objComponents, strSimulator, kRunData,
                                   QString(), nCaseID, &list);
    }
    WriteObjectResults(main, 1, strSimulator, kRunData, QStringLiteral("Global"), nCaseID, list,
                       QString());
    main.SetStatusMessage(QString());
}

void RunImport(frmMain& main, qint32 nCaseID, const SimCasePtr& objSimCase, qint32 nSimCaseID,
               const QString& strSimCaseName) {
    ImportState& state = main.Import();
    const bool newSimCase = nSimCaseID == -1;
    const QString simulator = main.SimulatorKey();

    if (newSimCase || !objSimCase) {
        state.SimStreams = std::make_unique<DbObjectSet>();
        state.SimBlocks = std::make_unique<DbObjectSet>();
        state.SimComponents.reset();
    } else {
        try {
            LoadSimCaseObjects(main, *objSimCase, nCaseID);
        } catch (const std::exception& failure) {
            // Without the case's objects every object would be created a
            // second time; the run stops before it writes anything.
            ShowError(failure);
            SimDataSource::CloseResultsFile(main);
            if (main.EchoFileEnabled()) main.CloseEchoFile();
            main.SetStatusMessage(QString());
            return;
        }
    }

    std::optional<BusyPointer> busy(std::in_place);
    main.ErrorXML().Start();
    Step([&] { echo::BatchStart(main.Echo()); });

    QStringList sheets;
    Step([&] {
        if (state.Reader) sheets = state.Reader->SheetNames();
    });
    Step([&] {
        if (simulator != QLatin1String("Corvane") || sheets.size() < 2) return;
        for (qsizetype i = 1; i < sheets.size(); ++i)
            state.BlockIdList.Add(
                {sheets[i], QStringLiteral("1"), QStringLiteral("HIERARCHY"), sheets[i]});
    });

    ComponentObjects componentObjects;
    Step([&] {
        if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
        TransferComponents(main, nCaseID, simulator, state.SimComponents.get(),
                           state.ComponentIdList, componentObjects, *state.Reader);
    });

    std::vector<qint32> caseOids;
    Step([&] {
        if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
        TransferObjects(main, nCaseID, simulator, QStringLiteral("Stream"), state.SimStreams,
                        state.StreamIdList, componentObjects, *state.Reader, caseOids, newSimCase);
    });
    Step([&] {
        if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
        TransferObjects(main, nCaseID, simulator, QStringLiteral("Block"), state.SimBlocks,
                        state.BlockIdList, componentObjects, *state.Reader, caseOids, newSimCase);
    });
    Step([&] {
        if (!state.Reader) throw Failure(QStringLiteral("No results file is open"));
        TransferConnectivity(main, nCaseID, *state.Reader, *state.SimStreams, *state.SimBlocks,
                             state.BlockIdList, state.StreamIdList, sheets, caseOids);
    });

    main.setActiveSimCase(nullptr);
    Step([&] {
        main.setActiveSimCase(
            UpdateSimulationCase(main, main.SimCases(), nSimCaseID, strSimCaseName, caseOids));
    });
    Step([&] { MarkTransferComplete(main, nCaseID, simulator); });

    const QString resultsFile = main.SimulationFile();
    Step([&] { SimDataSource::CloseResultsFile(main); });
    Step([&] { echo::BatchEnd(main.Echo()); });
    main.ErrorXML().Close();

    frmReport& report = main.ReportDialog();
    Step([&] {
        report.SetReportFile(resultsFile);
        QString folder;
        if (SettingsKey* key = main.SimulatorsKey())
            folder = key->GetValue(QStringLiteral("EchoFilePath"));
        report.SetReportDirectory(folder);
    });
    Step([&] { emit main.importReported(main.ErrorXML().Text(), newSimCase); });
    Step([&] {
        if (!main.ShowReportDialog()) return;
        busy.reset();
        // One dialog serves the whole program run; each caller sets its own title.
        report.setWindowTitle(QStringLiteral("Report"));
        if (report.LoadXMLErrors(main.ErrorXML().Text(), newSimCase)) Modal().Exec(report);
    });

    main.ErrorXML().Reset();
    if (main.EchoFileEnabled()) main.CloseEchoFile();
    componentObjects.Clear();
    main.SetStatusMessage(QString());
}

}  // namespace ImportPipeline
