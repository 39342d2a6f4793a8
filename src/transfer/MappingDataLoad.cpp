/*
 * Reads the source and target objects of the three tabs and the class mappings from the workspace,
 * then turns them into the lists and rows the user sees. LoadDatabaseObjects resets the mapper,
 * runs each read as a separate step that may fail without stopping the others, and calls FillTabs
 * once at the end. FillTabs clears the old contents and lets FillTab work on each tab's two sets,
 * where a reference from a target to a source becomes a row. FillTab asks for no data itself, so
 * it can be run again whenever a tab's sets have been replaced and its rows cleared.
 */
#include "transfer/MappingDataLoad.h"

#include "app/ErrorDocument.h"
#include "app/Reporter.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "transfer/WorkspaceObjectSets.h"

#include <QHash>

#include <functional>

namespace {

const QString kLoadStatus = QStringLiteral("Retrieving database objects...Please wait");
const QString kNewLine = QStringLiteral("\r\n");

// The description stands inside a quoted attribute, so each character is escaped on its way in; a
// plain quote or ampersand would break the element.
QString KelvoError(const QString& desc) {
    QString escaped;
    for (QChar c : desc) escaped += EscapeXMLChar(c);
    return QStringLiteral("<KelvoError Desc=\"") + escaped + QStringLiteral("\"/>");
}

QString DescriptionOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->Description();
    return QString::fromUtf8(e.what());
}

}  // namespace

void ReadClassMappings(QuillonClassSet& classes, WorkspaceConnection& connection, DataService& data,
                       const QString& strAssociation, const QString& strKind) {
    // A failure of this call passes to the caller, where LoadDatabaseObjects records it. An empty
    // answer ends the work without the second call.
    const WorkspaceList<QString> names = data.GetMappedClassNames(
        connection, kMapObjectMappingView, strKind, QStringLiteral("R"), QString(), strAssociation);
    if (names.IsEmpty()) return;
    WorkspaceList<ClassMappingRecord> details;
    try {
        details = data.GetClassMappings(connection, kMapObjectMappingView, strKind, strAssociation,
                                        names);
    } catch (const std::exception&) {
        return;  // what follows the first call is tolerant
    }
    for (const ClassMappingRecord& row : details) {
        auto entry = std::make_shared<CQuillonClass>(row.Name, false, row.DisplayName);
        for (const MappableClassRecord& m : row.Mappable) {
            // One multi-mappable target class is enough to mark the whole source class; the flag
            // is not taken back by a later one that is not.
            if (m.IsMultiMappable) entry->setIsMultiMappable(true);
            CQuillonClass& mappable =
                entry->AddMappableClass(m.Name, m.IsMultiMappable, m.DisplayName);
            std::vector<DerivedClassEntry> derived;
            for (const DerivedClassRecord& d : m.DerivedClasses)
                derived.push_back({d.Name, d.DisplayName});
            mappable.AddDerivedClasses(std::move(derived));
        }
        classes.Add(entry, row.Name);  // a name already filed keeps its first class
    }
}

