#pragma once

#include "import/ConnectivityTypes.h"
#include "model/CDbObject.h"

#include <QHash>

#include <map>

class RunSession;

namespace Connectivity {

// What the workspace was told about each stream on earlier sheets of this
// import, by stream OID; a stream that crosses sheets keeps the side an
// earlier sheet gave it.
using WrittenConnectivity = std::map<qint32, ConnectivityRow>;

// One row per stream from the port connections of the sheet's blocks, then
// SetConnectivityRows.
void WriteStreamConnectivity(RunSession& session, const BlockConnections& connections,
                             const DbObjectSet& simStreams, WrittenConnectivity& written);

// The row of the stream, created at the end when the table has none. With an
// index (stream OID -> row, kept up to date here) large sheets need no scan.
int FindConnectivityRow(qint32 streamOid, ConnectivityTable& table,
                        QHash<qint32, int>* index = nullptr);

// Traces and writes each row; a failing row is recorded as a "Connectivity"
// entry and the next row follows.
void SetConnectivityRows(RunSession& session, ConnectivityTable& table,
                         WrittenConnectivity& written);

}  // namespace Connectivity
