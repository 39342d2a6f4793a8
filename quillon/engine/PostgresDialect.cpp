/*
 * Runs the engine's SQL on a PostgreSQL server over the connection that Qt's QPSQL driver opens.
 * Open sets up the session; Prepare then takes the libpq handle out of the driver and makes either
 * a server-side prepared statement or, for transaction control, a plain one sent as it stands.
 * Values travel as text and come back as 64-bit integers, doubles or strings. Statements keep the
 * bare handle, so they are usable only while that connection stays open. The schema rewriting and
 * the transaction texts make the server sort, number rows and queue writers as SQLite does.
 */
#include "quillon/engine/PostgresDialect.h"

#include "external/Failure.h"
#include "quillon/engine/PostgresClient.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QAtomicInteger>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <cmath>

namespace quillon::postgres {

namespace {
// As long as the SQLite engine waits for a busy file.
constexpr const char* kLockTimeout = "20s";

// Type OIDs of PostgreSQL's built-in types (catalog/pg_type.h).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Owns one libpq result and clears it at the end of the scope. Copying is off because two owners
// would clear the same result twice. A null handle may be held too, as PQclear accepts it.
struct Result {
    explicit Result(PGresult* result) : Handle(result) {}
    ~Result() { Client().PQclear(Handle); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* Handle;
};

// A null result counts as failed, because PQresultStatus reports a fatal error for it; libpq gives
// null when it is out of memory or could not send the command.
bool Succeeded(PGresult* result) {
    const ExecStatusType status = Client().PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// Prefers the result's own message and falls back to the connection's when there is no result or
// its text is empty. It must run before the result is cleared.
StatementError ErrorOf(PGconn* conn, PGresult* result) {
    StatementError error;
    const char* message = result ? Client().PQresultErrorMessage(result) : nullptr;
    if (!message || !*message) message = Client().PQerrorMessage(conn);
    error.Message = QString::fromUtf8(message).trimmed();
    if (result) {
        // serialization_failure, deadlock_detected
        const char* state = Client().PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // Both states come from a clash with another transaction, so the same work may succeed
        // when run again from its start. A broken constraint such as 23505 sets neither this flag
        // nor the next.
        error.Retryable = state && (qstrcmp(state, "40001") == 0 || qstrcmp(state, "40P01") == 0);
        // lock_not_available: the lock timeout ran out
        error.LockWait = state && qstrcmp(state, "55P03") == 0;
    }
    return error;
}

// The text PostgreSQL reads for a value, as the SQLite engine would store
// it; nullopt for NULL.
std::optional<QByteArray> TextOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        // The engine never stores NULL for a text: a null QString is empty.
        if (value.typeId() == QMetaType::QString) return QByteArray("");
        // Execute turns this into a null pointer, which libpq sends as SQL NULL.
        return std::nullopt;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            // PostgreSQL reads 1 and 0 for a boolean parameter as well as for an integer one; the
            // word true would be refused by an integer column.
            return QByteArray(value.toBool() ? "1" : "0");
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QByteArray::number(value.toLongLong());
        // Kept apart from the signed types: a value above 9223372036854775807 would turn negative
        // in toLongLong.
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return QByteArray::number(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            const double number = value.toDouble();
            if (std::isnan(number)) return QByteArray("NaN");
            if (std::isinf(number)) return QByteArray(number > 0 ? "Infinity" : "-Infinity");
            // The fewest digits that read back as the same double: 0.1 is sent as 0.1, not as
            // 0.10000000000000001.
            return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        }
        case QMetaType::QByteArray:
            return value.toByteArray();
        default:
            return value.toString().toUtf8();
    }
}

QVariant ValueOf(PGresult* result, int row, int column) {
    // NULL comes back as a null text whatever the column's type, so a reader gets an empty string
    // from toString and 0 from toInt.
    if (Client().PQgetisnull(result, row, column)) return QVariant(QMetaType::fromType<QString>());
    const char* text = Client().PQgetvalue(result, row, column);
    const int length = Client().PQgetlength(result, row, column);
    switch (Client().PQftype(result, column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            // fromRawData wraps libpq's buffer without copying it. That holds here because the
            // number is read before the result can be cleared.
            return QVariant(QByteArray::fromRawData(text, length).toLongLong());
        case kBool:
            // The text form of a boolean is t or f. It becomes the integer 1 or 0, which is what
            // CheckCreatable compares with.
            return QVariant(static_cast<qint64>(text[0] == 't' ? 1 : 0));
        case kFloat4:
        case kFloat8:
            return QVariant(QByteArray::fromRawData(text, length).toDouble());
        // A numeric stays an integer when its text is one: 42 comes back as the integer 42, while
        // 42.50 fails the integer parse and comes back as the double 42.5. A whole number too
        // large for 64 bits also becomes a double.
        case kNumeric: {
            const QByteArray number = QByteArray::fromRawData(text, length);
            bool whole = false;
            const qint64 integer = number.toLongLong(&whole);
            if (whole) return QVariant(integer);
            return QVariant(number.toDouble());
        }
        default:
            // fromUtf8 copies the text, so the row stays valid after the result is cleared.
            return QVariant(QString::fromUtf8(text, length));
    }
}

// Appends to rows without clearing them, which both Query methods do first. It has no failure of
// its own: the callers have checked the result's status by then.
bool CollectRows(PGresult* result, std::vector<SqlRow>* rows) {
    const int count = Client().PQntuples(result);
    const int columns = Client().PQnfields(result);
    rows->reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r) {
        SqlRow row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) row.push_back(ValueOf(result, r, c));
        rows->push_back(std::move(row));
    }
    return true;
}

int ChangedOf(PGresult* result) {
    const char* tuples = Client().PQcmdTuples(result);
    // libpq gives an empty text for commands that count no rows, such as BEGIN; that is reported
    // as 0.
    return tuples && *tuples ? QByteArray(tuples).toInt() : 0;
}

// The libpq connection inside Qt's driver, or null when the database is closed or its driver hands
// out some other type. Qt still owns the connection, so nothing here may finish it.
PGconn* HandleOf(QSqlDatabase& db) {
    QSqlDriver* driver = db.driver();
    if (!driver || !db.isOpen()) return nullptr;
    const QVariant value = driver->handle();
    // The driver hands out the struct behind libpq's PGconn typedef.
    if (!value.isValid() ||
        (qstrcmp(value.typeName(), "pg_conn*") != 0 && qstrcmp(value.typeName(), "PGconn*") != 0))
        return nullptr;
    // constData points at the place in the variant where the pointer is kept, hence the extra
    // dereference. The type name checked above is what makes this cast valid.
    return *static_cast<PGconn* const*>(value.constData());
}

// A statement with bound values, prepared once on the server.
class PreparedStatement : public SqlStatement {
public:
    // The name must already be prepared on this same connection, since prepared statements belong
    // to one server session. The parameter count is the one Execute holds each set of values
    // against.
    PreparedStatement(PGconn* conn, QByteArray name, int parameters)
        : m_Conn(conn), m_Name(std::move(name)), m_Parameters(parameters) {}

