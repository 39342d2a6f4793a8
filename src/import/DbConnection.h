#pragma once

#include "model/CSimCase.h"

#include <QString>

#include <memory>
#include <vector>

class QComboBox;
class DataService;
class ObjectService;
class WorkspaceConnection;
class frmMain;

// The program's one connection to the workspace server library: the
// connection, its data service and its object service, from a connection
// attempt until the disconnect.
namespace DbConnection {

// Opens a workspace: an empty text lets the user choose; any other text is
// the whole command line, handed to the suite to find the workspace. A
// cancelled choice is no failure; other failures are raised unchanged.
void ConnectWorkspace(frmMain& main, const QString& text);
void DisconnectWorkspace(frmMain& main);
bool IsWorkspaceOpen();

// The set of simulation cases keyed by listed text; nullptr when no
// workspace is open.
std::unique_ptr<SimCaseSet> LoadSimulationCases(frmMain& main, QComboBox& box);
void LoadProcessCases(frmMain& main, QComboBox& box);
// The new process case's OID; -1 (after showing the failure) when it fails.
qint32 AddProcessCase(const QString& name);
void AddComboItem(QComboBox& box, const QString& text, qint32 oid);
SimCasePtr MakeSimCase(qint32 oid, const QString& name, const std::vector<qint32>& oids);

// The held objects; nullptr when there are none.
WorkspaceConnection* Connection();
DataService* Data();
ObjectService* Objects();

}  // namespace DbConnection
