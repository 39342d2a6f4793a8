#include "quillon/engine/SqliteDialect.h"

#include "external/Failure.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quillon::sqlite {

namespace {
constexpr int kBusyTimeoutMs = 20000;

void Pragma(QSqlDatabase& db, const QString& text) {
    QSqlQuery query(db);
    if (!query.exec(text))
        throw Failure(QStringLiteral("Cannot configure the workspace %1: %2")
                          .arg(db.databaseName(), query.lastError().text()));
}
}  // namespace

QString DriverName() {
    return QStringLiteral("QSQLITE");
}

QString ConnectOptions(bool readOnly) {
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (readOnly) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    return options;
}

void ConfigureConnection(QSqlDatabase& db) {
    // WAL keeps readers and one writer apart; NORMAL synchronisation is
    // still atomic per transaction, a power cut may only lose the latest.
    Pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    Pragma(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Calls rewrite the same few pages; checkpointing less often copies
    // each of them back once instead of many times.
    Pragma(db, QStringLiteral("PRAGMA wal_autocheckpoint=8000"));
    Pragma(db, QStringLiteral("PRAGMA foreign_keys=ON"));
}

QString CompositeKeyTableSuffix() {
    return QStringLiteral(" WITHOUT ROWID");
}

QString BeginWriteStatement() {
    return QStringLiteral("BEGIN IMMEDIATE");
}

QStringList IntegrityCheck(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA integrity_check"))) return {query.lastError().text()};
    QStringList messages;
    while (query.next()) messages << query.value(0).toString();
    return messages;
}

QStringList ForeignKeyCheck(QSqlDatabase& db) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA foreign_key_check"))) return {query.lastError().text()};
    QStringList messages;
    while (query.next())
        messages << QStringLiteral("row %1 of table %2 refers to a missing row of table %3")
                        .arg(query.value(1).toString(), query.value(0).toString(),
                             query.value(2).toString());
    return messages;
}

bool LooksLikeDatabaseFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

}  // namespace quillon::sqlite
