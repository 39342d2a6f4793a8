#include "quillon/engine/SqlTransaction.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqliteDialect.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSqlDatabase>

namespace quillon {

SqlTransaction::SqlTransaction(QSqlDatabase& db) : m_Db(&db) {
    Begin(sqlite::BeginWriteStatement());
}

SqlTransaction::SqlTransaction(WorkspaceDatabase& db) : m_Db(&db.Handle()), m_Workspace(&db) {
    Begin(db.Dialect().BeginWriteStatement());
}

SqlTransaction::SqlTransaction(WorkspaceDatabase& db, const QString& begin)
    : m_Db(&db.Handle()), m_Workspace(&db) {
    Begin(begin);
}

bool SqlTransaction::Run(const QString& statement, SqlError* error) {
    if (m_Workspace) return m_Workspace->RunControl(statement, error);
    QString text;
    if (sqlite::RunPlain(*m_Db, statement, &text)) return true;
    if (error) *error = {text, false};
    return false;
}

void SqlTransaction::Begin(const QString& begin) {
    SqlError error;
    if (!Run(begin, &error)) {
        // A begin that failed half way (the lock not granted) leaves a
        // transaction to end.
        if (m_Workspace) Run(QStringLiteral("ROLLBACK"), nullptr);
        Raise(QStringLiteral("The workspace could not be locked for writing: %1"), error);
    }
    m_Open = true;
}

void SqlTransaction::Raise(const QString& message, const SqlError& error) {
    const QString description = KelvoError(message.arg(error.Text));
    if (error.Retryable) throw RetryableFailure(description);
    throw Failure(description);
}

SqlTransaction::~SqlTransaction() {
    if (m_Open) Run(QStringLiteral("ROLLBACK"), nullptr);
}

void SqlTransaction::Commit() {
    if (!m_Open) throw Failure(QStringLiteral("The transaction is no longer open"));
    SqlError error;
    if (!Run(QStringLiteral("COMMIT"), &error)) {
        if (m_Workspace) Run(QStringLiteral("ROLLBACK"), nullptr);
        m_Open = false;
        Raise(QStringLiteral("The workspace could not save the change: %1"), error);
    }
    m_Open = false;
}

}  // namespace quillon
