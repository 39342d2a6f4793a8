#pragma once

#include "external/Failure.h"
#include "quillon/engine/SqlDialect.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSqlDatabase;
class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

namespace quillon::sqlite {

// Every statement and option that only SQLite understands lives here, so a
// server engine replaces this one file.

using quillon::StatementError;
// The storage cause of an SQLite result code (read-only, full, damaged,
// I/O); nullopt for every other failure.
std::optional<StorageFailure::Cause> StorageCauseOf(int code);
// The same for a failure reported through Qt's driver.
StatementError ErrorOf(const QSqlError& error);
// True when the failure says the table does not exist.
bool IsMissingTable(const QSqlError& error);
// True while the connection is inside a transaction (the database may end
// one on its own after a disk failure).
bool InTransaction(QSqlDatabase& db);
// The open connection's own SQLite handle; nullptr when there is none.
sqlite3* RawHandle(QSqlDatabase& db);

// Qt SQL driver name and connect options (busy timeout in milliseconds).
QString DriverName();
QString ConnectOptions(bool readOnly, bool frozen = false);
// The name the driver opens. frozen: a file in a folder that cannot be
// written, with no write-ahead log beside it; SQLite cannot make the log's
// index there, so the file is read as one that does not change.
QString DatabaseName(const QString& path, bool frozen = false);
// The write-ahead log beside a workspace file.
QString WriteAheadLogPath(const QString& path);
// Pragmas run once per connection: WAL journal, synchronous level, keys
// (only the keys on a connection that only reads).
void ConfigureConnection(QSqlDatabase& db, bool readOnly = false);
// The ending of a CREATE TABLE whose rows are found by a composite primary
// key: SQLite then keeps one tree per table instead of a table and an index.
QString CompositeKeyTableSuffix();
// Starts a transaction that takes the write lock at once, so two writers
// queue on the busy timeout instead of failing on a lock upgrade.
QString BeginWriteStatement();
// Starts a transaction whose reads all see one snapshot of the database.
QString BeginReadStatement();
// Marks, releases and rolls back to a savepoint inside a transaction.
QString SavepointStatement(int depth);
QString ReleaseStatement(int depth);
QString RollbackToStatement(int depth);
// Stores one result, replacing the value already there: one statement
// instead of an UPDATE and, when nothing was there, an INSERT. Parameters:
// oid, case_oid, attribute, component_index, value.
QString StoreResultStatement();
// The messages of the file's own integrity check ("ok" alone when sound).
QStringList IntegrityCheck(QSqlDatabase& db);
// One line per reference that points nowhere (empty when all hold).
QStringList ForeignKeyCheck(QSqlDatabase& db);
// Runs a statement without parameters or result rows (BEGIN, COMMIT, ...);
// false with the driver's message in error when it fails.
bool RunPlain(QSqlDatabase& db, const QString& statement, StatementError* error);

// The direct path below calls the SQLite this engine is linked with on the
// handle the Qt driver opened, so both must be the same library. Raises a
// Failure naming both versions when the driver's SQLite is another one.
void RequireDriverLibrary(QSqlDatabase& db);
// The refusal when the driver's SQLite and the linked one differ in version
// or source id; nullopt when they are the same.
std::optional<QString> LibraryMismatch(const QString& driverVersion, const QString& driverSourceId,
                                       const QString& linkedVersion, const QString& linkedSourceId);

// A statement prepared once on the connection's own SQLite handle and run
// again and again, without Qt's per-value binding (which builds a
// placeholder name and a hash entry for every value). Values are bound as
// the Qt driver binds them, except that a null QString is stored as empty
// text (the engine never stores NULL for a text). Finalised before the connection closes.
class DirectStatement {
public:
    // Nullptr when the connection is not SQLite's (the caller then uses
    // QSqlQuery); raises Failure when SQLite refuses the statement.
    static std::unique_ptr<DirectStatement> Prepare(QSqlDatabase& db, const QString& sql);
    ~DirectStatement();
    DirectStatement(const DirectStatement&) = delete;
    DirectStatement& operator=(const DirectStatement&) = delete;

    // Binds, runs to completion and resets; false with SQLite's message
    // in error when it fails.
    bool Run(const std::vector<QVariant>& values, int* changed, StatementError* error);
    // The same with values bound as they stand, without QVariants.
    bool RunValues(const SqlValues& values, int* changed, StatementError* error);
    // Runs a query without parameters; the first column of its first row
    // as a whole number, nullopt when it has no row.
    bool QueryInteger(std::optional<qint64>* result, StatementError* error);
    // Binds and runs a query, collecting every row; false with SQLite's
    // message in error when it fails.
    bool Query(const std::vector<QVariant>& values, std::vector<std::vector<QVariant>>* rows,
               StatementError* error);

private:
    // Resets and binds; SQLite's result code.
    int Bind(const std::vector<QVariant>& values, std::vector<QByteArray>& others);
    int Bind(const SqlValues& values, std::vector<QByteArray>& others);
    // Binds a text: plain ASCII is copied to next in the buffer, other text
    // gets its own UTF-8 copy in others.
    int BindText(int at, const QString& text, char*& next, std::vector<QByteArray>& others);
    // Steps a bound statement to its end and resets it.
    bool Finish(int rc, int* changed, StatementError* error);
    // Bind, with a count mismatch named as such, then Finish.
    template <typename Values>
    bool BindAndFinish(const Values& values, int* changed, StatementError* error);
    // Fills error from the connection's last failure and resets.
    void Fail(int code, StatementError* error);
    DirectStatement(sqlite3* db, sqlite3_stmt* statement) : m_Db(db), m_Statement(statement) {}
    sqlite3* m_Db;
    sqlite3_stmt* m_Statement;
    std::string m_Buffer;  // the ASCII texts of the current run
};

// True when the first bytes of a file are those of an SQLite database.
bool LooksLikeDatabaseFile(const QString& path);

// The dialect of a workspace file.
std::unique_ptr<SqlDialect> MakeDialect(const QString& path);

}  // namespace quillon::sqlite
