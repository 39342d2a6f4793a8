/*
 * Turns source objects from the stream and block lists into new workspace objects mapped onto
 * their sources. Populate builds the rows and the class look-up together, AcceptItems turns the
 * ticked rows into objects held in memory, and CreateEquipment creates those in the workspace,
 * adds them to the tabs and reads the port tab again. The look-up must go from Populate to
 * AcceptItems, since a row holds a class display name and the look-up gives the class name.
 * Between the last two steps an object's database name carries its source's display name, and its
 * display name the wanted target name.
 */
#include "transfer/EquipmentCreation.h"

#include "app/ErrorDocument.h"
#include "app/Reporter.h"
#include "external/Failure.h"
#include "external/ObjectService.h"
#include "mapping/MapList.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/TabModel.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/WorkspaceObjectSets.h"

namespace {

const QString kPrimaryStream = QStringLiteral("Primary Stream");
const QString kWriteView = QStringLiteral("WriteView");

// A Failure carries its own description, which is preferred; for another exception the text of
// what() is read as UTF-8.
QString DescriptionOf(const std::exception& e) {
    if (const auto* failure = dynamic_cast<const Failure*>(&e)) return failure->Description();
    return QString::fromUtf8(e.what());
}

}  // namespace

// Matches on the source OID that AcceptItems put into the object's references. The first match
// wins, and nullptr means that this collection holds no object for that source, as when its row
// was not ticked.
CDbObject* CreatedCollection::FindBySource(qint32 nSourceOid) const {
    for (const DbObjectPtr& item : Items)
        if (item && item->References().Contains(OidKey(nSourceOid))) return item.get();
    return nullptr;
}

const CreatedCollection* CreatedCollections::CreatedItems(const QString& strUsage) const {
    if (strUsage == QLatin1String("Stream")) return &Streams;
    if (strUsage == QLatin1String("Block")) return &Blocks;
    if (strUsage == QLatin1String("Port")) return &Ports;
    return nullptr;
}

void AddDerivedClassNames(const CQuillonClass& cls, QStringList& offered,
                          ClassLookupTable& lookup) {
    // Mappable classes are counted from 1. The first one's display name is left to the caller,
    // which has already added it, so with classes A and B the offered list becomes A, A's derived
    // classes, B, B's derived classes. The mappable names are not filed in the look-up here;
    // AddListItems does that before the call.
    for (int v = 1; v <= cls.MappableClassesCount(); ++v) {
        const CQuillonClass* mappable = cls.MappableClass(v);
        if (!mappable) continue;
        if (v != 1) offered << mappable->DisplayName();
        for (const DerivedClassEntry& derived : mappable->DerivedClasses()) {
            offered << derived.DisplayName;
            lookup.Add(derived.Name, derived.DisplayName);
        }
    }
}

void AddListItems(MapperModel& mapper, const MapList& list, const QString& strUsage,
                  ClassLookupTable& lookup, std::vector<EquipmentItem>& items) {
    QSet<QString> keys;
    // Seeded with the rows already present, so a source taken by an earlier call is not offered
    // again by a later one.
    for (const EquipmentItem& item : items) keys.insert(item.Key);
    for (int row = 0; row < list.ListCount(); ++row) {
        const CDbObject* source = mapper.SourceObject(list.ListText(row), strUsage);
        if (!source) continue;
        EquipmentItem item;
        item.Key = QString::number(source->OID()) + QLatin1Char('!') + source->DisplayName();
        if (keys.contains(item.Key)) continue;
        keys.insert(item.Key);
        item.Text =
            source->DisplayName() + QStringLiteral(" <") + source->Class() + QLatin1Char('>');
        item.Usage = strUsage;
        item.TargetName = source->DatabaseName();
        const QuillonClassPtr* found =
            mapper.QuillonClasses ? mapper.QuillonClasses->Find(source->Class()) : nullptr;
        // A source whose class has no mappable class still gets a row, with no offered classes and
        // an empty equipment class.
        if (found && *found && (*found)->MappableClassesCount() >= 1) {
            const CQuillonClass& cls = **found;
            for (int v = 1; v <= cls.MappableClassesCount(); ++v)
                if (const CQuillonClass* m = cls.MappableClass(v))
                    lookup.Add(m->Name(), m->DisplayName());
            if (const CQuillonClass* first = cls.MappableClass(1))
                item.OfferedClasses << first->DisplayName();
            AddDerivedClassNames(cls, item.OfferedClasses, lookup);
            // The first offered class is the default; value(0) gives an empty string when nothing
            // was offered.
            item.EquipmentClass = item.OfferedClasses.value(0);
            // Whole elements: "Primary Streams" or a name holding a comma
            // is no "Primary Stream".
            if (strUsage == QLatin1String("Stream") && item.OfferedClasses.contains(kPrimaryStream))
                item.EquipmentClass = kPrimaryStream;
        }
        items.push_back(std::move(item));
    }
}

