#pragma once

#include "import/ConnectivityTypes.h"
#include "model/CDbObject.h"

#include <QString>
#include <QStringList>

#include <vector>

class ResultsReader;
class RunSession;

namespace Connectivity {

// Collects one sheet's block connectivity and, with the diagram asked for,
// its block graphics, each stamped with the block's workspace OID. Blocks
// that were not imported, and single entries the reader fails on, add nothing.
void CollectBlockItems(RunSession& session, ResultsReader& reader,
                       const ReaderList<BlockIdEntry>& ids, const DbObjectSet& simBlocks,
                       BlockConnections& connections, DiagramGraphics& graphics,
                       const QString& sheet, RunningMaximumX& maxX);

// With the diagram asked for, the sheet's stream lines, after the blocks.
void CollectStreamGraphics(RunSession& session, ResultsReader& reader,
                           const ReaderList<StreamIdEntry>& ids, const DbObjectSet& simStreams,
                           DiagramGraphics& graphics, const QString& sheet, RunningMaximumX& maxX);

// Links between streams that were both imported; any other link, or one
// whose write fails, is skipped.
void TransferStreamLinks(RunSession& session, ResultsReader& reader, const DbObjectSet& simStreams);

}  // namespace Connectivity

// Tells the workspace how the imported streams and blocks connect, sheet by
// sheet, and with ImportDiagram set draws one diagram per sheet, whose OIDs
// are appended to caseOids; then the stream links.
void TransferConnectivity(RunSession& session, qint32 nCaseID, ResultsReader& reader,
                          const DbObjectSet& simStreams, const DbObjectSet& simBlocks,
                          const ReaderList<BlockIdEntry>& blockIds,
                          const ReaderList<StreamIdEntry>& streamIds, const QStringList& sheets,
                          std::vector<qint32>& caseOids);
