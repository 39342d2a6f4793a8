#pragma once

#include "quillon/engine/ObjectStore.h"

#include <vector>

namespace quillon {

// What the unit's last write of a new object stored: its row and every
// result it holds for the case, each text one that reads back exactly as it
// was written. A call right after it on the same object may take these
// instead of reading the rows; the database forgets them on any other write
// and on the rollback of any call or of the unit.
struct WrittenObjectMemo {
    StoredObject Object;
    qint32 CaseOid = 0;
    std::vector<StoredResult> Results;  // in no particular order
};

// True when the text reads back from the workspace exactly as written
// (valid UTF-16 without NUL characters).
bool ReadsBackExactly(const QString& text);

}  // namespace quillon
