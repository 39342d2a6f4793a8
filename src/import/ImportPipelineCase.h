#pragma once

#include "model/CSimCase.h"

#include <QString>

#include <vector>

class RunSession;

namespace ImportPipeline {

// Saves the simulation case with the OIDs this run wrote as its members and
// answers the case the mapping phase goes on with: a new case is added to
// cases under its name, an existing one is taken from there. None when the
// save failed (recorded as an "Association" entry).
SimCasePtr UpdateSimulationCase(RunSession& session, SimCaseSet* cases, qint32 nSimCaseID,
                                const QString& strName, const std::vector<qint32>& caseOids);

// SaveSimulationCase; nSimCaseID becomes the saved case's OID and stays as
// it was when the save fails.
// False (and an "Association" record) when the workspace refused the save.
bool SaveAssociations(RunSession& session, qint32& nSimCaseID, const QString& strName,
                      const std::vector<qint32>& oids);

// Stamps the run data of the process case with "TransferComplete", written
// with the workspace's write mode 0.
void MarkTransferComplete(RunSession& session, qint32 nCaseID, const QString& strSimulator);

// The current date and time as the system's short date and time text.
QString GeneralDateNow();

}  // namespace ImportPipeline
