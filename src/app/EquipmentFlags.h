#pragma once

#include <QString>

class SettingsKey;

// The transfer options' bit values, as "EquipmentFlags" and the mapper's
// OptionFlags hold them.
enum TransferOptionBit : int {
    kTransferStreamsBit = 2,
    kTransferUnitOpsBit = 4,
    kTransferPortsBit = 8,
    kDeleteUnmappedBit = 16,
    kShowReportBit = 32,
};

// The options with every option off as stored: "0" and an absent value both
// read back as the default 30, so an empty set is kept as 1, a number that
// is not 0 and carries no option bit.
constexpr int kNoTransferOptions = 1;

// The number stored for a set of options.
int StoredEquipmentFlags(int flags);
// Writes "EquipmentFlags" (decimal text) into the key; failures reach the caller.
void StoreEquipmentFlags(SettingsKey& key, int flags);
