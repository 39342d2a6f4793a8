#include "import/ConnectivityTables.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/EchoTrace.h"
#include "import/FailureText.h"

#include <QSet>

#include <algorithm>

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

// Rows go to the workspace in calls of at most this many.
constexpr size_t kConnectivityRowsPerCall = 16384;

void RecordConnectivityFailure(RunSession& session, const ConnectivityRow& row,
                               const QString& description) {
    session.FormatXMLError(QString(), description, QStringLiteral("Connectivity"),
                           QString::number(row.StreamOID), row.StreamName,
                           QStringLiteral("Failed to set connectivity"));
}

// One row in its own workspace call, after its trace.
void SetConnectivityAlone(RunSession& session, const ConnectivityRow& row,
                          WrittenConnectivity& written) {
    try {
        WorkspaceConnection* connection = session.Connection();
        DataService* data = session.Data();
        if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
        data->SetConnectivity(*connection, row.StreamOID, row.FromOID, row.ToOID, row.FromPort,
                              row.ToPort);
        written[row.StreamOID] = row;
    } catch (const std::exception& failure) {
        RecordConnectivityFailure(session, row, FailureText(failure));
    }
}

// Completes and traces each row, writes the group in one workspace call,
// then keeps or records each row in order, as one call per row would.
void SetConnectivityGroup(RunSession& session, const std::vector<ConnectivityRow*>& group,
                          WrittenConnectivity& written) {
    if (group.empty()) return;
    std::vector<StreamConnectivityRow> rows;
    rows.reserve(group.size());
    for (ConnectivityRow* row : group) {
        CompleteFromEarlierSheets(*row, written);
        // A trace that cannot be written does not stop the write.
        try {
            echo::ConnectivityComment(session.Echo(), row->StreamOID, row->FromOID, row->ToOID);
            echo::Connectivity(session.Echo(), row->StreamName, row->FromName, row->ToName,
                               row->FromPort, row->ToPort);
        } catch (const std::exception&) {
        }
        rows.push_back({row->StreamOID, row->FromOID, row->ToOID, row->FromPort, row->ToPort});
    }
    std::vector<RowAnswer> answers;
    try {
        WorkspaceConnection* connection = session.Connection();
        DataService* data = session.Data();
        if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
        answers = data->SetConnectivityRows(*connection, rows);
    } catch (const std::exception&) {
        answers.clear();
    }
    const size_t answered = std::min(answers.size(), group.size());
    for (size_t i = 0; i < answered; ++i) {
        if (answers[i].Refused)
            RecordConnectivityFailure(session, *group[i], answers[i].Refused->Description());
        else
            written[group[i]->StreamOID] = *group[i];
    }
    // What the workspace did not get to is written one row at a time.
    for (size_t i = answered; i < group.size(); ++i)
        SetConnectivityAlone(session, *group[i], written);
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
    // Rows go to the workspace in groups; a group ends before a stream it
    // already holds, since that row is completed from the one before it.
    std::vector<ConnectivityRow*> group;
    QSet<qint32> streams;
    for (ConnectivityRow& row : table) {
        if (group.size() == kConnectivityRowsPerCall || streams.contains(row.StreamOID)) {
            SetConnectivityGroup(session, group, written);
            group.clear();
            streams.clear();
        }
        group.push_back(&row);
        streams.insert(row.StreamOID);
    }
    SetConnectivityGroup(session, group, written);
}

}  // namespace Connectivity
