#include "quillon/engine/WorkspaceFile.h"

#include "quillon/engine/SqliteDialect.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <variant>

namespace quillon {

namespace {
// The schema version of the file, or an explanation of why it has none.
std::variant<int, QString> ReadSchemaVersion(const QString& path) {
    static QAtomicInteger<quint64> counter;
    const QString name = QStringLiteral("quillon-check-%1").arg(counter.fetchAndAddRelaxed(1));
    std::variant<int, QString> answer = QString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite::DriverName(), name);
        db.setDatabaseName(path);
        db.setConnectOptions(sqlite::ConnectOptions(true));
        if (!db.open()) {
            answer = QStringLiteral("%1 cannot be opened: %2").arg(path, db.lastError().text());
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("SELECT version FROM schema_version")) || !query.next())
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

std::optional<QString> CheckWorkspaceFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty()) return QStringLiteral("No workspace file was named");
    if (!info.exists()) return QStringLiteral("The workspace %1 does not exist").arg(path);
    if (!info.isFile()) return QStringLiteral("%1 is not a file").arg(path);
    if (!info.isReadable()) return QStringLiteral("The workspace %1 cannot be read").arg(path);
    if (!sqlite::LooksLikeDatabaseFile(path))
        return QStringLiteral("%1 is not a Quillon workspace (not a database file)").arg(path);
    const auto version = ReadSchemaVersion(path);
    if (const QString* problem = std::get_if<QString>(&version)) return *problem;
    const int found = std::get<int>(version);
    if (found > kSchemaVersion)
        return QStringLiteral(
                   "The workspace %1 has schema version %2, newer than this program's %3; "
                   "use a newer Quillon")
            .arg(path)
            .arg(found)
            .arg(kSchemaVersion);
    if (found < 1)
        return QStringLiteral("%1 is not a Quillon workspace (schema version %2)")
            .arg(path)
            .arg(found);
    return std::nullopt;
}

}  // namespace quillon
