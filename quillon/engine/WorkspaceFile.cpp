/*
 * Decides whether a path names a workspace this engine can open. CheckWorkspaceFile sends a server
 * workspace straight to one probe, and a file through cheap file system tests to another. Each
 * probe opens a short-lived Qt connection of its own and yields either the version number or a
 * sentence saying why there is none. CheckSchemaVersion turns that into the final answer, where
 * nullopt means usable.
 */
#include "quillon/engine/WorkspaceFile.h"

#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/SqlDialect.h"
#include "quillon/engine/SqliteDialect.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <variant>

namespace quillon {

namespace {
// The schema version of a server workspace, or why it has none.
std::variant<int, QString> ReadServerSchemaVersion(const QString& uri) {
    // Qt finds connections by name, so the atomic counter keeps two checks at once from sharing
    // one; relaxed order is enough because only uniqueness matters.
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("quillon-check-pg-%1").arg(counter.fetchAndAddRelaxed(1));
    std::variant<int, QString> answer = QString();
    {
        // Declared outside the try so that close() also runs after a Failure, when the statements
        // and the dialect made inside are already destroyed.
        QSqlDatabase db;
        try {
            std::unique_ptr<SqlDialect> dialect = DialectFor(uri);
            dialect->Open(db, name, true);
            std::vector<SqlRow> rows;
            StatementError error;
            // to_regclass gives NULL for an unknown table instead of an error, so a database
            // without the table is told apart from one that cannot be read.
            auto present = dialect->Prepare(
                db, QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL"));
            if (!present || !present->Query({}, &rows, &error))
                answer = QStringLiteral("The workspace %1 cannot be read: %2")
                             .arg(dialect->DisplayName(), error.Message);
            else if (rows.empty() || rows.front().front().toInt() != 1)
                answer = QStringLiteral("%1 is not a Quillon workspace (it has no schema version)")
                             .arg(dialect->DisplayName());
            else if (auto version =
                         dialect->Prepare(db, QStringLiteral("SELECT version FROM schema_version"));
                     !version->Query({}, &rows, &error) || rows.empty())
                answer = QStringLiteral("%1 is not a Quillon workspace (it has no schema version)")
                             .arg(dialect->DisplayName());
            else
                answer = rows.front().front().toInt();
        } catch (const Failure& failure) {
            answer = failure.Description();
        }
        db.close();
    }
    // This must follow the block above: Qt warns that a connection is still in use while a
    // QSqlDatabase or query on it lives.
    QSqlDatabase::removeDatabase(name);
    return answer;
}

// The schema version of the file, or an explanation of why it has none.
std::variant<int, QString> ReadSchemaVersion(const QString& path, bool frozen) {
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("quillon-check-%1").arg(counter.fetchAndAddRelaxed(1));
    std::variant<int, QString> answer = QString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite::DriverName(), name);
        db.setDatabaseName(sqlite::DatabaseName(path, frozen));
        db.setConnectOptions(sqlite::ConnectOptions(true, frozen));
        if (!db.open()) {
            answer = QStringLiteral("%1 cannot be opened: %2").arg(path, db.lastError().text());
        } else {
            QSqlQuery query(db);
            const bool ran = query.exec(QStringLiteral("SELECT version FROM schema_version"));
            const QString error = ran ? QString() : query.lastError().databaseText();
            // SQLite reports a missing table as a failed statement, so the message text decides:
            // "no such table" means a database of another kind, any other error a failed read. An
            // empty table is answered like a missing one.
            if (!ran && !error.contains(QLatin1String("no such table")))
                answer = QStringLiteral("The workspace %1 cannot be read: %2").arg(path, error);
            else if (!ran || !query.next())
                answer = QStringLiteral("%1 is not a Quillon workspace (it has no schema version)")
                             .arg(path);
            else
                answer = query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return answer;
}
}  // namespace

bool FolderIsReadOnly(const QString& path) {
    // A folder that does not exist counts as read-only too, since isWritable is false for it.
    return !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

bool ReadAsFrozen(const QString& path) {
    // A log beside the file may hold committed pages the main file lacks, so with one present the
    // file must not be read as unchanging.
    return FolderIsReadOnly(path) && !QFileInfo::exists(sqlite::WriteAheadLogPath(path));
}

std::optional<QString> CheckWorkspaceFile(const QString& path, WorkspaceAccess access) {
    if (IsServerWorkspace(path))
        return CheckSchemaVersion(ShownWorkspaceName(path), ReadServerSchemaVersion(path));
    const QFileInfo info(path);
    if (path.isEmpty()) return QStringLiteral("No workspace file was named");
    if (!info.exists()) return QStringLiteral("The workspace %1 does not exist").arg(path);
    if (!info.isFile()) return QStringLiteral("%1 is not a file").arg(path);
    if (!info.isReadable()) return QStringLiteral("The workspace %1 cannot be read").arg(path);
    if (!sqlite::LooksLikeDatabaseFile(path))
        return QStringLiteral("%1 is not a Quillon workspace (not a database file)").arg(path);
    const bool readOnlyFolder = FolderIsReadOnly(path);
    if (readOnlyFolder && access == WorkspaceAccess::ReadWrite)
        return QStringLiteral(
                   "The workspace %1 is in a folder that cannot be written (%2): a workspace "
                   "keeps its write-ahead log beside it, so it can be opened only for reading "
                   "there; copy it to a folder you can write to change it")
            .arg(path, QFileInfo(path).absolutePath());
    // Only ReadOnly access gets here with a read-only folder, so a frozen read never serves a
    // caller that wants to write.
    return CheckSchemaVersion(path, ReadSchemaVersion(path, readOnlyFolder && ReadAsFrozen(path)));
}

std::optional<QString> CheckSchemaVersion(const QString& path,
                                          const std::variant<int, QString>& version) {
    if (const QString* problem = std::get_if<QString>(&version)) return *problem;
    const int found = std::get<int>(version);
    // With kSchemaVersion at 2, a found 3 is refused as newer, 1 and 2 pass, and 0 is refused
    // below. Text that is no number also arrives as 0, through toInt.
    if (found > kSchemaVersion)
        return QStringLiteral(
                   "The workspace %1 has schema version %2, newer than this program's %3; "
                   "use a newer Quillon")
            .arg(path, QString::number(found), QString::number(kSchemaVersion));
    if (found < 1)
        return QStringLiteral("%1 is not a Quillon workspace (schema version %2)")
            .arg(path, QString::number(found));
    return std::nullopt;
}

}  // namespace quillon
