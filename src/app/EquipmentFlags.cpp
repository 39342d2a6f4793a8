/*
 * Writes the transfer options as decimal text, with an empty set stored as 1: 0 gives "1", 6 gives
 * "6".
 */
#include "app/EquipmentFlags.h"

#include "external/SettingsKey.h"

int StoredEquipmentFlags(int flags) {
    return flags == 0 ? kNoTransferOptions : flags;
}

void StoreEquipmentFlags(SettingsKey& key, int flags) {
    key.SetValue(QStringLiteral("EquipmentFlags"), QString::number(StoredEquipmentFlags(flags)));
}
