#pragma once

#include "model/CSimCase.h"

#include <QString>

#include <memory>
#include <vector>

class RunSession;

// One entry of a case box: the listed text and the case OID as item datum.
struct CaseEntry {
    QString Text;
    qint32 OID = -1;
};
using CaseEntries = std::vector<CaseEntry>;

// The program's one connection to the workspace server library, held by the
// run session: the connection, its data service and its object service,
// from a connection attempt until the disconnect; and the two kinds of case.
namespace DbConnection {

// Opens a workspace: an empty text lets the user choose; any other text is
// the whole command line, handed to the suite to find the workspace. A
// cancelled choice is no failure; other failures are raised unchanged.
void ConnectWorkspace(RunSession& session, const QString& text);
void DisconnectWorkspace(RunSession& session);
bool IsWorkspaceOpen(const RunSession& session);

// The simulation cases keyed by listed text, with the entries to list in
// the box (a repeated name is listed with its OID); nullptr when no
// workspace is open.
std::unique_ptr<SimCaseSet> LoadSimulationCases(RunSession& session, CaseEntries& listed);
CaseEntries LoadProcessCases(RunSession& session);
// The new process case's OID; -1 (after reporting the failure) when it fails.
qint32 AddProcessCase(RunSession& session, const QString& name);
SimCasePtr MakeSimCase(qint32 oid, const QString& name, const std::vector<qint32>& oids);

// The case identifier rule: the OID of the first entry whose text equals
// text exactly and whose OID is greater than 0; -1 when none does.
qint32 CaseIdOfText(const CaseEntries& entries, const QString& text);

}  // namespace DbConnection
