#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

#include "external/Failure.h"

class QSqlDatabase;

namespace quillon {

using SqlRow = std::vector<QVariant>;

// A value bound without a QVariant, for the statements that run for every
// row an import writes: a whole number, a text (a null text binds as empty
// text, as every text the engine writes) or NULL. A text is not copied: it
// must outlive the statement's run.
struct SqlValue {
    SqlValue(qint64 integer) : Integer(integer) {}
    SqlValue(qint32 integer) : Integer(integer) {}
    SqlValue(const QString& text) : Text(&text) {}
    static SqlValue Null() {
        SqlValue value(qint64(0));
        value.IsNull = true;
        return value;
    }
    QVariant ToVariant() const {
        if (IsNull) return {};
        if (Text) return Text->isNull() ? QVariant(QStringLiteral("")) : QVariant(*Text);
        return QVariant(Integer);
    }

    qint64 Integer = 0;
    const QString* Text = nullptr;  // nullptr: a whole number or NULL
    bool IsNull = false;
};
using SqlValues = std::vector<SqlValue>;

// What a failed statement reports: the engine's message; when the failure
// means the database can no longer be written, why; and whether the server
// gave up on the transaction only because of others (a serialization
// failure, a deadlock), so that running the whole call again may succeed.
struct StatementError {
    QString Message;
    std::optional<StorageFailure::Cause> Storage;
    bool Retryable = false;
    // Another writer held the workspace for longer than a statement waits.
    bool LockWait = false;
};

// A statement prepared once on the connection's own handle and run again and
// again with bound values. Values come back with the types the Qt SQLite
// driver gives them (whole numbers as qint64, NULL as a null QString).
class SqlStatement {
public:
    virtual ~SqlStatement() = default;
    virtual bool Run(const SqlRow& values, int* changed, StatementError* error) = 0;
    virtual bool Query(const SqlRow& values, std::vector<SqlRow>* rows, StatementError* error) = 0;
    // Run with values bound as they stand; an engine without a direct way
    // binds them as QVariants.
    virtual bool RunValues(const SqlValues& values, int* changed, StatementError* error) {
        SqlRow row;
        row.reserve(values.size());
        for (const SqlValue& value : values) row.push_back(value.ToVariant());
        return Run(row, changed, error);
    }
    // A query without values: the first column of its first row as a whole
    // number, nullopt when it has no row.
    virtual bool QueryInteger(std::optional<qint64>* result, StatementError* error) {
        std::vector<SqlRow> rows;
        if (!Query({}, &rows, error)) return false;
        result->reset();
        if (!rows.empty() && !rows.front().empty()) *result = rows.front().front().toLongLong();
        return true;
    }
};

// A call that failed only because of other writers (see StatementError); the
// services run such a call again a few times before they report it.
class RetryableFailure : public Failure {
public:
    using Failure::Failure;
};

// What one database engine does its own way. The engine's shared code holds
// one of these per connection and never names an engine itself.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The workspace as the program shows it: a file's path, a server
    // workspace's URI without anything secret.
    virtual QString DisplayName() const = 0;
    // The short name a window shows (a file's base name, a database's name).
    virtual QString ShortName() const = 0;

    // nullopt when the workspace can be created there; otherwise why not.
    virtual std::optional<QString> CheckCreatable() = 0;
    // Opens the connection and sets it up (readOnly: any write fails);
    // raises Failure with a plain message naming the workspace.
    virtual void Open(QSqlDatabase& db, const QString& connectionName, bool readOnly) = 0;
    // Removes what a failed creation left behind (the database is closed).
    virtual void DiscardCreated() = 0;

    // A table statement of the shared schema (standard SQL) as this engine
    // wants it.
    virtual QString SchemaStatement(const QString& standard) const = 0;
    // The ending of a CREATE TABLE whose rows are found by a composite key.
    virtual QString CompositeKeyTableSuffix() const = 0;
    // Starts a writing call's transaction, taking the workspace's write lock
    // at once so writers queue instead of failing later.
    virtual QString BeginWriteStatement() const = 0;
    // Starts a reading call's transaction: one snapshot for all its reads.
    virtual QString BeginReadStatement() const = 0;
    // Marks, releases and rolls back to a savepoint inside a transaction.
    virtual QString SavepointStatement(int depth) const = 0;
    virtual QString ReleaseStatement(int depth) const = 0;
    virtual QString RollbackToStatement(int depth) const = 0;
    // True while the connection is inside a transaction (the database may
    // end one on its own after a failure).
    virtual bool InTransaction(QSqlDatabase& db) = 0;
    // Stores one result, replacing the value already there. Parameters:
    // oid, case_oid, attribute, component_index, value.
    virtual QString StoreResultStatement() const = 0;
    // The mark of bound parameter `number` (from 1), for a statement that
    // uses one value in several places; such a statement numbers every mark.
    virtual QString NumberedMark(int number) const = 0;

    // Run after rows were copied in with their own keys (a server's key
    // counters then move past them).
    virtual QStringList AfterCopyStatements() const { return {}; }

    // The database's own integrity check ("ok" alone when sound).
    virtual QStringList IntegrityCheck(QSqlDatabase& db) = 0;
    // One line per reference that points nowhere (empty when all hold).
    virtual QStringList ForeignKeyCheck(QSqlDatabase& db) = 0;

    // A statement on the connection's own handle, or nullptr when the
    // handle is not reachable (the caller then uses QSqlQuery); raises
    // Failure when the engine refuses the statement.
    virtual std::unique_ptr<SqlStatement> Prepare(QSqlDatabase& db, const QString& sql) = 0;
    // Runs a statement without parameters or rows (BEGIN, COMMIT, ...).
    virtual bool RunPlain(QSqlDatabase& db, const QString& statement, StatementError* error) = 0;
    // Set up before a unit of work begins and put back after it ended
    // (outside any transaction); only for speed, so failures are ignored.
    virtual void BeforeUnit(QSqlDatabase&) {}
    virtual void AfterUnit(QSqlDatabase&) {}
    // Inside a unit of work: writes what the unit has changed so far out of
    // the connection's page cache into the open transaction, so that the
    // cache has room for what comes next; only for speed, so failures are
    // ignored (a write that fails fails again at the next write or commit).
    virtual void WriteOutChangedPages(QSqlDatabase&) {}
    // True when a failed statement inside a transaction is undone alone and
    // the transaction goes on (false: the failure ends the transaction, so
    // every write needs its savepoint).
    virtual bool KeepsTransactionAfterFailedStatement() const { return false; }
};

// The dialect of the workspace the name gives: a postgresql:// URI names a
// server workspace, anything else a file. Raises Failure (a plain message)
// when the name cannot name a workspace (a URI that is malformed or carries a password).
std::unique_ptr<SqlDialect> DialectFor(const QString& workspace);

}  // namespace quillon