QString LoadDatabaseObjects(MapperModel& mapper, const MapperLoadSource& source) {
    Reporter& reporter = mapper.Report();
    mapper.ResetMapper();
    mapper.ResultsCommandsEnabled = false;
    // The step function below keeps a failure text that is already there, so a text from an
    // earlier load has to go first or it would hide the new one.
    for (int i = 0; i < 3; ++i) mapper.Tab(i).SetLoadFailure(QString());
    reporter.Status(kLoadStatus);
    QString collected;
    {
        // The inner block ends the busy state before the status is cleared and the collected
        // failures are shown.
        BusyScope busy(reporter);
        // Runs one read and turns an exception into text, so the next step still runs. The class
        // mapping steps pass no tab: their failure is collected but marks no tab as incomplete.
        auto step = [&](TabModel* tab, const QString& desc, const std::function<void()>& read) {
            try {
                read();
            } catch (const std::exception& e) {
                const QString description = DescriptionOf(e);
                collected += KelvoError(desc) + kNewLine + description + kNewLine;
                if (tab) {
                    // The first failure of a tab wins. If both the sources and the targets of a
                    // tab fail, the tab shows the source text, while the collected text holds
                    // both.
                    const QString already = tab->LoadFailure();
                    tab->SetLoadFailure(
                        already.isEmpty() ? desc + QStringLiteral(": ") + description : already);
                }
            }
        };
        // The two flags pick the object type and the side. Sources use the simulation case and "R"
        // with a case ID of -1; targets use the process case ID and "W" with no simulation case.
        // An exception here leaves the setter in the calling step unreached.
        auto read = [&](bool streams, bool sourceSide, const QString& association) {
            if (!source.IsWorkspaceOpen()) throw Failure(QStringLiteral("No workspace is open"));
            const CSimCase* simCase = sourceSide ? source.SimCase : nullptr;
            const qint32 caseId = sourceSide ? -1 : source.ProcessCaseID;
            const QString access = sourceSide ? QStringLiteral("R") : QStringLiteral("W");
            const QString simCaseName = sourceSide ? source.SimCaseName : QString();
            auto objects = std::make_unique<DbObjectSet>(
                streams ? GetStreams(*source.Connection, *source.Data, simCase, caseId,
                                     kMapObjectMappingView, access, association, simCaseName)
                        : GetBlocks(*source.Connection, *source.Data, simCase, caseId,
                                    kMapObjectMappingView, access, association, simCaseName));
            return objects;
        };
        TabModel& streams = mapper.Tab(TabKind::Stream);
        TabModel& blocks = mapper.Tab(TabKind::Block);
        TabModel& ports = mapper.Tab(TabKind::Port);
        auto classMappings = [&](const QString& association, const QString& kind) {
            if (!source.IsWorkspaceOpen()) throw Failure(QStringLiteral("No workspace is open"));
            ReadClassMappings(*mapper.QuillonClasses, *source.Connection, *source.Data, association,
                              kind);
        };
        if (source.IsWorkspaceOpen()) {
            step(&streams, QStringLiteral("Unable to retrieve UO Stream objects"),
                 [&] { streams.SetSources(read(true, true, kMapUoEquipmentTransfer)); });
            step(&blocks, QStringLiteral("Unable to retrieve Unit Operation objects"),
                 [&] { blocks.SetSources(read(false, true, kMapUoEquipmentTransfer)); });
            step(&streams, QStringLiteral("Unable to retrieve PFD Stream objects"),
                 [&] { streams.SetTargets(read(true, false, kMapUoEquipmentTransfer)); });
            step(&blocks, QStringLiteral("Unable to retrieve Equipment objects"),
                 [&] { blocks.SetTargets(read(false, false, kMapUoEquipmentTransfer)); });
            // Made once, ahead of the three class mapping steps, which dereference it and add to
            // the same table. A new table for each step would lose what the earlier ones had read.
            mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
            step(nullptr,
                 QStringLiteral("Unable to retrieve UO Stream to PFD Stream class mappings"),
                 [&] { classMappings(kMapUoEquipmentTransfer, QStringLiteral("Stream")); });
            step(nullptr, QStringLiteral("Unable to retrieve UO to Equipment class mappings"),
                 [&] { classMappings(kMapUoEquipmentTransfer, QStringLiteral("Block")); });
            // The port tab gets sets of its own, read under the port association, and does not
            // share those of the stream tab.
            step(&ports, QStringLiteral("Unable to retrieve UO Stream objects"),
                 [&] { ports.SetSources(read(true, true, kMapStreamPortTransfer)); });
            step(&ports, QStringLiteral("Unable to retrieve PFD Stream objects"),
                 [&] { ports.SetTargets(read(true, false, kMapStreamPortTransfer)); });
            step(nullptr,
                 QStringLiteral("Unable to retrieve PFD Stream to Material Port class mappings"),
                 [&] { classMappings(kMapStreamPortTransfer, QStringLiteral("Stream")); });
        }
        // Comes after the last read and runs even if some failed; FillTab takes an absent set as
        // one without objects.
        FillTabs(mapper, source.IsWorkspaceOpen());
    }
    reporter.Status(QString());
    if (!collected.isEmpty()) reporter.ShowFailure(collected);
    return collected;
}

