/*
 * Carries block connectivity, diagram graphics and stream links from a results reader into the
 * workspace. TransferConnectivity works sheet by sheet: it collects the blocks, adds the stream
 * graphics to the same set, writes the diagram and then the connectivity; the links follow once
 * after the last sheet. Reader entries are tied to workspace objects by display name, and entries
 * without a match are skipped.
 */
#include "import/Connectivity.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/ResultsReader.h"
#include "import/ConnectivityDiagram.h"
#include "import/ConnectivityTables.h"

namespace Connectivity {

// Gathers one sheet's block data without writing anything. The try stands inside the loop, so a
// failing entry does not stop the ones after it, and connectivity already added stays even when
// fetching the same entry's graphic fails.
void CollectBlockItems(RunSession& session, ResultsReader& reader,
                       const ReaderList<BlockIdEntry>& ids, const DbObjectSet& simBlocks,
                       BlockConnections& connections, DiagramGraphics& graphics,
                       const QString& sheet, RunningMaximumX& maxX) {
    for (const BlockIdEntry& entry : ids.Items()) {
        try {
            const DbObjectPtr* found = simBlocks.Find(entry.DisplayName);
            if (!found || !*found) continue;
            const qint32 oid = (*found)->OID();
            // No connectivity on this sheet does not end the entry: its graphic is still asked for
            // below.
            if (auto connectivity = reader.GetBlockConnectivity(entry.id, entry.SubID, sheet)) {
                connectivity->OID = oid;
                if (connectivity->Name.isEmpty()) connectivity->Name = entry.DisplayName;
                // A second entry of the same name contributes nothing more.
                if (!connections.Add(std::move(*connectivity), entry.DisplayName)) continue;
            }
            if (!session.ImportDiagram()) continue;
            if (auto graphic = reader.GetBlockGraphic(entry.id, entry.SubID, sheet)) {
                graphic->OID = oid;
                if (graphic->Name.isEmpty()) graphic->Name = entry.DisplayName;
                // Copied first because the graphic is moved away in the next statement; maxX is
                // raised only if the graphic was accepted.
                const float x = graphic->X;
                if (graphics.Add(DiagramGraphic(std::move(*graphic)), entry.DisplayName))
                    maxX.Raise(x);
            }
        } catch (const std::exception&) {
            // The entry contributes nothing more.
        }
    }
}

// Call this after CollectBlockItems with the same graphics set, since whichever entry adds a name
// first keeps it.
void CollectStreamGraphics(RunSession& session, ResultsReader& reader,
                           const ReaderList<StreamIdEntry>& ids, const DbObjectSet& simStreams,
                           DiagramGraphics& graphics, const QString& sheet, RunningMaximumX& maxX) {
    if (!session.ImportDiagram()) return;
    for (const StreamIdEntry& entry : ids.Items()) {
        try {
            const DbObjectPtr* found = simStreams.Find(entry.DisplayName);
            if (!found || !*found) continue;
            auto graphic = reader.GetStreamGraphic(entry.id, sheet);
            if (!graphic) continue;
            graphic->OID = (*found)->OID();
            if (graphic->Name.isEmpty()) graphic->Name = entry.DisplayName;
            // Only the two end points count towards maxX. With X values 10, 50 and 30 it is raised
            // with 10 and 30, not 50; an end point without coordinates is left out.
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

void TransferStreamLinks(RunSession& session, ResultsReader& reader,
                         const DbObjectSet& simStreams) {
    // Declared outside the try so that a reader failure ends just the link transfer, while a
    // failure on a single link below skips that link alone.
    std::optional<std::vector<StreamLink>> links;
    try {
        links = reader.StreamLinks();
    } catch (const std::exception&) {
        return;
    }
    if (!links) return;
    WorkspaceConnection* connection = session.Connection();
    DataService* data = session.Data();
    if (!connection || !data) return;
    for (const StreamLink& link : *links) {
        try {
            const DbObjectPtr* first = simStreams.Find(link.FirstStream);
            const DbObjectPtr* second = simStreams.Find(link.SecondStream);
            // Both ends must be known streams with an object, because the link is stored between
            // their two OIDs.
            if (!first || !*first || !second || !*second) continue;
            data->LinkStreams(*connection, (*first)->OID(), (*second)->OID(), link.Kind);
        } catch (const std::exception&) {
            // A link that cannot be written is skipped without a record.
        }
    }
}

}  // namespace Connectivity

void TransferConnectivity(RunSession& session, qint32 nCaseID, ResultsReader& reader,
                          const DbObjectSet& simStreams, const DbObjectSet& simBlocks,
                          const ReaderList<BlockIdEntry>& blockIds,
                          const ReaderList<StreamIdEntry>& streamIds, const QStringList& sheets,
                          std::vector<qint32>& caseOids) {
    using namespace Connectivity;
    const bool diagram = session.ImportDiagram();
    session.SetStatusMessage(
        diagram ? QStringLiteral("Retrieving graphics and connectivity...Please wait")
                : QStringLiteral("Retrieving connectivity...Please wait"));
    // These two live across all sheets and carry their state from one to the next; declared inside
    // the loop they would start afresh on each sheet.
    RunningMaximumX maxX;
    WrittenConnectivity written;
    for (const QString& sheet : sheets) {
        // New for every sheet, so a block or stream shown on two sheets is collected on both;
        // duplicate names are rejected only within a sheet.
        BlockConnections connections;
        DiagramGraphics graphics;
        CollectBlockItems(session, reader, blockIds, simBlocks, connections, graphics, sheet, maxX);
        CollectStreamGraphics(session, reader, streamIds, simStreams, graphics, sheet, maxX);
        if (diagram) {
            session.SetStatusMessage(QStringLiteral("Transferring graphics...Please wait"));
            // A sheet without graphics gets no diagram.
            if (!graphics.IsEmpty()) {
                try {
                    // The reader calls for description and value sit inside the try too, so a
                    // failure there costs this sheet its diagram but not its connectivity.
                    const QString name = DiagramName(reader.RunDescription(), sheet, TimeTextNow());
                    qint32 diagramOid = 0;
                    WriteDiagram(session, nCaseID, name, graphics, diagramOid,
                                 reader.DiagramValue(), maxX);
                    // The OID starts at 0, and only a positive one set by WriteDiagram joins the
                    // caller's list.
                    if (diagramOid > 0) caseOids.push_back(diagramOid);
                } catch (const std::exception&) {
                }
            }
        }
        session.SetStatusMessage(QStringLiteral("Transferring connectivity...Please wait"));
        // Unlike the diagram step this has no try: an exception leaves the function, and the
        // remaining sheets and the links are not transferred.
        if (!connections.IsEmpty())
            WriteStreamConnectivity(session, connections, simStreams, written);
    }
    // Links are not tied to a sheet, so they are sent once, after the loop.
    TransferStreamLinks(session, reader, simStreams);
    session.SetStatusMessage(QString());
}
