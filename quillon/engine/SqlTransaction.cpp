#include "quillon/engine/SqlTransaction.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqliteDialect.h"

#include <QSqlDatabase>

namespace quillon {

namespace {
bool Run(QSqlDatabase& db, const QString& statement, QString* error) {
    return sqlite::RunPlain(db, statement, error);
}
}  // namespace

SqlTransaction::SqlTransaction(QSqlDatabase& db) : m_Db(db) {
    QString error;
    if (!Run(m_Db, sqlite::BeginWriteStatement(), &error))
        throw Failure(KelvoError(
            QStringLiteral("The workspace could not be locked for writing: %1").arg(error)));
    m_Open = true;
}

SqlTransaction::~SqlTransaction() {
    if (m_Open) Run(m_Db, QStringLiteral("ROLLBACK"), nullptr);
}

void SqlTransaction::Commit() {
    if (!m_Open) throw Failure(QStringLiteral("The transaction is no longer open"));
    QString error;
    if (!Run(m_Db, QStringLiteral("COMMIT"), &error))
        throw Failure(
            KelvoError(QStringLiteral("The workspace could not save the change: %1").arg(error)));
    m_Open = false;
}

}  // namespace quillon