void FillTabs(MapperModel& mapper, bool bWorkspaceOpen) {
    // Old rows and mapping sets go before FillTab adds the stored pairs, so that these are not
    // mixed with the pairs of an earlier load.
    mapper.ClearTabs(false);
    mapper.GridMappings.reset();
    if (bWorkspaceOpen) {
        for (int i = 0; i < 3; ++i) FillTab(mapper.Tab(i));
        mapper.ResultsCommandsEnabled = true;
    } else {
        mapper.ResultsCommandsEnabled = false;
    }
    for (int i = 0; i < 3; ++i) MappingActions::UpdateButtons(mapper.Tab(i));
}

void FillTab(TabModel& tab) {
    TabModel::Action action(tab);
    // The walk below adds the locked targets anew, so a second filling of the same tab must start
    // without the old ones.
    tab.ClearLockedTargets();
    std::vector<QString> sourceNames;
    if (DbObjectSet* sources = tab.Sources()) {
        sources->ForEach([&](const DbObjectPtr& object) {
            if (object && object->CanEdit()) sourceNames.push_back(object->DisplayName());
        });
    }
    // Sources that a stored mapping puts into a row leave the list once,
    // after the walk, so that each removal is no search of the list.
    QHash<QString, int> mappedSources;
    std::vector<QString> targetNames;
    if (DbObjectSet* targets = tab.Targets()) {
        const bool keyedByTarget = tab.Kind() == TabKind::Block;
        targets->ForEach([&](const DbObjectPtr& target) {
            if (!target) return;
            if (!target->CanEdit()) {
                // Shown nowhere; kept apart so that a transfer leaves its
                // stored mappings alone.
                tab.AddLockedTarget(target);
                return;
            }
            OidSet& references = target->References();
            // A target without references is free and goes straight to the list; the others are
            // sorted out reference by reference below.
            if (references.IsEmpty()) {
                targetNames.push_back(target->DisplayName());
                return;
            }
            // The last argument of AddPair is the key column. A block target with references to U1
            // and U2 is entered twice under its own name with key column 1, while a target with
            // one reference, or one on another tab, is entered under the source name with key
            // column 0.
            const bool severalSources = keyedByTarget && references.Count() > 1;
            bool offered = false;
            references.ForEach([&](qint32 oid) {
                const CDbObject* s = tab.FindSource(oid);
                if (s && s->CanEdit()) {
                    if (severalSources)
                        MappingActions::AddPair(tab, target->DisplayName(), s->DisplayName(), 1);
                    else
                        MappingActions::AddPair(tab, s->DisplayName(), target->DisplayName(), 0);
                    // Counts mappings by name instead of setting a flag, because each mapping
                    // takes one entry out of the source list.
                    ++mappedSources[s->DisplayName()];
                } else if (!offered) {
                    targetNames.push_back(target->DisplayName());
                    offered = true;
                }
            });
        });
    }
    // Takes out one entry per counted mapping, in list order. With S1 listed twice and mapped
    // once, the first S1 is dropped and lowers the count to 0, and the second is kept. A count
    // higher than the number of entries has no further effect.
    if (!mappedSources.isEmpty()) {
        std::vector<QString> kept;
        kept.reserve(sourceNames.size());
        for (QString& name : sourceNames) {
            auto it = mappedSources.find(name);
            if (it != mappedSources.end() && *it > 0) {
                --*it;
                continue;
            }
            kept.push_back(std::move(name));
        }
        sourceNames = std::move(kept);
    }
    tab.SourceList().SetEntries(sourceNames);
    tab.TargetList().SetEntries(targetNames);
}
