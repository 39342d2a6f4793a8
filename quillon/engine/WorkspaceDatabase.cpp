#include "quillon/engine/WorkspaceDatabase.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/UtcTimestamp.h"
#include "quillon/engine/WorkspaceFile.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace quillon {

namespace {
QString UniqueConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quillon-%1-%2")
        .arg(reinterpret_cast<quintptr>(&counter))
        .arg(counter.fetchAndAddRelaxed(1));
}

// A null QString would bind as SQL NULL; names and values are never NULL.
QVariant Bindable(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}
}  // namespace

WorkspaceDatabase::WorkspaceDatabase(QString path, QString connectionName)
    : m_Path(std::move(path)), m_ConnectionName(std::move(connectionName)) {}

WorkspaceDatabase::~WorkspaceDatabase() {
    m_Direct.clear();
    m_Statements.clear();
    if (m_Db.isOpen()) m_Db.close();
    m_Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_ConnectionName);
}

std::unique_ptr<WorkspaceDatabase> WorkspaceDatabase::Open(const QString& path, bool create) {
    std::unique_ptr<SqlDialect> dialect;
    try {
        dialect = DialectFor(path);
    } catch (const Failure& failure) {
        throw Failure(KelvoError(failure.Description()));
    }
    if (create) {
        if (auto problem = dialect->CheckCreatable()) throw Failure(KelvoError(*problem));
    } else if (auto problem = CheckWorkspaceFile(path)) {
        throw Failure(KelvoError(*problem));
    }
    std::unique_ptr<WorkspaceDatabase> db(
        new WorkspaceDatabase(dialect->DisplayName(), UniqueConnectionName()));
    db->m_Dialect = std::move(dialect);
    try {
        db->m_Dialect->Open(db->m_Db, db->m_ConnectionName);
    } catch (const Failure& failure) {
        throw Failure(KelvoError(failure.Description()));
    }
    if (create) {
        SqlTransaction transaction(*db, QStringLiteral("BEGIN"));
        for (const QString& statement : SchemaStatements(*db->m_Dialect)) db->Execute(statement);
        db->Execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                    {kSchemaVersion});
        db->Execute(QStringLiteral("INSERT INTO oid_sequence (next_oid) VALUES (2)"));
        const auto addClass = [&](const char* name, const char* usage) {
            db->Execute(
                QStringLiteral("INSERT INTO classes (name, display_name, base_class, usage)"
                               " VALUES (?, ?, NULL, ?)"),
                {QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(usage)});
        };
        addClass(kRunDataClass, "RunData");
        addClass(kComponentClass, "Component");
        addClass(kGenericStreamClass, "Stream");
        addClass(kGenericBlockClass, "Block");
        db->Execute(QStringLiteral(
                        "INSERT INTO objects (oid, class_name, name, parent_oid, editable, usage,"
                        " application, application_class, ref_name, modified_at)"
                        " VALUES (?, ?, ?, NULL, 1, ?, ?, ?, ?, ?)"),
                    {kRunDataOid, QString::fromLatin1(kRunDataClass), QStringLiteral("Global"),
                     QStringLiteral("RunData"), QString(), QStringLiteral("Global"), QString(),
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        transaction.Commit();
    }
    return db;
}

QSqlQuery& WorkspaceDatabase::Prepared(const QString& sql, const SqlRow& values) {
    auto it = m_Statements.find(sql);
    if (it == m_Statements.end()) {
        auto query = std::make_shared<QSqlQuery>(m_Db);
        if (!query->prepare(sql))
            throw Failure(KelvoError(QStringLiteral("The workspace %1 cannot run a statement: %2")
                                         .arg(m_Path, query->lastError().text())));
        it = m_Statements.insert(sql, query);
    }
    QSqlQuery& query = **it;
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        query.bindValue(i, Bindable(values[static_cast<size_t>(i)]));
    if (!query.exec()) {
        const QString error = query.lastError().text();
        query.finish();
        throw Failure(KelvoError(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error)));
    }
    return query;
}

