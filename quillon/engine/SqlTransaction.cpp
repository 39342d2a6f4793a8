/*
 * Ties transactions to C++ scopes: a constructor begins, and the destructor rolls back if m_Open
 * is still set. A write transaction works either on a bare SQLite connection, with its own BEGIN
 * and COMMIT, or through a WorkspaceDatabase, which runs begin, commit and rollback itself.
 * Changes are kept only if Commit is called.
 */
#include "quillon/engine/SqlTransaction.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqliteDialect.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSqlDatabase>

namespace quillon {

SqlTransaction::SqlTransaction(QSqlDatabase& db) : m_Db(&db) {
    sqlite::StatementError error;
    if (!sqlite::RunPlain(*m_Db, sqlite::BeginWriteStatement(), &error))
        throw Failure(KelvoError(QStringLiteral("The workspace could not be locked for writing: %1")
                                     .arg(error.Message)));
    m_Open = true;
}

SqlTransaction::SqlTransaction(WorkspaceDatabase& db) : m_Workspace(&db) {
    db.BeginCall();
    m_Open = true;
}

SqlTransaction::~SqlTransaction() {
    if (!m_Open) return;
    if (m_Workspace)
        m_Workspace->RollbackCall();
    else
        sqlite::RunPlain(*m_Db, QStringLiteral("ROLLBACK"), nullptr);
}

void SqlTransaction::Commit() {
    if (!m_Open) throw Failure(QStringLiteral("The transaction is no longer open"));
    if (m_Workspace) {
        // A failed commit has already been rolled back.
        m_Open = false;
        // May throw; with m_Open already cleared the destructor then does not roll back a second
        // time.
        m_Workspace->CommitCall();
        return;
    }
    sqlite::StatementError error;
    if (!sqlite::RunPlain(*m_Db, QStringLiteral("COMMIT"), &error))
        throw Failure(KelvoError(
            QStringLiteral("The workspace could not save the change: %1").arg(error.Message)));
    // Not reached when COMMIT fails: m_Open stays true and the destructor sends the ROLLBACK.
    m_Open = false;
}

ReadSnapshot::ReadSnapshot(WorkspaceDatabase& db) : m_Db(db) {
    // m_Open stays false here, so the destructor leaves the surrounding transaction running.
    if (db.InTransaction()) return;
    StatementError error;
    if (!db.RunControl(db.Dialect().BeginReadStatement(), &error))
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 cannot be read: %2").arg(db.Path(), error.Message)));
    m_Open = true;
}

ReadSnapshot::~ReadSnapshot() {
    // Nothing was written: ending the read transaction either way is the same.
    if (m_Open) m_Db.RunControl(QStringLiteral("ROLLBACK"), nullptr);
}

}  // namespace quillon
