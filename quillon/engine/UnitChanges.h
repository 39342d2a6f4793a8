#pragma once

#include "external/WorkspaceRecords.h"

#include <memory>

struct sqlite3;

namespace quillon {

class WorkspaceDatabase;

// Keeps account of every row a unit of work changes on one connection
// (SQLite's session extension), and tells the changes in the workspace's
// terms: objects created, values changing, case members leaving and joining.
// Only for previews: it costs a copy of every row the unit touches.
class UnitChanges {
public:
    // Raises Failure when the library cannot record changes.
    explicit UnitChanges(sqlite3* db);
    ~UnitChanges();
    UnitChanges(const UnitChanges&) = delete;
    UnitChanges& operator=(const UnitChanges&) = delete;

    // The net changes so far; names and units are read inside the unit.
    WorkspaceChanges Collect(WorkspaceDatabase& db);

private:
    struct Session;
    std::unique_ptr<Session> m_Session;
};

}  // namespace quillon
