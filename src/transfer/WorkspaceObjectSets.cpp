#include "transfer/WorkspaceObjectSets.h"

#include "external/DataService.h"
#include "mapping/NameOrder.h"
#include "model/CSimCase.h"

#include <QHash>
#include <QSet>

#include <exception>
#include <memory>

namespace {

const QString kUoEquipmentTransfer = QStringLiteral("Uo Equipment Transfer");
const QString kStreamPortTransfer = QStringLiteral("Stream Port Transfer");
const QString kObjectMappingView = QStringLiteral("ObjectMapping");
const QString kRunData = QStringLiteral("RunData");
const QString kBlock = QStringLiteral("Block");
const QString kStream = QStringLiteral("Stream");

QString FileSuffix(qint32 oid) {
    return QStringLiteral("<F-") + QString::number(oid) + QLatin1Char('>');
}

// With a simulation case, only its own objects and the children of its
// objects are taken.
bool BelongsToCase(const CSimCase& simCase, qint32 oid, qint32 parent) {
    if (simCase.AssociationItem(OidKey(oid)) != -1) return true;
    return parent > 0 && simCase.AssociationItem(OidKey(parent)) != -1;
}

DbObjectPtr MakeObject(const WorkspaceObjectRecord& row, const QString& displayName,
                       bool mappingView) {
    auto object = std::make_shared<CDbObject>();
    object->setOID(row.OID);
    object->setClass(row.Class);
    object->setCanEdit(row.CanEdit);
    object->setDatabaseName(row.Name);
    object->setDisplayName(displayName);
    object->setParent(row.Parent);
    object->setClassDisplayName(row.ClassDisplayName);
    if (mappingView) {
        for (const qint32 mapped : row.MappedOIDs)
            if (mapped >= 1) object->AddReference(mapped);
    } else {
        // Several reference names: the last one stays.
        for (int position = 1; position <= row.SimulatorNames.Count(); ++position) {
            const QString& name = row.SimulatorNames.Item(position);
            if (name.isEmpty()) continue;
            auto reference = std::make_unique<CSimObject>();
            reference->Add(object.get(), name, position);
            object->setSimulatorReference(std::move(reference));
        }
    }
    return object;
}

// The position in the run data that a component's reference name sits at.
qint32 ComponentPosition(const CDbObject& object) {
    const CSimObject* reference = object.SimulatorReference();
    return reference ? reference->Index() : object.DbIndex();
}

}  // namespace

DbObjectSet ReadObjects(WorkspaceConnection& connection, DataService& data,
                        const CSimCase* objSimCase, const QString& strView, const QString& strKind,
                        qint32 nCaseID, const QString& strAccess, const QString& strAssociation,
                        const QString& strSimCaseName) {
    std::vector<QString> filter;
    if (strAssociation == kUoEquipmentTransfer || strAssociation == kStreamPortTransfer)
        filter.push_back(strSimCaseName);

    // A failure here is the caller's; everything after it is tolerated.
    const WorkspaceList<WorkspaceObjectRecord> rows =
        data.GetObjects(connection, strView, strKind, strAccess, nCaseID, strAssociation, filter);

    if (rows.UpperBound() < 1) return DbObjectSet();

    const bool filterByCase = objSimCase != nullptr && strAssociation != kStreamPortTransfer;
    const bool mappingView = strView == kObjectMappingView;
    const bool blocks = strKind == kBlock;
    // Blocks by OID, the first of each OID: the top-level ones for their
    // children to find, the children in the order read.
    QHash<qint32, DbObjectPtr> topLevelBlocks;
    std::vector<DbObjectPtr> childBlocks;
    QSet<qint32> childOids;
    // The names taken so far, folded as the set compares them. Per row: its
    // display name, and the object with its folded name when it took that
    // name, so that the set is built in name order without looking up any
    // name again.
    const size_t count = static_cast<size_t>(rows.Count());
    QSet<QString> taken;
    taken.reserve(rows.Count());
    std::vector<QString> names(count);
    std::vector<QString> foldedNames(count);
    std::vector<DbObjectPtr> kept(count);
    int keptCount = 0;
    bool leftOut = false;

    for (int position = 1; position <= rows.UpperBound(); ++position) {
        try {
            const WorkspaceObjectRecord& row = rows.Item(position);
            if (filterByCase && !BelongsToCase(*objSimCase, row.OID, row.Parent)) continue;

            QString displayName = row.Name;
            QString folded = FoldKey(displayName);
            if (displayName.isEmpty() || taken.contains(folded)) {
                displayName = displayName.isEmpty()
                                  ? FileSuffix(row.OID)
                                  : displayName + QLatin1Char(' ') + FileSuffix(row.OID);
                folded = FoldKey(displayName);
            }
            DbObjectPtr object = MakeObject(row, displayName, mappingView);
            if (blocks) {
                if (row.Parent < 1) {
                    if (!topLevelBlocks.contains(row.OID)) topLevelBlocks.insert(row.OID, object);
                } else if (!childOids.contains(row.OID)) {
                    childOids.insert(row.OID);
                    childBlocks.push_back(object);
                }
            }
            const size_t at = static_cast<size_t>(position - 1);
            names[at] = displayName;
            const qsizetype before = taken.size();
            taken.insert(folded);
            if (taken.size() == before) {  // a name already taken leaves the object out
                leftOut = true;
                continue;
            }
            foldedNames[at] = std::move(folded);
            kept[at] = std::move(object);
            ++keptCount;
        } catch (const std::exception&) {
            // A row that does not read is passed over.
        }
    }

    for (const DbObjectPtr& child : childBlocks) {
        const auto parent = topLevelBlocks.constFind(child->Parent());
        if (parent != topLevelBlocks.constEnd()) (*parent)->AddChild(child->OID());
    }

    DbObjectSet sorted;
    if (keptCount == 0) return sorted;
    // A row left out stands for the object that holds its exact name, if any.
    QHash<QString, DbObjectPtr> byName;
    if (leftOut)
        for (size_t i = 0; i < count; ++i)
            if (kept[i]) byName.insert(names[i], kept[i]);
    sorted.Reserve(keptCount);
    for (const int position : SortedPositions(names)) {
        const size_t at = static_cast<size_t>(position);
        const QString& name = names[at];
        if (name.isEmpty()) continue;
        if (kept[at]) {
            sorted.AddFolded(kept[at], name, foldedNames[at]);
        } else if (leftOut) {
            const auto it = byName.constFind(name);
            if (it != byName.constEnd()) sorted.Add(*it, name);
        }
    }
    return sorted;
}