std::vector<EquipmentItem> Populate(MapperModel& mapper, const MapList& lstStream,
                                    const MapList& lstBlock, ClassLookupTable& lookup) {
    // Names left from an earlier filling would otherwise still be accepted by AcceptItems.
    lookup.Clear();
    std::vector<EquipmentItem> items;
    AddListItems(mapper, lstBlock, QStringLiteral("Block"), lookup, items);
    AddListItems(mapper, lstStream, QStringLiteral("Stream"), lookup, items);
    return items;
}

AcceptResult AcceptItems(MapperModel& mapper, const std::vector<EquipmentItem>& items,
                         const ClassLookupTable& lookup) {
    AcceptResult result;
    for (const EquipmentItem& item : items) {
        if (item.Ticked && !lookup.Contains(item.EquipmentClass)) {
            result.Failure =
                QStringLiteral("Failed to find suitable class for mapping ") + item.EquipmentClass;
            return result;
        }
    }
    CreatedCollections created;
    for (const EquipmentItem& item : items) {
        if (!item.Ticked) continue;
        // Splits the key at its first "!", so a name that holds one itself stays whole: "17!Mix!A"
        // gives bang 2, OID 17 and the name "Mix!A".
        const qsizetype bang = item.Key.indexOf(QLatin1Char('!'));
        const qint32 sourceOid = item.Key.left(bang).toInt();
        const QString sourceName = item.Key.mid(bang + 1);
        const CDbObject* source = mapper.SourceObject(sourceName, item.Usage);
        auto object = std::make_shared<CDbObject>();
        object->setDatabaseName(sourceName);
        object->setDisplayName(item.TargetName);
        // Find can be dereferenced because the loop above has returned already if a ticked item's
        // class was not in the look-up.
        object->setClass(*lookup.Find(item.EquipmentClass));
        // Marks the object as not yet created. AddCreatedObjects sets the real OID on success, and
        // later takes an OID of 0 or less as a failed creation.
        object->setOID(-1);
        // This reference is what FindBySource searches when a sub-block looks for its parent's new
        // object.
        object->AddReference(sourceOid);
        if (item.Usage == QLatin1String("Stream")) {
            created.Streams.Items.push_back(object);
        } else if (item.Usage == QLatin1String("Block")) {
            auto& blocks = created.Blocks.Items;
            if (blocks.empty())
                blocks.push_back(object);
            else if (!source || source->Parent() < 1)
                blocks.insert(blocks.begin(), object);  // top-level blocks first
            else
                blocks.insert(blocks.end() - 1, object);
        } else if (item.Usage == QLatin1String("Port")) {
            created.Ports.Items.push_back(object);
        }
    }
    result.Created = std::move(created);
    return result;
}

qint32 CreateDbObject(const TransferServices& services, const QString& strClass,
                      const QString& strName) {
    return services.Objects->CreateWorkspaceObject(*services.Connection, strClass, strName);
}

