#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

// One stored diagram as the import wrote it: a sheet's block symbols and
// stream connectors, placed in the simulator's sheet coordinates (metres;
// Y up, unless the simulator draws with Y growing downwards).

struct FlowsheetSymbol {
    qint32 ObjectOID = -1;
    QString Name;       // the block's name in the workspace
    QString Symbol;     // the simulator's symbol name
    QString ModelCode;  // the block's application class
    double X = 0;
    double Y = 0;
    double Scale = 1;
    double Rotate = 0;  // degrees, counter-clockwise
    qint32 Flags = 0;
    double LabelX = 0;
    double LabelY = 0;
};

struct FlowsheetConnector {
    qint32 ObjectOID = -1;
    QString Name;  // the stream's name in the workspace
    double LabelX = 0;
    double LabelY = 0;
    // In line order; a point the simulator left out is nullopt.
    std::vector<std::optional<QPointF>> Points;
    // The blocks the stream leaves and enters; 0 for none.
    qint32 FromOID = 0;
    qint32 ToOID = 0;
};

struct FlowsheetDiagram {
    qint32 OID = -1;
    QString Name;
    QString Sheet;
    QString CaseName;     // the process case
    QString Application;  // the simulator whose objects it draws
    bool YDown = false;   // Y grows downwards on the sheet
    int SheetSize = 4;    // 0..4 = A0..A4
    std::vector<FlowsheetSymbol> Symbols;
    std::vector<FlowsheetConnector> Connectors;
};
