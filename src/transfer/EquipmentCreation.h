#pragma once

#include "model/CDbObject.h"
#include "model/KeyedCollection.h"
#include "transfer/ResultsTransfer.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class MapList;
class MapperModel;
class TabModel;
struct MapperLoadSource;

// Class display name -> class name, for every class the equipment dialog
// offers; the first entry of a display name wins.
using ClassLookupTable = KeyedCollection<QString>;

// One row of the equipment dialog: an unmapped source of the Streams or
// Equipment tab with its proposed name and class.
struct EquipmentItem {
    QString Key;    // source OID, "!", source display name
    QString Text;   // display name, " <", class name, ">"
    QString Usage;  // "Block" or "Stream"
    QString TargetName;
    QString EquipmentClass;      // the class's display name
    QStringList OfferedClasses;  // display names, in the offered order
    bool Ticked = true;
};

// The objects to create, in creation order, each found by its source's OID.
struct CreatedCollection {
    std::vector<DbObjectPtr> Items;
    CDbObject* FindBySource(qint32 nSourceOid) const;
    bool IsEmpty() const { return Items.empty(); }
};

struct CreatedCollections {
    CreatedCollection Streams, Blocks, Ports;
    // CreatedItems: the collection of a usage; nullptr for any other.
    const CreatedCollection* CreatedItems(const QString& strUsage) const;
};

// The dialog's rows for the two source lists, unit operations first; fills
// the class look-up.
std::vector<EquipmentItem> Populate(MapperModel& mapper, const MapList& lstStream,
                                    const MapList& lstBlock, ClassLookupTable& lookup);
// The rows of one list (AddListItems); keys already taken are passed over.
void AddListItems(MapperModel& mapper, const MapList& list, const QString& strUsage,
                  ClassLookupTable& lookup, std::vector<EquipmentItem>& items);
// Appends to the offered list, after the first mappable class, each mappable
// class's derived classes and the later mappable classes with theirs, and
// files their class names in the look-up.
void AddDerivedClassNames(const CQuillonClass& cls, QStringList& offered, ClassLookupTable& lookup);

// OK of the dialog: every ticked item is checked first, so a class that is
// not offered ("Failed to find suitable class for mapping ...") accepts
// nothing and the dialog stays open; otherwise the collections, unit
// operations ordered so that a parent comes before its sub-blocks.
struct AcceptResult {
    std::optional<CreatedCollections> Created;
    QString Failure;
};
AcceptResult AcceptItems(MapperModel& mapper, const std::vector<EquipmentItem>& items,
                         const ClassLookupTable& lookup);

// The new object's OID; 0 when nothing was created.
qint32 CreateDbObject(const TransferServices& services, const QString& strClass,
                      const QString& strName);

// Creates the collection's objects, maps each onto its source in the tab's
// table, adds them to the target set, then links created sub-blocks to
// their created parents with one XREFERENCE call per parent. A creation
// that fails is reported and leaves its source listed; a parent that was
// not created links nothing.
void AddCreatedObjects(MapperModel& mapper, const TransferServices& services,
                       const CreatedCollection& created, TabModel& tab, const QString& strUsage);

// Results > Create... after the dialog: created is nullptr when it was
// cancelled or closed (nothing happens). Otherwise the objects are created,
// the Material Ports tab is read and filled again (its mapping set dropped
// first), and the report comes back as a transfer's does.
TransferReport CreateEquipment(MapperModel& mapper, const TransferServices& services,
                               const CreatedCollections* created,
                               const MapperLoadSource& portSource);
