#include "import/Connectivity.h"

#include "app/frmMain.h"
#include "external/DataService.h"
#include "external/ResultsReader.h"
#include "import/ConnectivityDiagram.h"
#include "import/ConnectivityTables.h"
#include "import/DbConnection.h"

namespace Connectivity {

void CollectBlockItems(frmMain& main, ResultsReader& reader, const ReaderList<BlockIdEntry>& ids,
                       const DbObjectSet& simBlocks, BlockConnections& connections,
                       DiagramGraphics& graphics, const QString& sheet, RunningMaximumX& maxX) {
    for (const BlockIdEntry& entry : ids.Items()) {
        try {
            const DbObjectPtr* found = simBlocks.Find(entry.DisplayName);
            if (!found || !*found) continue;
            const qint32 oid = (*found)->OID();
            if (auto connectivity = reader.GetBlockConnectivity(entry.id, entry.SubID, sheet)) {
                connectivity->OID = oid;
                if (connectivity->Name.isEmpty()) connectivity->Name = entry.DisplayName;
                // A second entry of the same name contributes nothing more.
                if (!connections.Add(std::move(*connectivity), entry.DisplayName)) continue;
            }
            if (!main.ImportDiagram()) continue;
            if (auto graphic = reader.GetBlockGraphic(entry.id, entry.SubID, sheet)) {
                graphic->OID = oid;
                if (graphic->Name.isEmpty()) graphic->Name = entry.DisplayName;
                const float x = graphic->X;
                if (graphics.Add(DiagramGraphic(std::move(*graphic)), entry.DisplayName))
                    maxX.Raise(x);
            }
        } catch (const std::exception&) {
            // The entry contributes nothing more.
        }
    }
}

void CollectStreamGraphics(frmMain& main, ResultsReader& reader,
                           const ReaderList<StreamIdEntry>& ids, const DbObjectSet& simStreams,
                           DiagramGraphics& graphics, const QString& sheet, RunningMaximumX& maxX) {
    if (!main.ImportDiagram()) return;
    for (const StreamIdEntry& entry : ids.Items()) {
        try {
            const DbObjectPtr* found = simStreams.Find(entry.DisplayName);
            if (!found || !*found) continue;
            auto graphic = reader.GetStreamGraphic(entry.id, sheet);
            if (!graphic) continue;
            graphic->OID = (*found)->OID();
            if (graphic->Name.isEmpty()) graphic->Name = entry.DisplayName;
            std::optional<float> first, last;
            if (const auto& points = graphic->Points; !points.empty()) {
                if (points.front()) first = points.front()->X;
                if (points.back()) last = points.back()->X;
            }
            // A name already drawn (a block of the same name) is not drawn
            // twice, and that entry contributes nothing more.
            if (!graphics.Add(DiagramGraphic(std::move(*graphic)), entry.DisplayName)) continue;
            if (first) maxX.Raise(*first);
            if (last) maxX.Raise(*last);
        } catch (const std::exception&) {
        }
    }
}

void TransferStreamLinks(ResultsReader& reader, const DbObjectSet& simStreams) {
    std::optional<std::vector<StreamLink>> links;
    try {
        links = reader.StreamLinks();
    } catch (const std::exception&) {
        return;
    }
    if (!links) return;
    WorkspaceConnection* connection = DbConnection::Connection();
    DataService* data = DbConnection::Data();
    if (!connection || !data) return;
    for (const StreamLink& link : *links) {
        try {
            const DbObjectPtr* first = simStreams.Find(link.FirstStream);
            const DbObjectPtr* second = simStreams.Find(link.SecondStream);
            if (!first || !*first || !second || !*second) continue;
            data->LinkStreams(*connection, (*first)->OID(), (*second)->OID(), link.Kind);
        } catch (const std::exception&) {
            // A link that cannot be written is skipped without a record.
        }
    }
}

}  // namespace Connectivity

void TransferConnectivity(frmMain& main, qint32 nCaseID, ResultsReader& reader,
                          const DbObjectSet& simStreams, const DbObjectSet& simBlocks,
                          const ReaderList<BlockIdEntry>& blockIds,
                          const ReaderList<StreamIdEntry>& streamIds, const QStringList& sheets,
                          std::vector<qint32>& caseOids) {
    using namespace Connectivity;
    const bool diagram = main.ImportDiagram();
    main.SetStatusMessage(diagram
                              ? QStringLiteral("Retrieving graphics and connectivity...Please wait")
                              : QStringLiteral("Retrieving connectivity...Please wait"));
    RunningMaximumX maxX;
    WrittenConnectivity written;
    for (const QString& sheet : sheets) {
        BlockConnections connections;
        DiagramGraphics graphics;
        CollectBlockItems(main, reader, blockIds, simBlocks, connections, graphics, sheet, maxX);
        CollectStreamGraphics(main, reader, streamIds, simStreams, graphics, sheet, maxX);
        if (diagram) {
            main.SetStatusMessage(QStringLiteral("Transferring graphics...Please wait"));
            if (!graphics.IsEmpty()) {
                try {
                    const QString name = DiagramName(reader.RunDescription(), sheet, TimeTextNow());
                    qint32 diagramOid = 0;
                    WriteDiagram(main, nCaseID, name, graphics, diagramOid, reader.DiagramValue(),
                                 maxX);
                    if (diagramOid > 0) caseOids.push_back(diagramOid);
                } catch (const std::exception&) {
                }
            }
        }
        main.SetStatusMessage(QStringLiteral("Transferring connectivity...Please wait"));
        if (!connections.IsEmpty()) WriteStreamConnectivity(main, connections, simStreams, written);
    }
    TransferStreamLinks(reader, simStreams);
    main.SetStatusMessage(QString());
}
