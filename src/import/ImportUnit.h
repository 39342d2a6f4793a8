#pragma once

#include "external/WorkspaceRecords.h"

#include <optional>

class WorkspaceConnection;

// An import as one unit of work on the workspace: nothing it writes is seen
// by other programs until Finish commits it, and a kill, a crash or a
// failure before then leaves the workspace exactly as it was. A preview
// runs the same import and rolls it back, keeping the list of its changes.
class ImportUnit {
public:
    enum class Mode { Commit, Preview };

    // Begins the unit (and, for a preview, the account of its changes);
    // raises Failure, a StorageFailure when the workspace cannot be written.
    ImportUnit(WorkspaceConnection& connection, Mode mode);
    // An unfinished unit is rolled back.
    ~ImportUnit();
    ImportUnit(const ImportUnit&) = delete;
    ImportUnit& operator=(const ImportUnit&) = delete;

    Mode GetMode() const { return m_Mode; }
    bool IsPreview() const { return m_Mode == Mode::Preview; }

    // Commit: commits the unit. Preview: takes the changes, then rolls the
    // unit back. Raises when it fails; the unit is then rolled back.
    void Finish();
    // Rolls the unit back (nothing of it is kept); never raises.
    void Abandon() noexcept;

    // The changes a finished preview would have made.
    const std::optional<WorkspaceChanges>& Changes() const { return m_Changes; }

private:
    WorkspaceConnection& m_Connection;
    Mode m_Mode;
    bool m_Open = false;
    std::optional<WorkspaceChanges> m_Changes;
};
