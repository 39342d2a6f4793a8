#pragma once

class QSqlDatabase;
class QString;

namespace quillon {

class WorkspaceDatabase;

// One write transaction: begun on construction, committed only by Commit,
// rolled back when it goes out of scope uncommitted (early return or
// exception). Raises Failure when the workspace cannot be locked.
class SqlTransaction {
public:
    explicit SqlTransaction(QSqlDatabase& db);
    // The transaction of one call on a workspace: its own write transaction
    // outside a unit of work, a savepoint inside one, so a failed call is
    // undone alone. Through the workspace's cache of prepared statements.
    explicit SqlTransaction(WorkspaceDatabase& db);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void Commit();
    bool IsOpen() const { return m_Open; }

private:
    QSqlDatabase* m_Db = nullptr;
    WorkspaceDatabase* m_Workspace = nullptr;
    bool m_Open = false;
};

// The reads of one call: outside any transaction they run in a read
// transaction, so every statement of the call sees the same snapshot; inside
// a unit of work or a call they already do.
class ReadSnapshot {
public:
    explicit ReadSnapshot(WorkspaceDatabase& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    WorkspaceDatabase& m_Db;
    bool m_Open = false;
};

}  // namespace quillon