    bool Run(const SqlRow& values, int* changed, StatementError* error) override {
        PGresult* result = Execute(values, error);
        if (!result) return false;
        // From here the result is cleared on leaving the scope, after the changed rows have been
        // read from it.
        Result kept(result);
        if (changed) *changed = ChangedOf(result);
        return true;
    }

    bool Query(const SqlRow& values, std::vector<SqlRow>* rows, StatementError* error) override {
        rows->clear();
        PGresult* result = Execute(values, error);
        if (!result) return false;
        Result kept(result);
        return CollectRows(result, rows);
    }

private:
    // The result when the statement succeeded (the caller clears it).
    PGresult* Execute(const SqlRow& values, StatementError* error) {
        // Refused before anything is sent. An error from the server would put an open transaction
        // into its failed state, while this one leaves it usable.
        if (static_cast<int>(values.size()) != m_Parameters) {
            if (error) *error = {QStringLiteral("Parameter count mismatch"), std::nullopt, false};
            return nullptr;
        }
        // libpq's values end at a NUL and PostgreSQL's texts cannot hold
        // one: such a text is refused rather than cut short.
        for (const QVariant& value : values)
            if (value.typeId() == QMetaType::QString &&
                static_cast<const QString*>(value.constData())->contains(QChar(0))) {
                // The message shows each U+0000 as a visible \0 and keeps only the first 80
                // characters, so a long text does not flood it.
                if (error)
                    *error = {QStringLiteral("the text \"%1\" holds the character U+0000, which a "
                                             "PostgreSQL workspace cannot store")
                                  .arg(QString(*static_cast<const QString*>(value.constData()))
                                           .replace(QChar(0), QStringLiteral("\\0"))
                                           .left(80)),
                              std::nullopt, false};
                return nullptr;
            }
        // Holds the bytes that the pointers refer to, so it must live until PQexecPrepared has
        // returned. An empty text gives a pointer to an empty string and stays distinct from NULL,
        // which gives a null pointer.
        std::vector<std::optional<QByteArray>> texts;
        texts.reserve(values.size());
        std::vector<const char*> pointers;
        pointers.reserve(values.size());
        for (const QVariant& value : values) {
            texts.push_back(TextOf(value));
            pointers.push_back(texts.back() ? texts.back()->constData() : nullptr);
        }
        // The two null arrays, lengths and formats, mean that each value is text ending at a NUL.
        // The last 0 asks for the results as text too, which ValueOf relies on.
        PGresult* result = Client().PQexecPrepared(m_Conn, m_Name.constData(), m_Parameters,
                                                   pointers.data(), nullptr, nullptr, 0);
        if (!Succeeded(result)) {
            // The error is read first, because clearing the result frees its message and state.
            if (error) *error = ErrorOf(m_Conn, result);
            Client().PQclear(result);
            return nullptr;
        }
        return result;
    }

