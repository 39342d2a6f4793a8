#include "import/ConnectivityDiagram.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/EchoTrace.h"
#include "import/FailureText.h"

#include <QLocale>
#include <QTime>

namespace Connectivity {

namespace {

struct Workspace {
    WorkspaceConnection& connection;
    DataService& data;
};

Workspace OpenWorkspace(const RunSession& session) {
    WorkspaceConnection* connection = session.Connection();
    DataService* data = session.Data();
    if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
    return {*connection, *data};
}

// A trace that cannot be written never stops or misreports the workspace
// write it follows.
template <typename Trace>
void TraceQuietly(Trace trace) {
    try {
        trace();
    } catch (const std::exception&) {
    }
}

qint32 GraphicOid(const DiagramGraphic& graphic) {
    return std::visit([](const auto& g) { return g.OID; }, graphic);
}
QString GraphicName(const DiagramGraphic& graphic) {
    return std::visit([](const auto& g) { return g.Name; }, graphic);
}

}  // namespace

int SheetSizeCode(const RunningMaximumX& maxX) {
    const float x = maxX.Value();
    if (x > 0.841f) return 0;
    if (x > 0.594f) return 1;
    if (x > 0.42f) return 2;
    if (x > 0.297f) return 3;
    return 4;
}

QString DiagramName(const QString& runDescription, const QString& sheet, const QString& timeText) {
    QString name = runDescription.isEmpty() ? QStringLiteral("Norvik Import") : runDescription;
    if (sheet != QLatin1String("Main")) name += QLatin1Char('.') + sheet;
    return name + QStringLiteral(" -") + timeText;
}

QString TimeTextNow() {
    return QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat);
}

void WriteDiagram(RunSession& session, qint32 nCaseID, const QString& name,
                  const DiagramGraphics& graphics, qint32& diagramOid, double value,
                  const RunningMaximumX& maxX) {
    if (!session.ImportDiagram()) return;
    const int size = SheetSizeCode(maxX);
    try {
        Workspace ws = OpenWorkspace(session);
        diagramOid = ws.data.CreateDiagram(ws.connection, name, nCaseID, size, value);
    } catch (const std::exception& failure) {
        session.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Diagram"),
                               QStringLiteral("Diagram"), name,
                               QStringLiteral("Failed to create diagram"));
        return;
    }
    if (diagramOid <= 0) return;
    try {
        echo::DiagramComment(session.Echo(), diagramOid);
        echo::DiagramStart(session.Echo(), name, session.ImportCaseName(), size);
    } catch (const std::exception&) {
    }
    graphics.ForEach([&](const DiagramGraphic& graphic) {
        try {
            if (const auto* block = std::get_if<BlockGraphic>(&graphic))
                AddBlockSymbol(session, diagramOid, *block);
            else if (const auto* stream = std::get_if<StreamGraphic>(&graphic))
                AddStreamConnector(session, diagramOid, *stream);
        } catch (const std::exception& failure) {
            session.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Graphic"),
                                   QString::number(GraphicOid(graphic)), GraphicName(graphic),
                                   QStringLiteral("Failed to create graphic object"));
        }
    });
    try {
        echo::DiagramEnd(session.Echo());
    } catch (const std::exception&) {
    }
}

qint32 AddBlockSymbol(RunSession& session, qint32 diagramOid, const BlockGraphic& graphic) {
    Workspace ws = OpenWorkspace(session);
    const qint32 oid = ws.data.CreateSymbolGraphic(
        ws.connection, diagramOid, graphic.OID, double(graphic.X), double(graphic.Y),
        double(graphic.Scale), double(graphic.Rotate), graphic.Flags, graphic.Symbol,
        double(graphic.LabelX), double(graphic.LabelY));
    TraceQuietly([&] {
        echo::SymbolComment(session.Echo(), graphic.OID);
        echo::ObjectGraphic(session.Echo(), graphic);
    });
    return oid;
}

qint32 AddStreamConnector(RunSession& session, qint32 diagramOid, const StreamGraphic& graphic) {
    Workspace ws = OpenWorkspace(session);
    ConnectorPoints points(static_cast<size_t>(graphic.PointCount()));
    for (int k = 1; k <= graphic.PointCount(); ++k) {
        const auto& point = graphic.Points[static_cast<size_t>(k - 1)];
        if (point) points[static_cast<size_t>(k - 1)] = ConnectorPoint{point->X, point->Y};
    }
    const qint32 oid =
        ws.data.CreateConnectorGraphic(ws.connection, diagramOid, graphic.OID,
                                       double(graphic.LabelX), double(graphic.LabelY), points);
    TraceQuietly([&] {
        echo::ConnectorComment(session.Echo(), graphic.OID);
        echo::StreamGraphicRecord(session.Echo(), graphic);
    });
    return oid;
}

}  // namespace Connectivity
