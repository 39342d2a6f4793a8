#include "import/ConnectivityTables.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/EchoTrace.h"
#include "import/FailureText.h"

namespace Connectivity {

namespace {

// Fills the sides this sheet left empty from what an earlier sheet wrote.
void CompleteFromEarlierSheets(ConnectivityRow& row, const WrittenConnectivity& written) {
    const auto it = written.find(row.StreamOID);
    if (it == written.end()) return;
    const ConnectivityRow& earlier = it->second;
    if (row.FromOID <= 0 && earlier.FromOID > 0) {
        row.FromOID = earlier.FromOID;
        row.FromPort = earlier.FromPort;
        row.FromName = earlier.FromName;
    }
    if (row.ToOID <= 0 && earlier.ToOID > 0) {
        row.ToOID = earlier.ToOID;
        row.ToPort = earlier.ToPort;
        row.ToName = earlier.ToName;
    }
}

}  // namespace

int FindConnectivityRow(qint32 streamOid, ConnectivityTable& table, QHash<qint32, int>* index) {
    if (index) {
        if (const auto it = index->constFind(streamOid); it != index->constEnd()) return *it;
        table.emplace_back();
        const int row = static_cast<int>(table.size()) - 1;
        index->insert(streamOid, row);
        return row;
    }
    if (table.empty()) {
        table.emplace_back();
        return 0;
    }
    for (size_t row = 0; row < table.size(); ++row)
        if (table[row].StreamOID == streamOid) return static_cast<int>(row);
    table.emplace_back();
    return static_cast<int>(table.size()) - 1;
}

void WriteStreamConnectivity(RunSession& session, const BlockConnections& connections,
                             const DbObjectSet& simStreams, WrittenConnectivity& written) {
    ConnectivityTable table;
    QHash<qint32, int> rowOfStream;
    connections.ForEachKeyed([&](const QString& blockName, const BlockConnectivity& block) {
        for (const PortConnection& port : block.Ports) {
            try {
                const DbObjectPtr* stream = simStreams.Find(port.StreamName);
                if (!stream || !*stream) continue;
                const qint32 streamOid = (*stream)->OID();
                ConnectivityRow& row =
                    table[static_cast<size_t>(FindConnectivityRow(streamOid, table, &rowOfStream))];
                row.StreamOID = streamOid;
                row.StreamName = port.StreamName;
                if (port.IsInlet) {
                    row.ToOID = block.OID;
                    row.ToPort = port.PortName;
                    row.ToName = blockName;
                } else {
                    row.FromOID = block.OID;
                    row.FromPort = port.PortName;
                    row.FromName = blockName;
                }
            } catch (const std::exception&) {
                // One port connection that does not read is passed over.
            }
        }
    });
    SetConnectivityRows(session, table, written);
}

void SetConnectivityRows(RunSession& session, ConnectivityTable& table,
                         WrittenConnectivity& written) {
    for (ConnectivityRow& row : table) {
        try {
            CompleteFromEarlierSheets(row, written);
            // A trace that cannot be written does not stop the write.
            try {
                echo::ConnectivityComment(session.Echo(), row.StreamOID, row.FromOID, row.ToOID);
                echo::Connectivity(session.Echo(), row.StreamName, row.FromName, row.ToName,
                                   row.FromPort, row.ToPort);
            } catch (const std::exception&) {
            }
            WorkspaceConnection* connection = session.Connection();
            DataService* data = session.Data();
            if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
            data->SetConnectivity(*connection, row.StreamOID, row.FromOID, row.ToOID, row.FromPort,
                                  row.ToPort);
            written[row.StreamOID] = row;
        } catch (const std::exception& failure) {
            session.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Connectivity"),
                                   QString::number(row.StreamOID), row.StreamName,
                                   QStringLiteral("Failed to set connectivity"));
        }
    }
}

}  // namespace Connectivity
