/*
 * Writes the mappings of the tabs into the workspace and gathers what went wrong into one report.
 * TransferResults runs the chosen tabs in turn through TransferTab, which walks the rows, links
 * the objects in memory with LinkPair and passes their OIDs to WriteTransfer, and then clears what
 * was not transferred. Objects in memory and data in the workspace must stay in step, so a tab is
 * written as one unit where the connection has units, and its references are put back if an
 * exception ends it. A StorageFailure is passed up through every level and stops the remaining
 * tabs, while another failure of a single call is recorded and the rows go on.
 */
#include "transfer/ResultsTransfer.h"

#include "app/ErrorDocument.h"
#include "app/Reporter.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/ObjectService.h"
#include "external/WorkspaceConnection.h"
#include "mapping/MappingModel.h"
#include "mapping/TabModel.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/WorkspaceObjectSets.h"

#include <QSet>

#include <optional>

namespace {

const QString kWriteView = QStringLiteral("WriteView");
const QString kTransferFailed = QStringLiteral("Failed to transfer object results");
const QString kCrossReferenceView = QStringLiteral("XREFERENCE");

QString DescriptionOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->Description();
    return QString::fromUtf8(e.what());
}

// The OIDs of the objects of a set that may not be edited: the workspace
// keeps every mapping onto them.
QSet<qint32> LockedOids(const DbObjectSet* set) {
    QSet<qint32> locked;
    // An absent set counts as one without locked objects.
    if (!set) return locked;
    set->ForEach([&](const DbObjectPtr& object) {
        if (object && !object->CanEdit()) locked.insert(object->OID());
    });
    return locked;
}

// The References and marks of a tab's objects before its transfer, put back
// when the workspace undoes the tab, so the sets keep saying what it holds.
class ReferenceSnapshot {
public:
    // Must be built before the first reference is changed. It copies the OIDs and shares ownership
    // of the objects, so it can restore them even if a set has been replaced in between.
    explicit ReferenceSnapshot(const TabModel& tab) {
        for (const DbObjectSet* set : {tab.Sources(), tab.Targets()}) {
            if (!set) continue;
            set->ForEach([&](const DbObjectPtr& object) {
                if (object) m_Saved.push_back({object, object->References().Items()});
            });
        }
    }
    void Restore() const {
        for (const Saved& saved : m_Saved) {
            // Clearing comes first, as AddReference only adds and would leave the links of the
            // failed transfer beside the old ones.
            saved.Object->ClearReferences();
            for (qint32 oid : saved.References) saved.Object->AddReference(oid);
            saved.Object->setTransferred(false);
        }
    }

private:
    struct Saved {
        DbObjectPtr Object;
        std::vector<qint32> References;
    };
    std::vector<Saved> m_Saved;
};

// A record of the report for a whole tab, named by its caption.
void RecordTabFailure(MapperModel& mapper, const TabModel& tab, const QString& text) {
    mapper.FormatXMLError(QString(), QString(), kWriteView, QStringLiteral("0"), tab.Caption(),
                          text);
}

}  // namespace

// Marks both objects and stores each one's OID in the other, so the mapping can be followed from
// either side. It only adds: old references are cleared by the caller beforehand.
void LinkPair(CDbObject& objSource, CDbObject& objTarget) {
    objSource.setTransferred(true);
    objTarget.setTransferred(true);
    objSource.AddReference(objTarget.OID());
    objTarget.AddReference(objSource.OID());
}

