#pragma once

#include "mapping/MapperModel.h"

#include <QString>
#include <QStringList>

#include <vector>

class CDbObject;
class DataService;
class ObjectService;
class QWidget;
class TabModel;
class WorkspaceConnection;

// What a transfer writes to: the open workspace's connection and services,
// the window that owns the workspace's dialogs (none in the batch) and the
// process case chosen for the run, which is both the source and the target
// case of every tab.
struct TransferServices {
    WorkspaceConnection* Connection = nullptr;
    DataService* Data = nullptr;
    ObjectService* Objects = nullptr;
    QWidget* Window = nullptr;
    qint32 ProcessCaseID = -1;

    bool IsOpen() const { return Connection && Data && Objects; }
};

// What a transfer or a creation hands to whoever shows it: the closed error
// document, its error count and whether the report is to be shown.
struct TransferReport {
    QString ErrorXml;
    int ErrorCount = 0;
    bool ShowReport = false;
    // Workspace calls made per tab (Streams, Equipment, Material Ports), and
    // the simulation objects deleted.
    int Rows[3] = {0, 0, 0};
    int Deleted = 0;
};

inline const QString kTransferReportCaption = QStringLiteral("Equipment results transferred");

// Results > Transfer: the three tabs, as the options ask, each in one unit
// of work of the workspace (a failing row is undone alone and reported; a
// failure of the storage undoes the tab). A tab whose last load was
// incomplete is passed over and reported: its sets do not say what the
// workspace holds. Unmapped simulation objects are deleted on request.
TransferReport TransferResults(MapperModel& mapper, const TransferServices& services);

// One tab: one workspace call per table row, then the stored mappings of the
// objects no row names are cleared on both sides.
// Answers the number of rows written.
int TransferTab(MapperModel& mapper, const TransferServices& services, qint32 nSourceCase,
                qint32 nTargetCase, const QString& strAssociation, const QString& strKind,
                TabModel& tab);

// The names in a row's list cell: the items recorded under the row's key in
// the tab's mapping set whenever the set has the key (a shortened cell, or
// names holding ";" or edge blanks, come back whole), else the cell split at
// ";" and trimmed.
QStringList GetMappedNames(const TabModel& tab, const QString& strCellText, const QString& strKey,
                           int nKeyColumn);

// Marks both objects transferred and records each in the other's References.
void LinkPair(CDbObject& objSource, CDbObject& objTarget);

// One TransferObjectResults call (view "XREFERENCE" with bCreation) whose
// answer, or a WriteView record of its failure, goes into the mapper's
// error document; then, for a transfer of unit operations or streams, the
// follow-up calculation on every target. A StorageFailure is raised after
// being recorded: the unit of work cannot go on.
void WriteTransfer(MapperModel& mapper, const TransferServices& services,
                   const QString& strAssociation, const QString& strKind, qint32 nSourceCase,
                   qint32 nTargetCase, const std::vector<qint32>& sourceOids,
                   const std::vector<qint32>& targetOids, bool bCreation);

// Deletes the simulation objects left in the tab's source list in one call
// and empties the list. Sources that still hold stored mappings (onto a
// locked target) are kept, listed and not deleted; so are sources with a
// locked child, which would make the workspace refuse the whole call. A
// failed deletion is reported and leaves the objects in the set and list.
// Answers the number of objects deleted.
int DeleteUnmappedObjects(MapperModel& mapper, const TransferServices& services, TabModel& tab);