SqlStatement* WorkspaceDatabase::Direct(const QString& sql) {
    auto direct = m_Direct.find(sql);
    if (direct == m_Direct.end()) direct = m_Direct.insert(sql, m_Dialect->Prepare(m_Db, sql));
    return direct->get();
}

void WorkspaceDatabase::Raise(const SqlError& error) const {
    const QString description =
        KelvoError(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Text));
    if (error.Retryable) throw RetryableFailure(description);
    throw Failure(description);
}

bool WorkspaceDatabase::RunControl(const QString& sql, SqlError* error) {
    SqlStatement* direct = nullptr;
    try {
        direct = Direct(sql);
    } catch (const Failure& failure) {
        if (error) *error = {failure.Description(), false};
        return false;
    }
    if (!direct) return m_Dialect->RunPlain(m_Db, sql, error);
    int changed = 0;
    return direct->Run({}, &changed, error);
}

void WorkspaceDatabase::Execute(const QString& sql, const SqlRow& values) {
    if (SqlStatement* direct = Direct(sql)) {
        SqlError error;
        if (!direct->Run(values, &m_Changed, &error)) Raise(error);
        return;
    }
    QSqlQuery& query = Prepared(sql, values);
    m_Changed = query.numRowsAffected();
    query.finish();
}

std::vector<SqlRow> WorkspaceDatabase::Rows(const QString& sql, const SqlRow& values) {
    if (SqlStatement* direct = Direct(sql)) {
        std::vector<SqlRow> rows;
        SqlError error;
        if (!direct->Query(values, &rows, &error)) Raise(error);
        return rows;
    }
    QSqlQuery& query = Prepared(sql, values);
    std::vector<SqlRow> rows;
    const int columns = query.record().count();
    while (query.next()) {
        SqlRow row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row.push_back(query.value(c));
        rows.push_back(std::move(row));
    }
    query.finish();
    return rows;
}

std::optional<SqlRow> WorkspaceDatabase::Row(const QString& sql, const SqlRow& values) {
    auto rows = Rows(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

QVariant WorkspaceDatabase::Scalar(const QString& sql, const SqlRow& values) {
    auto row = Row(sql, values);
    if (!row || row->empty()) return {};
    return row->front();
}

qint32 WorkspaceDatabase::NextOid() {
    const QString sql = QStringLiteral("SELECT next_oid FROM oid_sequence");
    qint64 next = 0;
    if (SqlStatement* direct = Direct(sql)) {
        std::optional<qint64> value;
        SqlError error;
        if (!direct->QueryInteger(&value, &error)) Raise(error);
        next = value.value_or(0);
    } else {
        next = Scalar(sql).toLongLong();
    }
    if (next <= 1 || next >= std::numeric_limits<qint32>::max())
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 has no free object identifier").arg(m_Path)));
    Execute(QStringLiteral("UPDATE oid_sequence SET next_oid = ?"), {next + 1});
    return static_cast<qint32>(next);
}

void WorkspaceDatabase::Audit(const QString& application, const QString& call, qint32 oid,
                              int writeMode) {
    Execute(QStringLiteral("INSERT INTO audit_log (written_at, application, call_name, oid,"
                           " write_mode) VALUES (?, ?, ?, ?, ?)"),
            {NowIsoUtc(true), application, call, oid, writeMode});
}

bool WorkspaceDatabase::IsProcessCase(qint32 oid) {
    if (m_ProcessCases.contains(oid)) return true;
    if (!Scalar(QStringLiteral("SELECT oid FROM process_cases WHERE oid = ?"), {oid}).isValid())
        return false;
    m_ProcessCases.insert(oid);
    return true;
}

const ClassCatalog& WorkspaceDatabase::Catalog() {
    if (!m_Catalog) m_Catalog = ClassCatalog::Load(*this);
    return *m_Catalog;
}

}  // namespace quillon
