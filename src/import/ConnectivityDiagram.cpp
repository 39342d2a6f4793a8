/*
 * Turns one sheet's collected block and stream graphics into a workspace diagram. WriteDiagram
 * creates the diagram first, because the graphic calls need its OID, then cuts the collection into
 * runs of one kind and passes each run to DrawGraphics, which sends it as rows in one call.
 * Graphics that call gave no answer for are sent again one by one through AddBlockSymbol or
 * AddStreamConnector. A graphic is echoed once the workspace took it, and failures end up as XML
 * error entries, so one bad graphic does not stop the sheet.
 */
#include "import/ConnectivityDiagram.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "import/EchoTrace.h"
#include "import/FailureText.h"

#include <QLocale>
#include <QTime>

#include <algorithm>

namespace Connectivity {

namespace {

struct Workspace {
    WorkspaceConnection& connection;
    DataService& data;
};

// Either pointer may be null, and the throw then lands in the same handlers as a failed workspace
// call. The result only refers to what the session holds, so it is fetched afresh for each write
// and not kept.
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

// Graphics of one kind go to the workspace in calls of at most this many.
constexpr size_t kGraphicsPerCall = 16384;

qint32 GraphicOid(const DiagramGraphic& graphic) {
    return std::visit([](const auto& g) { return g.OID; }, graphic);
}
QString GraphicName(const DiagramGraphic& graphic) {
    return std::visit([](const auto& g) { return g.Name; }, graphic);
}

// The values go in by position, so their order must match SymbolGraphicRow. The batch and the
// single call both build on this row and therefore send the same values.
SymbolGraphicRow SymbolRow(const BlockGraphic& graphic) {
    return {graphic.OID,           double(graphic.X),      double(graphic.Y),
            double(graphic.Scale), double(graphic.Rotate), graphic.Flags,
            graphic.Symbol,        double(graphic.LabelX), double(graphic.LabelY)};
}

ConnectorGraphicRow ConnectorRow(const StreamGraphic& graphic) {
    ConnectorGraphicRow row{graphic.OID, double(graphic.LabelX), double(graphic.LabelY), {}};
    // The row gets a slot for each counted point, and a point without a value leaves its slot
    // value-initialised. With three points and the second one missing, the third still sits at
    // index 2.
    row.Points.resize(static_cast<size_t>(graphic.PointCount()));
    for (size_t k = 0; k < row.Points.size(); ++k)
        if (const auto& point = graphic.Points[k])
            row.Points[k] = ConnectorPoint{point->X, point->Y};
    return row;
}

// The trace of a graphic the workspace took.
void TraceGraphic(RunSession& session, const BlockGraphic& graphic) {
    echo::SymbolComment(session.Echo(), graphic.OID);
    echo::ObjectGraphic(session.Echo(), graphic);
}
void TraceGraphic(RunSession& session, const StreamGraphic& graphic) {
    echo::ConnectorComment(session.Echo(), graphic.OID);
    echo::StreamGraphicRecord(session.Echo(), graphic);
}
// The two overloads above must stay declared before this one: a block or stream graphic also
// converts to the variant, so without them the lambda would call this function again without end.
void TraceGraphic(RunSession& session, const DiagramGraphic& graphic) {
    std::visit([&](const auto& g) { TraceGraphic(session, g); }, graphic);
}

void RecordGraphicFailure(RunSession& session, const DiagramGraphic& graphic,
                          const QString& description) {
    session.FormatXMLError(QString(), description, QStringLiteral("Graphic"),
                           QString::number(GraphicOid(graphic)), GraphicName(graphic),
                           QStringLiteral("Failed to create graphic object"));
}

// One graphic in its own workspace call.
void DrawAlone(RunSession& session, qint32 diagramOid, const DiagramGraphic& graphic) {
    try {
        if (const auto* block = std::get_if<BlockGraphic>(&graphic))
            AddBlockSymbol(session, diagramOid, *block);
        else if (const auto* stream = std::get_if<StreamGraphic>(&graphic))
            AddStreamConnector(session, diagramOid, *stream);
    } catch (const std::exception& failure) {
        RecordGraphicFailure(session, graphic, FailureText(failure));
    }
}

// Graphics of one kind in one workspace call, then each one's trace or
// failure entry in order, as one call per graphic would leave them.
void DrawGraphics(RunSession& session, qint32 diagramOid,
                  const std::vector<const DiagramGraphic*>& graphics) {
    // The kind of the whole run is read from its first element, so an empty run has to leave here
    // and callers must pass graphics of one kind only.
    if (graphics.empty()) return;
    std::vector<RowAnswer> answers;
    try {
        Workspace ws = OpenWorkspace(session);
        if (std::holds_alternative<BlockGraphic>(*graphics.front())) {
            std::vector<SymbolGraphicRow> rows;
            rows.reserve(graphics.size());
            for (const DiagramGraphic* graphic : graphics)
                rows.push_back(SymbolRow(std::get<BlockGraphic>(*graphic)));
            answers = ws.data.CreateSymbolGraphics(ws.connection, diagramOid, rows);
        } else {
            std::vector<ConnectorGraphicRow> rows;
            rows.reserve(graphics.size());
            for (const DiagramGraphic* graphic : graphics)
                rows.push_back(ConnectorRow(std::get<StreamGraphic>(*graphic)));
            answers = ws.data.CreateConnectorGraphics(ws.connection, diagramOid, rows);
        }
    } catch (const std::exception&) {
        answers.clear();
    }
    // Answer i belongs to graphic i. With 5 graphics and 3 answers, the first three are traced or
    // recorded and the last two are drawn alone; after an exception the count is 0 and all five
    // are. A refused graphic counts as answered and is not tried again.
    const size_t answered = std::min(answers.size(), graphics.size());
    for (size_t i = 0; i < answered; ++i) {
        if (answers[i].Refused)
            RecordGraphicFailure(session, *graphics[i], answers[i].Refused->Description());
        else
            TraceQuietly([&] { TraceGraphic(session, *graphics[i]); });
    }
    // What the workspace did not get to is drawn one graphic at a time.
    for (size_t i = answered; i < graphics.size(); ++i)
        DrawAlone(session, diagramOid, *graphics[i]);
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

// Run "Case 7", sheet "Utilities" and time "14:05" give "Case 7.Utilities -14:05". The test for
// "Main" is case-sensitive.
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
    // The size is fixed when the diagram is created, so maxX must already cover this sheet's
    // graphics.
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
    // Without a positive OID there is nothing to draw on; this return leaves no error entry and no
    // diagram element in the trace.
    if (diagramOid <= 0) return;
    try {
        echo::DiagramComment(session.Echo(), diagramOid);
        echo::DiagramStart(session.Echo(), name, session.ImportCaseName(), size);
    } catch (const std::exception&) {
    }
    // Consecutive graphics of one kind go to the workspace together.
    std::vector<const DiagramGraphic*> run;
    // The run keeps pointers into the collection, which must not change until the last run is
    // drawn. Cutting at each change of kind, instead of sorting, keeps the collection order; 20000
    // blocks in a row go out as 16384 and 3616.
    graphics.ForEach([&](const DiagramGraphic& graphic) {
        if (!run.empty() &&
            (run.size() == kGraphicsPerCall || run.front()->index() != graphic.index())) {
            DrawGraphics(session, diagramOid, run);
            run.clear();
        }
        run.push_back(&graphic);
    });
    // The loop sends a run only when the next graphic arrives, so the last one is still waiting
    // here.
    if (!run.empty()) DrawGraphics(session, diagramOid, run);
    try {
        echo::DiagramEnd(session.Echo());
    } catch (const std::exception&) {
    }
}

qint32 AddBlockSymbol(RunSession& session, qint32 diagramOid, const BlockGraphic& graphic) {
    Workspace ws = OpenWorkspace(session);
    const SymbolGraphicRow row = SymbolRow(graphic);
    const qint32 oid = ws.data.CreateSymbolGraphic(ws.connection, diagramOid, row.ObjectOID, row.X,
                                                   row.Y, row.Scale, row.Rotate, row.Flags,
                                                   row.Symbol, row.LabelX, row.LabelY);
    // The symbol exists by now. An exception from the trace would lose its OID and make DrawAlone
    // record a failure for a graphic that was drawn.
    TraceQuietly([&] { TraceGraphic(session, graphic); });
    return oid;
}

qint32 AddStreamConnector(RunSession& session, qint32 diagramOid, const StreamGraphic& graphic) {
    Workspace ws = OpenWorkspace(session);
    const ConnectorGraphicRow row = ConnectorRow(graphic);
    const qint32 oid = ws.data.CreateConnectorGraphic(ws.connection, diagramOid, row.ObjectOID,
                                                      row.LabelX, row.LabelY, row.Points);
    TraceQuietly([&] { TraceGraphic(session, graphic); });
    return oid;
}

}  // namespace Connectivity
