#pragma once

#include "external/Failure.h"

#include <QString>

#include <optional>
#include <vector>

// A list answered by the workspace, counted from 1. An empty list stands for
// "no rows" (an upper bound below 1). Item outside 1..Count raises Failure.
template <typename T>
class WorkspaceList {
public:
    WorkspaceList() = default;
    explicit WorkspaceList(std::vector<T> items) : m_Items(std::move(items)) {}

    int Count() const { return static_cast<int>(m_Items.size()); }
    int UpperBound() const { return Count(); }
    bool IsEmpty() const { return m_Items.empty(); }
    const T& Item(int position) const {
        if (position < 1 || position > Count())
            throw Failure(
                QStringLiteral("List index %1 is out of range 1 to %2").arg(position).arg(Count()));
        return m_Items[static_cast<size_t>(position - 1)];
    }
    void Add(T item) { m_Items.push_back(std::move(item)); }
    const std::vector<T>& Items() const { return m_Items; }
    typename std::vector<T>::const_iterator begin() const { return m_Items.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_Items.end(); }

private:
    std::vector<T> m_Items;
};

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