DbObjectSet GetStreams(WorkspaceConnection& connection, DataService& data,
                       const CSimCase* objSimCase, qint32 nCaseID, const QString& strView,
                       const QString& strAccess, const QString& strAssociation,
                       const QString& strSimCaseName) {
    return ReadObjects(connection, data, objSimCase, strView, kStream, nCaseID, strAccess,
                       strAssociation, strSimCaseName);
}

DbObjectSet GetBlocks(WorkspaceConnection& connection, DataService& data,
                      const CSimCase* objSimCase, qint32 nCaseID, const QString& strView,
                      const QString& strAccess, const QString& strAssociation,
                      const QString& strSimCaseName) {
    return ReadObjects(connection, data, objSimCase, strView, kBlock, nCaseID, strAccess,
                       strAssociation, strSimCaseName);
}

DbObjectSet GetRunData(WorkspaceConnection& connection, DataService& data, qint32 nCaseID,
                       const QString& strView) {
    return ReadObjects(connection, data, nullptr, strView, kRunData, nCaseID, QString(), QString());
}

DbObjectSet SortObjects(const DbObjectSet& objSet, QStringList names) {
    DbObjectSet sorted;
    if (objSet.IsEmpty()) return sorted;
    if (names.size() > 1) SortStrings(names, false);
    for (const QString& name : names) {
        if (name.isEmpty()) continue;
        if (const DbObjectPtr* object = objSet.Find(name)) sorted.Add(*object, name);
    }
    return sorted;
}

void ClearUntransferred(WorkspaceConnection& connection, DataService& data, DbObjectSet& objSet,
                        const QString& strView, const QString& strKind,
                        const QString& strAssociation, qint32 nCaseID, QStringList* propertyWrites,
                        const QSet<qint32>* keptOids) {
    const bool runData = strKind == kRunData;

    // Positions this pass wrote a component to: clearing one of them again
    // would blank the reference just written.
    QSet<qint32> positionsDone;
    if (runData) {
        objSet.ForEach([&](const DbObjectPtr& object) {
            if (object && object->Transferred() && object->SimulatorReference())
                positionsDone.insert(ComponentPosition(*object));
        });
    }

    std::vector<qint32> oidsToClear;
    objSet.ForEach([&](const DbObjectPtr& object) {
        if (!object) return;
        if (!object->Transferred()) {
            if (runData && object->SimulatorReference()) {
                // The component's own position, not DbIndex: objects read
                // from the workspace keep DbIndex 1.
                const qint32 position = ComponentPosition(*object);
                if (propertyWrites && !positionsDone.contains(position)) {
                    *propertyWrites << QStringLiteral("RefName(%1)").arg(position) << QString();
                    positionsDone.insert(position);
                }
                object->setSimulatorReference(nullptr);
            } else if (object->CanEdit() && !object->References().IsEmpty()) {
                // Locked objects are never unmapped; mappings onto them stay.
                std::vector<qint32> kept;
                bool clears = false;
                object->References().ForEach([&](qint32 oid) {
                    if (keptOids && keptOids->contains(oid))
                        kept.push_back(oid);
                    else
                        clears = true;
                });
                if (clears) {
                    oidsToClear.push_back(object->OID());
                    object->ClearReferences();
                    for (qint32 oid : kept) object->AddReference(oid);
                }
            }
        }
        object->setTransferred(false);
    });

    if (!oidsToClear.empty())
        ClearMappings(connection, data, strView, strKind, nCaseID, oidsToClear, strAssociation);
}

void ClearMappings(WorkspaceConnection& connection, DataService& data, const QString& strView,
                   const QString& strKind, qint32 nCaseID, const std::vector<qint32>& oids,
                   const QString& strAssociation) {
    try {
        data.ClearObjectMappings(connection, strView, strKind, nCaseID, oids, strAssociation);
    } catch (const std::exception&) {
        // Passed over, like every single call at the end of a pass.
    }
}
