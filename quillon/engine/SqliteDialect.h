#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace quillon::sqlite {

// Every statement and option that only SQLite understands lives here, so a
// server engine replaces this one file.

// Qt SQL driver name and connect options (busy timeout in milliseconds).
QString DriverName();
QString ConnectOptions(bool readOnly);
// Pragmas run once per connection: WAL journal, synchronous level, keys.
void ConfigureConnection(QSqlDatabase& db);
// The ending of a CREATE TABLE whose rows are found by a composite primary
// key: SQLite then keeps one tree per table instead of a table and an index.
QString CompositeKeyTableSuffix();
// Starts a transaction that takes the write lock at once, so two writers
// queue on the busy timeout instead of failing on a lock upgrade.
QString BeginWriteStatement();
// The messages of the file's own integrity check ("ok" alone when sound).
QStringList IntegrityCheck(QSqlDatabase& db);
// One line per reference that points nowhere (empty when all hold).
QStringList ForeignKeyCheck(QSqlDatabase& db);
// True when the first bytes of a file are those of an SQLite database.
bool LooksLikeDatabaseFile(const QString& path);

}  // namespace quillon::sqlite
