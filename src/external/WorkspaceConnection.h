#pragma once

#include "external/Failure.h"
#include "external/WorkspaceRecords.h"

#include <QString>

// The connection to one workspace of the engineering database. Which file
// it opens is chosen by SuiteServices (ChooseWorkspace or
// OpenWorkspaceFromCommandLine) before OpenWorkspace is called.
class WorkspaceConnection {
public:
    virtual ~WorkspaceConnection() = default;

    static constexpr int kStateOpen = 3;

    virtual void SetApplicationName(const QString& name) = 0;
    virtual void OpenWorkspace() = 0;
    virtual QString WorkspaceName() const = 0;
    virtual int ConnectionState() const = 0;
    virtual void CloseWorkspace() = 0;

    // A unit of work spanning many calls (an import, a transfer tab). Inside
    // it each call keeps its own all-or-nothing behaviour: a call that fails
    // is undone alone and raised as before, the others stay. Nothing is seen
    // by other connections until CommitBatch; RollbackBatch, closing the
    // workspace or a killed program undo the whole unit. A StorageFailure
    // inside it means the workspace can no longer be written: roll back and
    // stop. CommitBatch that fails has rolled the unit back. Outside a unit
    // every call commits on its own. A connection without units of work
    // raises Failure from BeginBatch.
    virtual void BeginBatch() {
        throw Failure(QStringLiteral("This workspace connection has no units of work"));
    }
    virtual void CommitBatch() {
        throw Failure(QStringLiteral("No unit of work is open on this workspace connection"));
    }
    virtual void RollbackBatch() {}
    virtual bool InBatch() const { return false; }
    // Right after BeginBatch: the unit keeps account of what it changes, so
    // BatchChanges can tell it before the unit commits or rolls back (a
    // preview). A connection that cannot raises Failure.
    virtual void RecordBatchChanges() {
        throw Failure(
            QStringLiteral("This workspace connection cannot list the changes of a "
                           "unit of work"));
    }
    virtual WorkspaceChanges BatchChanges() { return {}; }
};

// A unit of work held by a scope: rolled back when left without Commit
// (early return or exception).
class WorkspaceBatch {
public:
    explicit WorkspaceBatch(WorkspaceConnection& connection) : m_Connection(connection) {
        connection.BeginBatch();
        m_Open = true;
    }
    ~WorkspaceBatch() {
        if (!m_Open) return;
        try {
            m_Connection.RollbackBatch();
        } catch (...) {
            // The unit is undone by the workspace whatever this reports.
        }
    }
    WorkspaceBatch(const WorkspaceBatch&) = delete;
    WorkspaceBatch& operator=(const WorkspaceBatch&) = delete;

    void Commit() {
        m_Open = false;
        m_Connection.CommitBatch();
    }
    void Rollback() {
        m_Open = false;
        m_Connection.RollbackBatch();
    }

private:
    WorkspaceConnection& m_Connection;
    bool m_Open = false;
};
