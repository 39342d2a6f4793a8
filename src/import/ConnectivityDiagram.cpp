#include "import/ConnectivityDiagram.h"

#include "app/frmMain.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/DbConnection.h"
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

Workspace OpenWorkspace() {
    WorkspaceConnection* connection = DbConnection::Connection();
    DataService* data = DbConnection::Data();
    if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
    return {*connection, *data};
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

void WriteDiagram(frmMain& main, qint32 nCaseID, const QString& name,
                  const DiagramGraphics& graphics, qint32& diagramOid, double value,
                  const RunningMaximumX& maxX) {
    if (!main.ImportDiagram()) return;
    const int size = SheetSizeCode(maxX);
    try {
        Workspace ws = OpenWorkspace();
        diagramOid = ws.data.CreateDiagram(ws.connection, name, nCaseID, size, value);
    } catch (const std::exception& failure) {
        main.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Diagram"),
                            QStringLiteral("Diagram"), name,
                            QStringLiteral("Failed to create diagram"));
        return;
    }
    if (diagramOid <= 0) return;
    try {
        echo::DiagramComment(main.Echo(), diagramOid);
        echo::DiagramStart(main.Echo(), name, main.ImportCaseName(), size);
    } catch (const std::exception&) {
    }
    graphics.ForEach([&](const DiagramGraphic& graphic) {
        try {
            if (const auto* block = std::get_if<BlockGraphic>(&graphic))
                AddBlockSymbol(main, diagramOid, *block);
            else if (const auto* stream = std::get_if<StreamGraphic>(&graphic))
                AddStreamConnector(main, diagramOid, *stream);
        } catch (const std::exception& failure) {
            main.FormatXMLError(QString(), FailureText(failure), QStringLiteral("Graphic"),
                                QString::number(GraphicOid(graphic)), GraphicName(graphic),
                                QStringLiteral("Failed to create graphic object"));
        }
    });
    try {
        echo::DiagramEnd(main.Echo());
    } catch (const std::exception&) {
    }
}

qint32 AddBlockSymbol(frmMain& main, qint32 diagramOid, const BlockGraphic& graphic) {
    Workspace ws = OpenWorkspace();
    const qint32 oid = ws.data.CreateSymbolGraphic(
        ws.connection, diagramOid, graphic.OID, double(graphic.X), double(graphic.Y),
        double(graphic.Scale), double(graphic.Rotate), graphic.Flags, graphic.Symbol,
        double(graphic.LabelX), double(graphic.LabelY));
    echo::SymbolComment(main.Echo(), graphic.OID);
    echo::ObjectGraphic(main.Echo(), graphic);
    return oid;
}

qint32 AddStreamConnector(frmMain& main, qint32 diagramOid, const StreamGraphic& graphic) {
    Workspace ws = OpenWorkspace();
    ConnectorPoints points(static_cast<size_t>(graphic.PointCount()));
    for (int k = 1; k <= graphic.PointCount(); ++k) {
        const auto& point = graphic.Points[static_cast<size_t>(k - 1)];
        if (point) points[static_cast<size_t>(k - 1)] = ConnectorPoint{point->X, point->Y};
    }
    const qint32 oid =
        ws.data.CreateConnectorGraphic(ws.connection, diagramOid, graphic.OID,
                                       double(graphic.LabelX), double(graphic.LabelY), points);
    echo::ConnectorComment(main.Echo(), graphic.OID);
    echo::StreamGraphicRecord(main.Echo(), graphic);
    return oid;
}

}  // namespace Connectivity
