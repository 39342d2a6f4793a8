#pragma once

#include "external/CountedList.h"
#include "external/Failure.h"

#include <QString>

#include <optional>
#include <vector>

// A list answered by the workspace, counted from 1.
template <typename T>
using WorkspaceList = CountedList<T>;

// One row of GetSimulationCases.
struct SimulationCaseRecord {
    qint32 OID = -1;                     // column 1
    QString Name;                        // column 2
    WorkspaceList<qint32> Associations;  // column 3: the member OIDs
};

// One row of GetProcessCases.
struct ProcessCaseRecord {
    qint32 OID = -1;  // column 1
    QString Name;     // column 2
};

// One row of GetObjects.
struct WorkspaceObjectRecord {
    qint32 OID = -1;  // column 1
    QString Class;    // column 2
    QString Name;     // column 3: the object's name in the workspace
    // Column 4 with view "ObjectMapping": OIDs of the stored mappings.
    WorkspaceList<qint32> MappedOIDs;
    // Column 4 with any other view: simulator reference names. For kind
    // "RunData" position i holds component i's reference name ("" when none).
    WorkspaceList<QString> SimulatorNames;
    bool CanEdit = false;      // column 5
    qint32 Parent = -1;        // column 6: below 1 = none
    QString ClassDisplayName;  // column 7
};

// A class that derives from a mappable class (column 1 name, column 2 display name).
struct DerivedClassRecord {
    QString Name;
    QString DisplayName;
};

// A class that objects of a source class may be mapped onto.
struct MappableClassRecord {
    QString Name;                                      // column 1
    bool IsMultiMappable = false;                      // column 2
    WorkspaceList<DerivedClassRecord> DerivedClasses;  // column 3
    QString DisplayName;                               // column 4
};

// One row of GetClassMappings: a source class and its mappable classes.
struct ClassMappingRecord {
    QString Name;                                 // column 1
    WorkspaceList<MappableClassRecord> Mappable;  // column 2
    QString DisplayName;                          // column 3
};

// One row of the attribute table handed to WriteView: name, value text,
// and a third column the caller leaves empty.
struct AttributeRow {
    QString Name;
    QString Value;
    QString Extra;
};

// One point of a connector line; a row the reader left empty is nullopt.
struct ConnectorPoint {
    float X = 0;
    float Y = 0;
};
using ConnectorPoints = std::vector<std::optional<ConnectorPoint>>;

// One block symbol of a stored diagram, with the object it draws.
struct DiagramSymbolRecord {
    qint32 OID = -1;
    qint32 ObjectOID = -1;
    QString ObjectName;        // "" when the object is gone
    QString ApplicationClass;  // the object's model code
    double X = 0;
    double Y = 0;
    double Scale = 1;
    double Rotate = 0;
    qint32 Flags = 0;
    QString Symbol;
    double LabelX = 0;
    double LabelY = 0;
};

// A point of a stored connector line, at the precision stored.
struct DiagramPoint {
    double X = 0;
    double Y = 0;
};

// One stream line of a stored diagram, with the stream's connectivity.
struct DiagramConnectorRecord {
    qint32 OID = -1;
    qint32 ObjectOID = -1;
    QString ObjectName;
    double LabelX = 0;
    double LabelY = 0;
    // In line order; a point stored without coordinates is nullopt.
    std::vector<std::optional<DiagramPoint>> Points;
    qint32 FromOID = 0;  // the block the stream leaves; 0 for none
    qint32 ToOID = 0;    // the block it enters; 0 for none
};

// One stored diagram with its drawing, as GetDiagrams answers it.
struct DiagramRecord {
    qint32 OID = -1;
    QString Name;
    qint32 CaseOID = -1;  // the process case; -1 for none
    QString CaseName;
    int SheetSizeCode = 4;  // 0..4 = A0..A4
    double Value = 0;
    // The description of the run the process case holds the results of:
    // the import names its diagrams after it.
    QString RunDescription;
    // The simulator that wrote the objects drawn ("" when none says).
    QString Application;
    std::vector<DiagramSymbolRecord> Symbols;
    std::vector<DiagramConnectorRecord> Connectors;
};

// What an open unit of work has changed so far, measured against the
// workspace as it was when the unit began (a value set and then set back is
// no change).
struct ChangedValue {
    QString Attribute;  // as stored: without the component suffix
    int Component = 0;  // 0: no component
    QString CaseName;   // the process case the value belongs to
    std::optional<QString> Old;
    std::optional<QString> New;
    QString Unit;
};

struct ChangedObject {
    qint32 OID = -1;
    QString Name;
    QString Kind;  // the usage ("Stream", "Block", "RunData", "Component"...) or "Diagram"
    QString ClassName;
    bool Created = false;
    std::vector<ChangedValue> Values;
};

// An object that joins or leaves a simulation case.
struct CaseMemberChange {
    QString CaseName;
    qint32 MemberOID = -1;
    QString MemberName;
};

struct WorkspaceChanges {
    std::vector<ChangedObject> Objects;  // created ones and ones whose values change
    std::vector<QString> ProcessCasesCreated;
    std::vector<QString> SimulationCasesCreated;
    std::vector<CaseMemberChange> MembersLeaving;
    std::vector<CaseMemberChange> MembersJoining;
    // Rows of connectivity, links, symbols and connectors that change.
    int ConnectivityRows = 0;
    int StreamLinkRows = 0;
    int GraphicRows = 0;
};
