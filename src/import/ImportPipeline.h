#pragma once

#include "external/ResultsReader.h"
#include "model/CDbObject.h"
#include "model/CSimCase.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

class ImportUnit;
class RunSession;

// The import of one results file into the workspace: run data with the
// component results, every stream and block with its results, connectivity
// and diagram, the simulation case with its associations and the completion
// stamp, then the report. A failing step is abandoned where it failed and
// the next step runs; write failures become records of the error document.
namespace ImportPipeline {

// Component name -> the run-data object written for it this run; the
// object's DbIndex is the component's position and its SimulatorReference
// ties it to the simulation.
using ComponentObjects = DbObjectSet;

// How an import run ended.
enum class ImportOutcome {
    Stopped,     // a step before the import stopped it (and said why); nothing written
    Imported,    // the import ran to its end and its unit committed
    Previewed,   // the import ran to its end and its unit was rolled back
    RolledBack,  // the workspace could not be written or the commit failed: nothing kept
};

// The whole import of the reader that the run session holds open. With a
// unit of work, the import lands whole at its end or not at all: a failure
// of the workspace's storage stops the run, rolls everything back and is
// told in one line; a preview unit is rolled back and its changes go to the
// report. Without one, each write commits on its own.
ImportOutcome RunImport(RunSession& session, qint32 nCaseID, const SimCasePtr& objSimCase,
                        qint32 nSimCaseID, const QString& strSimCaseName,
                        ImportUnit* unit = nullptr);

// The one line told when an import was rolled back.
QString RolledBackText(const std::exception& failure);

// Fills SimStreams, SimBlocks and SimComponents from the workspace; a
// failure reaches the caller.
void LoadSimCaseObjects(RunSession& session, const CSimCase& objSimCase, qint32 nCaseID);

// The component loop of the run data: each component of the list, at its
// 1-based position, with the results the reader gives for it, then
// RefName(i) and DbName(i); each becomes the marked object under its name in
// componentObjects and, when given, replaces the one in objComponents.
void AddComponents(ResultsReader& reader, const ReaderList<QString>& componentIds,
                   DbObjectSet* objComponents, ComponentObjects& componentObjects,
                   QStringList& list);

void TransferComponents(RunSession& session, qint32 nCaseID, const QString& strSimulator,
                        DbObjectSet* objComponents, const ReaderList<QString>& componentIds,
                        ComponentObjects& componentObjects, ResultsReader& reader);

}  // namespace ImportPipeline