// Gives the names mapped to a row's key. The mapping set comes first; the text of the cell is read
// only when the set has no entry for the key in that column.
QStringList GetMappedNames(const TabModel& tab, const QString& strCellText, const QString& strKey,
                           int nKeyColumn) {
    QStringList names;
    const CGridMapping* set = tab.Mapper().MappingSet(tab.GridName());
    if (const MappedItems* items = set ? set->Item(strKey, nKeyColumn) : nullptr) {
        // The set holds the names as they were mapped, whole.
        for (const QString& item : *items)
            if (!item.isEmpty()) names << item;
        // An entry that holds only empty names gives an empty list and does not fall back to the
        // cell.
        return names;
    }
    // A cell with this marker is not read as a list of names, so without an entry in the set the
    // row has none.
    if (strCellText.contains(kListCellMarker)) return names;
    // Blanks around a name and empty parts are dropped: "A; B;" gives A and B.
    for (const QString& part : strCellText.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

void WriteTransfer(MapperModel& mapper, const TransferServices& services,
                   const QString& strAssociation, const QString& strKind, qint32 nSourceCase,
                   qint32 nTargetCase, const std::vector<qint32>& sourceOids,
                   const std::vector<qint32>& targetOids, bool bCreation) {
    // The flag picks the view: links between newly created objects go through the cross-reference
    // view, ordinary transfers through the object mapping view.
    const QString view = bCreation ? kCrossReferenceView : kMapObjectMappingView;
    // The report names one object only, so the first target stands for the whole call; it is empty
    // when there are no targets.
    const QString firstTarget = targetOids.empty() ? QString() : QString::number(targetOids[0]);
    QString result;
    QString failure;
    try {
        result = services.Data->TransferObjectResults(*services.Connection, view, strKind,
                                                      strAssociation, nSourceCase, nTargetCase,
                                                      sourceOids, targetOids);
    } catch (const StorageFailure& e) {
        mapper.FormatXMLError(QString(), e.Description(), kWriteView, firstTarget, strKind,
                              kTransferFailed);
        throw;
    } catch (const std::exception& e) {
        failure = DescriptionOf(e);
    }
    // Also reached when the call succeeded, with an empty failure text, so that the result the
    // workspace returned gets to the report.
    mapper.FormatXMLError(result, failure, kWriteView, firstTarget, strKind, kTransferFailed);

    // Follow-up methods belong to the equipment association alone and are not run for links made
    // on creation. Both this name and the kind below are compared without regard to case.
    if (bCreation || strAssociation.compare(kMapUoEquipmentTransfer, Qt::CaseInsensitive) != 0)
        return;
    QString method;
    if (strKind.compare(QLatin1String("block"), Qt::CaseInsensitive) == 0)
        method = QStringLiteral("ConditionCurves");
    else if (strKind.compare(QLatin1String("stream"), Qt::CaseInsensitive) == 0)
        method = QStringLiteral("SumComponents");
    else
        return;
    for (qint32 oid : targetOids) {
        try {
            // Called once for each target. Only a StorageFailure ends the loop; after another
            // failure the next target still gets its turn.
            services.Objects->RunObjectMethod(*services.Connection, method, oid, services.Window,
                                              nTargetCase, 0, {});
        } catch (const StorageFailure&) {
            throw;
        } catch (const std::exception&) {
            // A follow-up that fails is passed over.
        }
    }
}

int TransferTab(MapperModel& mapper, const TransferServices& services, qint32 nSourceCase,
                qint32 nTargetCase, const QString& strAssociation, const QString& strKind,
                TabModel& tab) {
    int written = 0;
    Reporter& reporter = mapper.Report();
    const MapTable& table = tab.Table();
    // Taken ahead of the row loop, whose first step on a row is to clear references.
    const ReferenceSnapshot before(tab);
    // One unit of work for the tab: each row's call stays all or nothing on
    // its own inside it, and the mappings a target gets from several rows
    // add up instead of replacing each other. A connection without units
    // writes call by call.
    std::optional<WorkspaceBatch> unit;
    // A StorageFailure is passed on, and nothing has been changed yet that would need restoring.
    // Another Failure leaves the unit empty, which the commit and the rollback below test for.
    try {
        unit.emplace(*services.Connection);
    } catch (const StorageFailure&) {
        throw;
    } catch (const Failure&) {
    }
    try {
        const QString status = QStringLiteral("Transferring ") + strKind + QStringLiteral("s...");
        const int rows = table.Rows();
        // Rows are counted from 1, and the first one with an empty first cell ends the walk, so
        // the filled rows must stand together at the top.
        for (int row = 1; row <= rows; ++row) {
            if (table.Cell(row, 0).isEmpty()) break;
            reporter.Progress(row, rows);
            // The key column is 0 for a source or 1 for a target, so 1 - keyColumn is the column
            // that holds the mapped names.
            const int keyColumn = KeyColumn(tab, row);
            const QString key = table.Cell(row, keyColumn);
            const bool keyedByTarget = keyColumn == 1;
            CDbObject* keyObject = keyedByTarget ? tab.TargetObject(key) : tab.SourceObject(key);
            // A name that no longer finds its object skips the row, or below just that one name,
            // without a record in the report.
            if (!keyObject) continue;
            std::vector<qint32> sourceOids;
            std::vector<qint32> targetOids;
            (keyedByTarget ? targetOids : sourceOids).push_back(keyObject->OID());
            // Cleared once, before the names are gone through, so that the links made for each
            // name add up on the key object; clearing it inside the loop would leave only the
            // last.
            keyObject->ClearReferences();
            reporter.Status(status);
            const QStringList names =
                GetMappedNames(tab, table.Cell(row, 1 - keyColumn), key, keyColumn);
            for (const QString& name : names) {
                if (keyedByTarget) {
                    reporter.Status(QStringLiteral("Transferring ") + name +
                                    QStringLiteral(" to ") + key);
                    CDbObject* source = tab.SourceObject(name);
                    if (!source) continue;
                    sourceOids.push_back(source->OID());
                    source->ClearReferences();
                    LinkPair(*source, *keyObject);
                } else {
                    reporter.Status(QStringLiteral("Transferring ") + key + QStringLiteral(" to ") +
                                    name);
                    CDbObject* target = tab.TargetObject(name);
                    if (!target) continue;
                    targetOids.push_back(target->OID());
                    target->ClearReferences();
                    LinkPair(*keyObject, *target);
                }
            }
            // The key's side holds one OID and the other side one for each name found. A target
            // keyed row with sources 11 and 12 and target 40 makes a single call with {11, 12} and
            // {40}. If no name was found, nothing is written.
            if (!sourceOids.empty() && !targetOids.empty()) {
                WriteTransfer(mapper, services, strAssociation, strKind, nSourceCase, nTargetCase,
                              sourceOids, targetOids, false);
                ++written;
            }
        }
        // The locked OIDs are passed crosswise: clearing the sources needs the locked targets, and
        // clearing the targets the locked sources. This comes after the row loop, since LinkPair
        // sets the transferred marks there, and before the commit, so that it is undone together
        // with the rows.
        const QSet<qint32> lockedTargets = LockedOids(tab.Targets());
        const QSet<qint32> lockedSources = LockedOids(tab.Sources());
        if (DbObjectSet* sources = tab.Sources())
            ClearUntransferred(*services.Connection, *services.Data, *sources,
                               kMapObjectMappingView, strKind, strAssociation, nSourceCase, nullptr,
                               &lockedTargets);
        if (DbObjectSet* targets = tab.Targets())
            ClearUntransferred(*services.Connection, *services.Data, *targets,
                               kMapObjectMappingView, strKind, strAssociation, nTargetCase, nullptr,
                               &lockedSources);
        if (unit) unit->Commit();
    } catch (...) {
        if (unit) unit.reset();  // rolled back
        before.Restore();
        // The progress and the status are reset on both ways out, here and after a successful
        // transfer.
        reporter.Progress(0, 0);
        reporter.Status(QString());
        throw;
    }
    reporter.Progress(0, 0);
    reporter.Status(QString());
    return written;
}

// Deletes the objects still in the tab's source list, unless they have references or a locked
// child, and returns how many were deleted. The objects left out for these reasons stay listed.
int DeleteUnmappedObjects(MapperModel& mapper, const TransferServices& services, TabModel& tab) {
    MapList& list = tab.SourceList();
    if (list.ListCount() == 0) return 0;
    DbObjectSet* sources = tab.Sources();
    const QSet<qint32> locked = LockedOids(sources);
    // One slot for each list row. A row that is not to be deleted leaves its -1 in place, and the
    // array is sent whole: with three rows and only the middle one deleted, it is {-1, OID, -1}.
    std::vector<qint32> oids(static_cast<size_t>(list.ListCount()), -1);
    std::vector<int> keptRows;
    std::vector<QString> deleted;
    for (int row = list.ListCount() - 1; row >= 0; --row) {
        const QString& name = list.ListText(row);
        const DbObjectPtr* found = sources ? sources->Find(name) : nullptr;
        // A row without an object is neither deleted nor noted as kept, so it drops out when the
        // list is set again below.
        if (!found || !*found) continue;
        CDbObject& object = **found;
        bool lockedChild = false;
        object.Children().ForEach([&](qint32 child) { lockedChild |= locked.contains(child); });
        if (!object.References().IsEmpty() || lockedChild) {
            // Still mapped in the workspace, or refused there: kept.
            keptRows.push_back(row);
            continue;
        }
        oids[static_cast<size_t>(row)] = object.OID();
        deleted.push_back(name);
    }
    if (!deleted.empty()) {
        try {
            services.Objects->DeleteWorkspaceObjects(*services.Connection, oids);
        } catch (const std::exception& e) {
            // The report names the first real OID, passing over the -1 slots.
            qint32 first = -1;
            for (qint32 oid : oids)
                if (oid > 0 && first < 0) first = oid;
            mapper.FormatXMLError(QString(), DescriptionOf(e), kWriteView, QString::number(first),
                                  tab.Usage(),
                                  QStringLiteral("Failed to delete unmapped simulation objects"));
            // Returns before the set and the list are touched, so both still show the objects that
            // were not deleted.
            return 0;
        }
        // The set cannot be null here, because a name is noted as deleted only after it was found
        // in the set.
        for (const QString& name : deleted) sources->Remove(name);
        // Gives the tab a new set made from the contents of the old one. The local pointer must
        // not be used after this, as its contents have been moved away.
        tab.SetSources(std::make_unique<DbObjectSet>(std::move(*sources)));
    }
    std::vector<QString> kept;
    // The rows were collected from the bottom up, so they are read backwards to restore the list's
    // order. The texts are copied out before SetEntries replaces the list they come from.
    for (auto it = keptRows.rbegin(); it != keptRows.rend(); ++it)
        kept.push_back(list.ListText(*it));
    list.SetEntries(kept);
    return static_cast<int>(deleted.size());
}

TransferReport TransferResults(MapperModel& mapper, const TransferServices& services) {
    Reporter& reporter = mapper.Report();
    BusyScope busy(reporter);
    const qint32 processCase = services.ProcessCaseID;
    ErrorDocument& doc = mapper.ErrorXML();
    doc.Start();
    const TransferOptions& options = mapper.Options;
    // Set by the first StorageFailure. The tabs that follow are then skipped without records of
    // their own, as the failure has already been recorded for the tab it struck.
    bool storageLost = false;
    TransferReport report;

    auto transfer = [&](TabKind kind, const QString& association, const QString& strKind,
                        bool deleteUnmapped) {
        TabModel& tab = mapper.Tab(kind);
        if (storageLost) return;
        // An incomplete tab is refused before anything is written, because clearing the
        // untransferred objects and deleting the unmapped ones both work from the sets as they
        // were read.
        if (tab.IsIncomplete()) {
            RecordTabFailure(mapper, tab,
                             QStringLiteral("The %1 tab was not transferred: its objects were "
                                            "not all read (%2). Refresh the workspace (F5).")
                                 .arg(tab.Caption(), tab.LoadFailure()));
            return;
        }
        if (!services.IsOpen()) {
            RecordTabFailure(mapper, tab,
                             QStringLiteral("The %1 tab was not transferred: no workspace is open")
                                 .arg(tab.Caption()));
            return;
        }
        try {
            // The same process case serves as source and target case. The row count is stored
            // under the tab's kind only if TransferTab returns; an exception leaves the entry as
            // it was.
            report.Rows[static_cast<int>(kind)] =
                TransferTab(mapper, services, processCase, processCase, association, strKind, tab);
        } catch (const StorageFailure& e) {
            storageLost = true;
            RecordTabFailure(mapper, tab,
                             QStringLiteral("The %1 tab was not transferred; nothing of it was "
                                            "kept: %2")
                                 .arg(tab.Caption(), e.Description()));
            return;
        } catch (const std::exception& e) {
            RecordTabFailure(mapper, tab,
                             QStringLiteral("The %1 tab was not transferred; nothing of it was "
                                            "kept: %2")
                                 .arg(tab.Caption(), DescriptionOf(e)));
        }
        // Deletion needs both the tab's own flag and the user's option.
        if (deleteUnmapped && options.DeleteUnmapped)
            report.Deleted += DeleteUnmappedObjects(mapper, services, tab);
    };

    // The tabs run in a fixed order, and each has its own unit, so a failure in a later tab does
    // not undo an earlier one that was committed.
    if (options.TransferStreams)
        transfer(TabKind::Stream, kMapUoEquipmentTransfer, QStringLiteral("Stream"), true);
    if (options.TransferUnitOps)
        transfer(TabKind::Block, kMapUoEquipmentTransfer, QStringLiteral("Block"), true);
    // Unmapped process streams are never deleted.
    if (options.TransferPorts)
        transfer(TabKind::Port, kMapStreamPortTransfer, QStringLiteral("Stream"), false);

    mapper.MappingsModified = false;
    doc.Close();
    report.ErrorXml = doc.Text();
    report.ErrorCount = doc.ErrorCount();
    // A text of 50 characters or fewer is not shown, even with the option on; the caller still
    // gets the text and the count.
    report.ShowReport = report.ErrorXml.size() > 50 && options.ShowReport;
    doc.Reset();
    return report;
}