    PGconn* m_Conn;
    QByteArray m_Name;
    int m_Parameters;
};

// Transaction control and other statements without values, sent as they
// stand (one text may hold several statements).
class PlainStatement : public SqlStatement {
public:
    PlainStatement(PGconn* conn, QByteArray text) : m_Conn(conn), m_Text(std::move(text)) {}

    bool Run(const SqlRow& values, int* changed, StatementError* error) override {
        // PQexec has no place for bound values, so a call that brings some is refused rather than
        // having them dropped.
        if (!values.empty()) {
            if (error) *error = {QStringLiteral("Parameter count mismatch"), std::nullopt, false};
            return false;
        }
        // With several statements in the text, PQexec stops at the first failure and otherwise
        // returns the last one's result. The check below therefore covers them all, and the
        // changed count is that of the last.
        Result result(Client().PQexec(m_Conn, m_Text.constData()));
        if (!Succeeded(result.Handle)) {
            if (error) *error = ErrorOf(m_Conn, result.Handle);
            return false;
        }
        if (changed) *changed = ChangedOf(result.Handle);
        return true;
    }

    bool Query(const SqlRow& values, std::vector<SqlRow>* rows, StatementError* error) override {
        rows->clear();
        if (!values.empty()) {
            if (error) *error = {QStringLiteral("Parameter count mismatch"), std::nullopt, false};
            return false;
        }
        Result result(Client().PQexec(m_Conn, m_Text.constData()));
        if (!Succeeded(result.Handle)) {
            if (error) *error = ErrorOf(m_Conn, result.Handle);
            return false;
        }
        return CollectRows(result.Handle, rows);
    }

private:
    PGconn* m_Conn;
    QByteArray m_Text;
};

// Only the first word decides, so the two statements in BeginWriteStatement's text are recognised
// by their BEGIN. This matters because PQprepare accepts a single statement only. The word must
// end there: SET matches, SETTINGS does not.
bool IsControl(const QString& sql) {
    static const QRegularExpression control(
        QStringLiteral("^\\s*(BEGIN|COMMIT|ROLLBACK|SAVEPOINT|RELEASE|START|END|LOCK|SET)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return control.match(sql).hasMatch();
}

// Takes the highest number, not the number of marks, since one value may be used more than once: a
// text with $1, $2 and $1 again needs two values.
int CountPlaceholders(const QString& numbered) {
    static const QRegularExpression placeholder(QStringLiteral("\\$(\\d+)"));
    int highest = 0;
    for (auto it = placeholder.globalMatch(numbered); it.hasNext();)
        highest = std::max(highest, it.next().captured(1).toInt());
    return highest;
}

// Holds the address and a statement counter but no connection. Each call is handed its
// QSqlDatabase, so one object can serve the engine's connection as well as the short-lived ones it
// opens itself.
class PostgresDialect : public SqlDialect {
public:
    explicit PostgresDialect(ServerAddress address) : m_Address(std::move(address)) {}

    QString DisplayName() const override { return m_Address.Uri(); }
    QString ShortName() const override { return m_Address.Database; }

    // Answers nullopt when the database can be reached and holds no schema_version table,
    // otherwise the text of the problem. A Failure from Open or Prepare is turned into that text
    // and does not leave this method.
    std::optional<QString> CheckCreatable() override {
        // The database itself is made by whoever runs the server; creating
        // a workspace fills an empty one.
        static QAtomicInteger<quint64> counter;
        // Qt keeps connections by name and replaces one when its name is added again, so each
        // probe takes a number of its own.
        const QString name =
            QStringLiteral("quillon-pg-probe-%1").arg(counter.fetchAndAddRelaxed(1));
        std::optional<QString> problem;
        {
            // The handle lives in this inner block so that it is gone before removeDatabase, which
            // needs a connection that nobody uses any more.
            QSqlDatabase db;
            try {
                Open(db, name, false);
                std::vector<SqlRow> rows;
                StatementError error;
                // to_regclass answers NULL for an unknown table instead of failing, so an empty
                // database gives false here and not an error.
                auto statement =
                    Prepare(db, QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL"));
                if (!statement || !statement->Query({}, &rows, &error))
                    problem = QStringLiteral("Cannot read the workspace %1: %2")
                                  .arg(DisplayName(), error.Message);
                else if (!rows.empty() && rows.front().front().toInt() == 1)
                    problem =
                        QStringLiteral("The workspace %1 already exists; it is not overwritten")
                            .arg(DisplayName());
            } catch (const Failure& failure) {
                problem = failure.Description();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return problem;
    }

    // The connection is registered under its name before it is opened. After a Failure the caller
    // may therefore still have a connection to close and remove, as CheckCreatable and
    // DiscardCreated do.
    void Open(QSqlDatabase& db, const QString& connectionName, bool readOnly) override {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
            throw Failure(
                (QStringLiteral("The workspace %1 cannot be opened: Qt's PostgreSQL driver "
                                "(QPSQL, Debian package libqt6sql6-psql) is not installed")
                     .arg(DisplayName())));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        // An empty host or user and a port of 0 are left unset, so that libpq applies its own
        // defaults.
        if (!m_Address.Host.isEmpty()) db.setHostName(m_Address.Host);
        if (m_Address.Port > 0) db.setPort(m_Address.Port);
        db.setDatabaseName(m_Address.Database);
        if (!m_Address.User.isEmpty()) db.setUserName(m_Address.User);
        // No password is ever set: libpq takes it from its password file
        // or PGPASSWORD.
        QStringList options;
        bool timeout = false;
        // Each value is put in single quotes for libpq. Backslashes are doubled first; in the
        // other order, the backslash added before a quote would be doubled as well. The value o'k
        // becomes 'o\'k'.
        for (const auto& [name, value] : m_Address.Options) {
            timeout = timeout || name == QLatin1String("connect_timeout");
            QString quoted = value;
            quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
            options << QStringLiteral("%1='%2'").arg(name, quoted);
        }
        // Without a limit libpq can wait very long for a host that does not answer; a limit given
        // in the address takes precedence.
        if (!timeout) options << QStringLiteral("connect_timeout=10");
        db.setConnectOptions(options.join(QLatin1Char(';')));
        if (!db.open())
            throw Failure((QStringLiteral("Cannot open the workspace %1: %2")
                               .arg(DisplayName(), db.lastError().text())));
        PGconn* conn = HandleOf(db);
        if (!conn)
            throw Failure(
                (QStringLiteral("Cannot open the workspace %1: the driver gives no connection")
                     .arg(DisplayName())));
        // These settings last as long as the session. A lock wait that runs past the timeout fails
        // with the state that ErrorOf reports as LockWait, and with readOnly the server itself
        // refuses writes. The isolation level is only the default: the transactions begun by
        // BeginWriteStatement and BeginReadStatement name their own.
        const QByteArray setup =
            QByteArray("SET client_min_messages = warning; SET lock_timeout = '") + kLockTimeout +
            "'; SET default_transaction_isolation = 'read committed'" +
            (readOnly ? QByteArray("; SET default_transaction_read_only = on") : QByteArray());
        Result result(Client().PQexec(conn, setup.constData()));
        if (!Succeeded(result.Handle))
            throw Failure((QStringLiteral("Cannot configure the workspace %1: %2")
                               .arg(DisplayName(), ErrorOf(conn, result.Handle).Message)));
    }

    // Drops the tables that the workspace schema names and leaves other tables of the database in
    // place. It opens a connection of its own and does not report a failure.
    void DiscardCreated() override {
        // The schema is made in one transaction with nothing else, and the
        // seed in the next; what a failed seed leaves is the empty schema.
        static QAtomicInteger<quint64> counter;
        const QString name =
            QStringLiteral("quillon-pg-discard-%1").arg(counter.fetchAndAddRelaxed(1));
        {
            QSqlDatabase db;
            try {
                Open(db, name, false);
                if (PGconn* conn = HandleOf(db)) {
                    Result tables(
                        Client().PQexec(conn,
                                        "SELECT tablename FROM pg_tables WHERE schemaname ="
                                        " current_schema()"));
                    // Collects the names into one statement, such as DROP TABLE "objects",
                    // "results" CASCADE, so that the server drops all of them or none. It stays
                    // empty when the listing fails or nothing matches, and then nothing is sent.
                    QByteArray drop;
                    for (int r = 0;
                         Succeeded(tables.Handle) && r < Client().PQntuples(tables.Handle); ++r) {
                        const char* table = Client().PQgetvalue(tables.Handle, r, 0);
                        if (!SchemaTables().contains(QString::fromUtf8(table))) continue;
                        char* quoted = Client().PQescapeIdentifier(conn, table, strlen(table));
                        drop += QByteArray(drop.isEmpty() ? "DROP TABLE " : ", ") + quoted;
                        // The quoted name was allocated by libpq and must go back to it; drop
                        // already holds a copy.
                        Client().PQfreemem(quoted);
                    }
                    if (!drop.isEmpty())
                        Result dropped(Client().PQexec(conn, (drop + " CASCADE").constData()));
                }
            } catch (const Failure&) {
                // Nothing more can be done; the failure that led here is
                // the one reported.
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    QString SchemaStatement(const QString& standard) const override {
        QString statement = standard;
        // Texts sort and compare by their bytes, as in a SQLite file, so
        // every list comes in the same order from both engines.
        static const QRegularExpression text(QStringLiteral("\\bTEXT\\b"));
        // A column written as name TEXT NOT NULL becomes name TEXT COLLATE "C" NOT NULL. The match
        // is for the upper-case word alone, so a column called text is left as it is.
        statement.replace(text, QStringLiteral("TEXT COLLATE \"C\""));
        // SQLite numbers an INTEGER PRIMARY KEY itself when a row gives
        // none; here an identity column does.
        static const QRegularExpression entry(
            QStringLiteral("\\bentry INTEGER NOT NULL PRIMARY KEY\\b"));
        // BY DEFAULT lets a row bring its own number, as copied rows may. Such rows do not advance
        // the sequence behind the column, which is why AfterCopyStatements sets it.
        statement.replace(
            entry, QStringLiteral("entry BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
        return statement;
    }

    QString CompositeKeyTableSuffix() const override { return {}; }

    // The false makes setval's number the next one handed out: with a highest entry of 41 the next
    // row gets 42, and an empty table starts at 1. Without this, new rows could take numbers that
    // copied rows already have.
    QStringList AfterCopyStatements() const override {
        return {
            QStringLiteral("SELECT setval(pg_get_serial_sequence('audit_log', 'entry'),"
                           " COALESCE((SELECT MAX(entry) FROM audit_log), 0) + 1, false)")};
    }

    QString BeginWriteStatement() const override {
        // Writers queue on the lock as SQLite's BEGIN IMMEDIATE makes them
        // queue; the snapshot is taken after the lock, so each writer sees
        // everything the one before it committed.
        return QStringLiteral(
            "BEGIN ISOLATION LEVEL REPEATABLE READ; LOCK TABLE oid_sequence IN EXCLUSIVE MODE");
    }

    // All queries of the transaction see one snapshot, taken at the first of them. Plain reads do
    // not conflict with the writers' EXCLUSIVE lock, so a reader neither waits for a writer nor
    // holds one up.
    QString BeginReadStatement() const override {
        return QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    }

    // The name comes from the depth alone, so the release or rollback must be given the same depth
    // as its savepoint.
    QString SavepointStatement(int depth) const override {
        return QStringLiteral("SAVEPOINT call_%1").arg(depth);
    }
    QString ReleaseStatement(int depth) const override {
        return QStringLiteral("RELEASE SAVEPOINT call_%1").arg(depth);
    }
    // Undoes the work since the savepoint but keeps the savepoint itself, so the same depth can
    // still be released afterwards.
    QString RollbackToStatement(int depth) const override {
        return QStringLiteral("ROLLBACK TO SAVEPOINT call_%1").arg(depth);
    }

    // Anything but idle counts, including a transaction that has failed and waits for its
    // rollback. That is the state left when BEGIN succeeds and the lock after it times out.
    // Without a connection the answer is also true.
    bool InTransaction(QSqlDatabase& db) override {
        PGconn* conn = HandleOf(db);
        return !conn || Client().PQtransactionStatus(conn) != PQTRANS_IDLE;
    }

    // A second write for the same object, case, attribute and component replaces the value instead
    // of failing on the key. The question marks become $1 to $5 in Prepare.
    QString StoreResultStatement() const override {
        return QStringLiteral(
            "INSERT INTO results (oid, case_oid, attribute, component_index, value)"
            " VALUES (?, ?, ?, ?, ?) ON CONFLICT (oid, case_oid, attribute,"
            " component_index) DO UPDATE SET value = excluded.value");
    }

    // Left as it is by NumberedPlaceholders, which only numbers plain marks.
    QString NumberedMark(int number) const override {
        return QLatin1Char('$') + QString::number(number);
    }

    // Answers the single text ok when every table is present, as SQLite's integrity check does,
    // otherwise one message for each missing table. Tables outside the schema are ignored.
    QStringList IntegrityCheck(QSqlDatabase& db) override {
        // The server keeps its own files sound; what can be checked is that
        // every table of the schema is there.
        PGconn* conn = HandleOf(db);
        if (!conn) return {QStringLiteral("the workspace is not open")};
        Result result(Client().PQexec(
            conn, "SELECT tablename FROM pg_tables WHERE schemaname = current_schema()"));
        if (!Succeeded(result.Handle)) return {ErrorOf(conn, result.Handle).Message};
        QSet<QString> present;
        for (int r = 0; r < Client().PQntuples(result.Handle); ++r)
            present.insert(QString::fromUtf8(Client().PQgetvalue(result.Handle, r, 0)));
        QStringList messages;
        for (const QString& table : SchemaTables())
            if (!present.contains(table))
                messages << QStringLiteral("table %1 is missing").arg(table);
        if (messages.isEmpty()) messages << QStringLiteral("ok");
        return messages;
    }

    // An empty list means that no broken reference was found; unlike IntegrityCheck there is no ok
    // entry.
    QStringList ForeignKeyCheck(QSqlDatabase& db) override {
        // The server enforces references on every write, but one can be
        // switched off behind the engine's back; each is checked row by row
        // as SQLite's foreign_key_check does.
        PGconn* conn = HandleOf(db);
        if (!conn) return {QStringLiteral("the workspace is not open")};
        Result keys(Client().PQexec(
            conn,
            "SELECT c.conrelid::regclass::text, a.attname, c.confrelid::regclass::text,"
            " r.attname FROM pg_constraint c"
            " JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]"
            " JOIN pg_attribute r ON r.attrelid = c.confrelid AND r.attnum = c.confkey[1]"
            " WHERE c.contype = 'f' AND c.connamespace = current_schema()::regnamespace"
            " ORDER BY 1, 2"));
        if (!Succeeded(keys.Handle)) return {ErrorOf(conn, keys.Handle).Message};
        QStringList messages;
        // Copies the quoted name into a QByteArray and gives libpq's buffer back, so the pieces of
        // the query below have nothing to free.
        const auto quoted = [conn](const char* name) {
            char* text = Client().PQescapeIdentifier(conn, name, strlen(name));
            QByteArray identifier(text);
            Client().PQfreemem(text);
            return identifier;
        };
        for (int k = 0; k < Client().PQntuples(keys.Handle); ++k) {
            const char* table = Client().PQgetvalue(keys.Handle, k, 0);
            const char* column = Client().PQgetvalue(keys.Handle, k, 1);
            const char* parent = Client().PQgetvalue(keys.Handle, k, 2);
            // Names from the catalogue, quoted as identifiers.
            const QByteArray sql = "SELECT c." + quoted(column) + "::text FROM " + quoted(table) +
                                   " c WHERE c." + quoted(column) +
                                   " IS NOT NULL AND NOT EXISTS"
                                   " (SELECT 1 FROM " +
                                   quoted(parent) + " p WHERE p." +
                                   quoted(Client().PQgetvalue(keys.Handle, k, 3)) + " = c." +
                                   quoted(column) + ")";
            // Returns the non-null values that have no matching parent row. If two rows hold 7 and
            // the parent table has no 7, there are two messages, since repeated values are not
            // merged.
            Result missing(Client().PQexec(conn, sql.constData()));
            if (!Succeeded(missing.Handle)) {
                messages << ErrorOf(conn, missing.Handle).Message;
                // A query that fails leaves its message in the list, and the remaining references
                // are still checked.
                continue;
            }
            for (int r = 0; r < Client().PQntuples(missing.Handle); ++r)
                messages << QStringLiteral(
                                "a row of table %1 (%2 %3) refers to a missing row of table %4")
                                .arg(QString::fromUtf8(table), QString::fromUtf8(column),
                                     QString::fromUtf8(Client().PQgetvalue(missing.Handle, r, 0)),
                                     QString::fromUtf8(parent));
        }
        return messages;
    }

    std::unique_ptr<SqlStatement> Prepare(QSqlDatabase& db, const QString& sql) override {
        PGconn* conn = HandleOf(db);
        if (!conn)
            throw Failure(
                KelvoError(QStringLiteral("The workspace %1 is not connected").arg(DisplayName())));
        // Control texts are not sent until they are run, so an error in one shows only then. Other
        // texts are parsed by the server below, and a faulty one throws from here.
        if (IsControl(sql)) return std::make_unique<PlainStatement>(conn, sql.toUtf8());
        const QString numbered = NumberedPlaceholders(sql);
        // A session refuses to prepare a name it already has, so the counter moves on with each
        // attempt, even one that fails.
        const QByteArray name = "quillon_" + QByteArray::number(++m_Statements);
        // No parameter types are given, so the server infers each from its place in the statement
        // and reads the text sent for it as that type.
        Result result(
            Client().PQprepare(conn, name.constData(), numbered.toUtf8().constData(), 0, nullptr));
        if (!Succeeded(result.Handle))
            throw Failure(
                KelvoError(QStringLiteral("The workspace %1 cannot run a statement: %2")
                               .arg(DisplayName(), ErrorOf(conn, result.Handle).Message)));
        return std::make_unique<PreparedStatement>(conn, name, CountPlaceholders(numbered));
    }

    // Sends the text without preparing it, whatever its first word, and reports failures through
    // error where Prepare would throw.
    bool RunPlain(QSqlDatabase& db, const QString& statement, StatementError* error) override {
        PGconn* conn = HandleOf(db);
        if (!conn) {
            if (error)
                *error = {QStringLiteral("the workspace is not connected"), std::nullopt, false};
            return false;
        }
        return PlainStatement(conn, statement.toUtf8()).Run({}, nullptr, error);
    }

private:
    // The tables of the workspace schema.
    QSet<QString> SchemaTables() const {
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"));
        QSet<QString> names;
        for (const QString& statement : SchemaStatements(*this))
            if (auto match = table.match(statement); match.hasMatch())
                names.insert(match.captured(1));
        return names;
    }

    ServerAddress m_Address;
    quint64 m_Statements = 0;
};
}  // namespace

// Turns each ? outside quotes into $1, $2 and so on, in order: a = ? AND b = '?' AND c = ? becomes
// a = $1 AND b = '?' AND c = $2. A doubled quote inside a text closes it and opens it again at
// once, so 'it''s ?' also stays whole.
QString NumberedPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int number = 0;
    // The quote character that is open, or null outside quotes. Only the same character closes it,
    // so an apostrophe within a double-quoted name does not end the name.
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++number);
            continue;
        }
        out += c;
    }
    return out;
}

// Only parses and keeps the address; no connection is made until Open.
std::unique_ptr<SqlDialect> MakeDialect(const QString& uri) {
    return std::make_unique<PostgresDialect>(ParseServerAddress(uri));
}

}  // namespace quillon::postgres
