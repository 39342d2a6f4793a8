#pragma once

#include "diagram/FlowsheetDiagram.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quillon {

class WorkspaceDatabase;

// What a workspace says of one stored diagram, without its drawing.
struct StoredDiagram {
    qint32 OID = -1;
    QString Name;
    QString Sheet;
    QString ProcessCase;
    QStringList SimulationCases;  // the cases that hold it as a member
};

// Every stored diagram, oldest first.
std::vector<StoredDiagram> ListStoredDiagrams(WorkspaceDatabase& db);

// The diagram of a simulation case (or, when no simulation case has that
// name, a process case) on a sheet; either may be empty for any. Of several,
// the sheet "Main" when no sheet is asked for, and the newest. Raises
// Failure saying what there is when none matches.
StoredDiagram ChooseStoredDiagram(WorkspaceDatabase& db, const QString& caseName,
                                  const QString& sheet);

// The diagram with its symbols and connectors, in the order stored, each
// with its object's name, model code and connectivity.
FlowsheetDiagram ReadStoredDiagram(WorkspaceDatabase& db, const StoredDiagram& diagram);

}  // namespace quillon
