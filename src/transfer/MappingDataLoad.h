#pragma once

#include "model/CQuillonClass.h"

#include <QString>

class CSimCase;
class DataService;
class MapperModel;
class TabModel;
class WorkspaceConnection;

// Where the mapper's data comes from: the open workspace (both null when
// none is open), the simulation case of the run and the process case.
struct MapperLoadSource {
    WorkspaceConnection* Connection = nullptr;
    DataService* Data = nullptr;
    const CSimCase* SimCase = nullptr;
    QString SimCaseName;
    qint32 ProcessCaseID = -1;

    bool IsWorkspaceOpen() const { return Connection && Data; }
};

inline const QString kMapUoEquipmentTransfer = QStringLiteral("Uo Equipment Transfer");
inline const QString kMapStreamPortTransfer = QStringLiteral("Stream Port Transfer");
inline const QString kMapObjectMappingView = QStringLiteral("ObjectMapping");

// Reads the six object sets and the class mappings and fills the three tabs,
// the stored mappings becoming their first rows. A read that fails leaves
// its set absent and its tab marked incomplete with the failure; the
// failures are collected and reported once, at the end. Answers the
// collected text ("" when every read succeeded).
QString LoadDatabaseObjects(MapperModel& mapper, const MapperLoadSource& source);

// Adds the class mappings of the association and kind to the class table;
// only a failure of the first workspace call reaches the caller.
void ReadClassMappings(QuillonClassSet& classes, WorkspaceConnection& connection, DataService& data,
                       const QString& strAssociation, const QString& strKind);

// Clears the tabs and, with a workspace open, fills each from its sets.
void FillTabs(MapperModel& mapper, bool bWorkspaceOpen);
// Fills one tab's lists and table from its source and target sets: editable
// objects only; a target's stored mappings onto editable sources become
// rows and take those sources out of the list.
void FillTab(TabModel& tab);
