#pragma once

#include "quillon/engine/ObjectStore.h"

#include <vector>

namespace quillon {

// What the unit's last write of a new object stored: its row, each text
// one that reads back exactly as it was written, and every result it holds
// for the case, as written (a caller that takes one must check that it
// reads back exactly). A call right after it on the same object may take
// these instead of reading the rows; the database forgets them on any other
// write and on the rollback of any call or of the unit.
struct WrittenObjectMemo {
    StoredObject Object;
    qint32 CaseOid = 0;
    std::vector<NewResults::Entry> Results;  // in the key's order, none removed
};

// True when the text reads back from the workspace exactly as written
// (valid UTF-16 without NUL characters).
bool ReadsBackExactly(const QString& text);

}  // namespace quillon
