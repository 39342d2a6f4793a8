#include "quillon/engine/SqlTransaction.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqliteDialect.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSqlDatabase>

namespace quillon {

SqlTransaction::SqlTransaction(QSqlDatabase& db) : m_Db(&db) {
    Begin();
}

SqlTransaction::SqlTransaction(WorkspaceDatabase& db) : m_Db(&db.Handle()), m_Workspace(&db) {
    Begin();
}

bool SqlTransaction::Run(const QString& statement, QString* error) {
    if (m_Workspace) return m_Workspace->RunControl(statement, error);
    return sqlite::RunPlain(*m_Db, statement, error);
}

void SqlTransaction::Begin() {
    QString error;
    if (!Run(sqlite::BeginWriteStatement(), &error))
        throw Failure(KelvoError(
            QStringLiteral("The workspace could not be locked for writing: %1").arg(error)));
    m_Open = true;
}

SqlTransaction::~SqlTransaction() {
    if (m_Open) Run(QStringLiteral("ROLLBACK"), nullptr);
}

void SqlTransaction::Commit() {
    if (!m_Open) throw Failure(QStringLiteral("The transaction is no longer open"));
    QString error;
    if (!Run(QStringLiteral("COMMIT"), &error))
        throw Failure(
            KelvoError(QStringLiteral("The workspace could not save the change: %1").arg(error)));
    m_Open = false;
}

}  // namespace quillon
