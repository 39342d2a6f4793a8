#pragma once

#include "import/ConnectivityTypes.h"

#include <QString>

class RunSession;

namespace Connectivity {

// The paper size that holds the running maximum X: 0 (A0) to 4 (A4).
int SheetSizeCode(const RunningMaximumX& maxX);

// The diagram's name: the run description ("Norvik Import" when empty),
// "." and the sheet for any sheet but "Main", then " -" and the time text.
QString DiagramName(const QString& runDescription, const QString& sheet, const QString& timeText);
QString TimeTextNow();

// Creates the sheet's diagram and draws its graphics in collection order.
// diagramOid stays as it was when no diagram was made. A failed creation is
// recorded as a "Diagram" entry; a failed graphic as a "Graphic" entry,
// and the next graphic follows.
void WriteDiagram(RunSession& session, qint32 nCaseID, const QString& name,
                  const DiagramGraphics& graphics, qint32& diagramOid, double value,
                  const RunningMaximumX& maxX);

// The workspace calls of one graphic, each traced once the workspace took it.
qint32 AddBlockSymbol(RunSession& session, qint32 diagramOid, const BlockGraphic& graphic);
qint32 AddStreamConnector(RunSession& session, qint32 diagramOid, const StreamGraphic& graphic);

}  // namespace Connectivity