void AddCreatedObjects(MapperModel& mapper, const TransferServices& services,
                       const CreatedCollection& created, TabModel& tab, const QString& strUsage) {
    if (!tab.Targets()) tab.SetTargets(std::make_unique<DbObjectSet>());
    DbObjectSet& targets = *tab.Targets();
    for (const DbObjectPtr& o : created.Items) {
        // The database name still holds the source's display name here. It is overwritten with the
        // target name once the object exists, so the source must be looked up first.
        CDbObject* source = tab.SourceObject(o->DatabaseName());
        if (!source) continue;
        const QString targetName = o->DisplayName();
        // A parent OID of 0 or less means that there is no parent to look for. The source's parent
        // OID is translated into the parent's new object, not used as the new parent itself.
        CDbObject* parent = source->Parent() > 0 ? created.FindBySource(source->Parent()) : nullptr;
        qint32 newOid = 0;
        QString failure;
        try {
            newOid = CreateDbObject(services, o->Class(), targetName);
        } catch (const std::exception& e) {
            failure = DescriptionOf(e);
        }
        // Covers both ways of failing: an exception, which left newOid at 0 and filled the failure
        // text, and a call that came back without a usable OID, where the text stays empty. The
        // source keeps its place in the list, as its removal comes further down.
        if (newOid <= 0) {
            mapper.FormatXMLError(
                QString(), failure, kWriteView, QStringLiteral("-1"), targetName,
                QStringLiteral("Failed to create %1 of class %2").arg(targetName, o->Class()));
            continue;
        }
        source->AddReference(newOid);
        // The set is keyed by display name, so a name already taken gets the new OID added: a
        // second "P-1" created as 57 is shown as "P-1 <F-57>". The workspace object itself keeps
        // the plain name.
        const QString display =
            targets.Contains(targetName)
                ? targetName + QStringLiteral(" <F-") + QString::number(newOid) + QLatin1Char('>')
                : targetName;
        o->setOID(newOid);
        o->setDatabaseName(targetName);
        o->setDisplayName(display);
        if (parent) {
            o->setParent(parent->OID());
            // The child is noted on the parent even when the parent's creation failed, so that the
            // loop below can report the missing link.
            parent->AddChild(newOid);
        }
        MappingActions::AddPair(tab, source->DisplayName(), display, 0);
        tab.SourceList().RemoveText(source->DisplayName());
        targets.Add(o, display);
    }
    // A second pass, because a parent's list of children is complete only after the whole
    // collection has been gone through.
    for (const DbObjectPtr& o : created.Items) {
        if (o->Children().IsEmpty()) continue;
        if (o->OID() <= 0) {
            // Its creation failed: linking would make the workspace create it.
            mapper.FormatXMLError(
                QString(), QString(), kWriteView, QString::number(o->OID()), o->DisplayName(),
                QStringLiteral("Sub-blocks not linked: %1 was not created").arg(o->DisplayName()));
            continue;
        }
        try {
            WriteTransfer(mapper, services, kMapUoEquipmentTransfer, strUsage, -1, -1, {o->OID()},
                          o->Children().Items(), true);
        } catch (const std::exception&) {
            // Recorded by WriteTransfer.
        }
    }
}

TransferReport CreateEquipment(MapperModel& mapper, const TransferServices& services,
                               const CreatedCollections* created,
                               const MapperLoadSource& portSource) {
    ErrorDocument& doc = mapper.ErrorXML();
    doc.Start();
    // Without accepted objects or an open workspace the tabs are left alone, yet the document is
    // still closed and read below, so the caller gets a report either way.
    if (created && services.IsOpen()) {
        BusyScope busy(mapper.Report());
        AddCreatedObjects(mapper, services, created->Streams, mapper.Tab(TabKind::Stream),
                          QStringLiteral("Stream"));
        AddCreatedObjects(mapper, services, created->Blocks, mapper.Tab(TabKind::Block),
                          QStringLiteral("Block"));
        TabModel& ports = mapper.Tab(TabKind::Port);
        // Stale keys of the old port rows would mislead KeyColumn.
        if (mapper.GridMappings) mapper.GridMappings->Remove(ports.GridName());
        ports.SetLoadFailure(QString());
        // The source side is read by simulation case with access "R" and a case ID of -1, the
        // target side by process case ID with access "W" and no simulation case.
        auto read = [&](bool sourceSide) {
            return std::make_unique<DbObjectSet>(GetStreams(
                *services.Connection, *services.Data, sourceSide ? portSource.SimCase : nullptr,
                sourceSide ? -1 : portSource.ProcessCaseID, kMapObjectMappingView,
                sourceSide ? QStringLiteral("R") : QStringLiteral("W"), kMapStreamPortTransfer,
                sourceSide ? portSource.SimCaseName : QString()));
        };
        // Each side has its own try, so a failed read empties that side only and the other is
        // still filled. If both fail, the text of the target side is the one that stays on the
        // tab.
        for (const bool sourceSide : {true, false}) {
            try {
                if (sourceSide)
                    ports.SetSources(read(true));
                else
                    ports.SetTargets(read(false));
            } catch (const std::exception& e) {
                const QString text = (sourceSide ? QStringLiteral("Unable to retrieve UO Stream "
                                                                  "objects: ")
                                                 : QStringLiteral("Unable to retrieve PFD Stream "
                                                                  "objects: ")) +
                                     DescriptionOf(e);
                if (sourceSide)
                    ports.SetSources(nullptr);
                else
                    ports.SetTargets(nullptr);
                ports.SetLoadFailure(text);
                mapper.FormatXMLError(QString(), QString(), kWriteView, QStringLiteral("0"),
                                      ports.Caption(), text);
            }
        }
        mapper.ClearTabs(true);
        FillTab(ports);
        MappingActions::UpdateButtons(ports);
    }
    // The order matters: the text and the count are taken after Close and before Reset.
    doc.Close();
    TransferReport report;
    report.ErrorXml = doc.Text();
    report.ErrorCount = doc.ErrorCount();
    report.ShowReport = report.ErrorXml.size() > 50 && mapper.Options.ShowReport;
    doc.Reset();
    return report;
}
