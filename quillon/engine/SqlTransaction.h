#pragma once

#include "quillon/engine/SqlDialect.h"

class QSqlDatabase;
class QString;

namespace quillon {

class WorkspaceDatabase;

// One write transaction: begun on construction, committed only by Commit,
// rolled back when it goes out of scope uncommitted (early return or
// exception). Raises Failure when the workspace cannot be locked.
class SqlTransaction {
public:
    // On a plain SQLite database.
    explicit SqlTransaction(QSqlDatabase& db);
    // Through the workspace's own cache of prepared statements: the calls
    // that write begin and commit once each.
    explicit SqlTransaction(WorkspaceDatabase& db);
    // Begun by the given statement instead (a new workspace's schema is
    // written before there is a table to lock).
    SqlTransaction(WorkspaceDatabase& db, const QString& begin);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;

    void Commit();
    bool IsOpen() const { return m_Open; }

private:
    void Begin(const QString& begin);
    bool Run(const QString& statement, SqlError* error);
    [[noreturn]] static void Raise(const QString& message, const SqlError& error);

    QSqlDatabase* m_Db = nullptr;
    WorkspaceDatabase* m_Workspace = nullptr;
    bool m_Open = false;
};

}  // namespace quillon
