#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace quillon {

class WorkspaceDatabase;

// The OIDs among those asked for that name a row of one table keyed by
// `oid` (objects, diagrams). OIDs that lie close together, as an import
// hands them out, are asked for as one range of the key: a range whose every
// OID names a row is counted, not read; a range with gaps is asked for again
// in closer runs, and only a run with gaps has its OIDs read.
class ExistingOids {
public:
    // table is one of the engine's own table names, never outside input.
    ExistingOids(WorkspaceDatabase& db, const QString& table, std::vector<qint32> oids);
    bool Contains(qint32 oid) const;

private:
    std::vector<std::pair<qint32, qint32>> m_Ranges;  // first, last OID; apart
};

}  // namespace quillon
