/*
 * Copies a stored diagram record into a drawable FlowsheetDiagram, keeping symbols and connectors
 * in their stored order and deriving the sheet name and the Y direction on the way.
 */
#include "diagram/DiagramRecords.h"

#include "diagram/DiagramSheet.h"

FlowsheetDiagram FlowsheetFromRecord(const DiagramRecord& record) {
    FlowsheetDiagram diagram;
    diagram.OID = record.OID;
    diagram.Name = record.Name;
    // With an empty run description, "Norvik Import.Feed -10:15" gives the sheet "Feed".
    diagram.Sheet = DiagramSheet(record.Name, record.RunDescription);
    diagram.CaseName = record.CaseName;
    diagram.Application = record.Application;
    // Only this flag records the direction; the X and Y values below are copied as stored, so
    // whoever draws them has to take it into account.
    diagram.YDown = DrawsYDownwards(record.Application);
    diagram.SheetSize = record.SheetSizeCode;
    diagram.Symbols.reserve(record.Symbols.size());
    for (const DiagramSymbolRecord& s : record.Symbols) {
        FlowsheetSymbol symbol;
        symbol.ObjectOID = s.ObjectOID;
        symbol.Name = s.ObjectName;
        symbol.Symbol = s.Symbol;
        symbol.ModelCode = s.ApplicationClass;
        symbol.X = s.X;
        symbol.Y = s.Y;
        symbol.Scale = s.Scale;
        symbol.Rotate = s.Rotate;
        symbol.Flags = s.Flags;
        symbol.LabelX = s.LabelX;
        symbol.LabelY = s.LabelY;
        diagram.Symbols.push_back(std::move(symbol));
    }
    diagram.Connectors.reserve(record.Connectors.size());
    for (const DiagramConnectorRecord& c : record.Connectors) {
        FlowsheetConnector connector;
        connector.ObjectOID = c.ObjectOID;
        connector.Name = c.ObjectName;
        connector.LabelX = c.LabelX;
        connector.LabelY = c.LabelY;
        connector.FromOID = c.FromOID;
        connector.ToOID = c.ToOID;
        connector.Points.reserve(c.Points.size());
        // An empty point is carried over as an empty entry, not dropped, so the list keeps the
        // record's length and positions.
        for (const auto& point : c.Points) {
            if (point)
                connector.Points.emplace_back(QPointF(point->X, point->Y));
            else
                connector.Points.emplace_back(std::nullopt);
        }
        diagram.Connectors.push_back(std::move(connector));
    }
    return diagram;
}
