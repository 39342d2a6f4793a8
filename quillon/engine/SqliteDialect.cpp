/*
 * Runs workspaces that live in a SQLite file. FileDialect opens the connection through Qt's
 * driver; statements then go straight to the driver's sqlite3 handle through DirectStatement,
 * which DirectSqlStatement fits to the shared SqlStatement interface. Since the handle comes from
 * the driver's SQLite but the calls go to the linked one, Open checks that both are the same
 * library before it sets anything up. Each run of a statement resets, binds, steps to the end and
 * resets again. Failed runs return false and fill a StatementError, while failed opening or
 * preparing raises Failure.
 */
#include "quillon/engine/SqliteDialect.h"

#include "external/Failure.h"

#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/WorkspaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <mutex>
#include <optional>

namespace quillon::sqlite {

namespace {
// A statement that meets another connection's lock keeps trying for up to 20 seconds; after that
// it fails with SQLITE_BUSY, which the error paths below report as LockWait.
constexpr int kBusyTimeoutMs = 20000;

void Pragma(QSqlDatabase& db, const QString& text) {
    QSqlQuery query(db);
    if (!query.exec(text))
        throw Failure(QStringLiteral("Cannot configure the workspace %1: %2")
                          .arg(db.databaseName(), query.lastError().text()));
}
}  // namespace

QString DriverName() {
    // Every connection is added under this name, so here, before the first
    // opens the library: SQLite's allocation statistics take a global mutex
    // around each of its allocations, and nothing here reads them. Once the
    // library is running the call is refused and changes nothing.
    static std::once_flag once;
    // sqlite3_config is not thread-safe; call_once keeps two threads that open their first
    // connections from running it together.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return QStringLiteral("QSQLITE");
}

// Frozen implies read-only, whatever readOnly says. It also turns on URI names, because
// DatabaseName passes the immutable flag inside a file: URI. A frozen open gives
// QSQLITE_BUSY_TIMEOUT=20000;QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI.
QString ConnectOptions(bool readOnly, bool frozen) {
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (readOnly || frozen) options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    if (frozen) options += QStringLiteral(";QSQLITE_OPEN_URI");
    return options;
}

QString DatabaseName(const QString& path, bool frozen) {
    if (!frozen) return path;
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
           QStringLiteral("?immutable=1");
}

// SQLite appends to the whole file name, extension included: work.db has its log in work.db-wal.
QString WriteAheadLogPath(const QString& path) {
    return path + QStringLiteral("-wal");
}

void ConfigureConnection(QSqlDatabase& db, bool readOnly) {
    // SQLite keeps foreign_keys per connection, so both branches must set it on each open. The
    // journal mode is recorded in the file itself, so a read-only connection leaves it as it finds
    // it.
    if (readOnly) {
        Pragma(db, QStringLiteral("PRAGMA foreign_keys=ON"));
        return;
    }
    // WAL keeps readers and one writer apart; NORMAL synchronisation is
    // still atomic per transaction, a power cut may only lose the latest.
    Pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    Pragma(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Calls rewrite the same few pages; checkpointing less often copies
    // each of them back once instead of many times.
    Pragma(db, QStringLiteral("PRAGMA wal_autocheckpoint=8000"));
    Pragma(db, QStringLiteral("PRAGMA foreign_keys=ON"));
}

// Such a table is stored in its primary key's own tree, so finding a row by its composite key
// takes one search instead of an index search and then a rowid search.
QString CompositeKeyTableSuffix() {
    return QStringLiteral(" WITHOUT ROWID");
}

// A deferred transaction that has read first can be refused at its first write if another writer
// committed in between, and waiting would not help it. IMMEDIATE asks for the lock before anything
// is read, where the busy timeout applies.
QString BeginWriteStatement() {
    return QStringLiteral("BEGIN IMMEDIATE");
}

// DEFERRED takes no lock yet: the snapshot is fixed by the first read after it, not by BEGIN
// itself.
QString BeginReadStatement() {
    return QStringLiteral("BEGIN DEFERRED");
}

// The depth keeps nested savepoints apart, and the release and rollback statements must be given
// the same one: depth 2 is quillon_call_2 in all three.
QString SavepointStatement(int depth) {
    return QStringLiteral("SAVEPOINT quillon_call_%1").arg(depth);
}

QString ReleaseStatement(int depth) {
    return QStringLiteral("RELEASE SAVEPOINT quillon_call_%1").arg(depth);
}

// Undoes the work since the savepoint but leaves the savepoint itself in place; it still needs its
// release.
QString RollbackToStatement(int depth) {
    return QStringLiteral("ROLLBACK TO SAVEPOINT quillon_call_%1").arg(depth);
}

// An extended result code holds its primary code in the low byte, so the mask folds all variants
// together: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR. Failures that say
// nothing about the storage, such as a broken constraint or a lock, give nullopt.
std::optional<StorageFailure::Cause> StorageCauseOf(int code) {
    switch (code & 0xff) {
        case SQLITE_READONLY:
            return StorageFailure::Cause::ReadOnly;
        case SQLITE_FULL:
            return StorageFailure::Cause::Full;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StorageFailure::Cause::Damaged;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            return StorageFailure::Cause::InputOutput;
        default:
            return std::nullopt;
    }
}

// The driver hands over its native code as text; when that is no number, only the message is
// reported and no storage cause.
StatementError ErrorOf(const QSqlError& error) {
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number);
    return {error.text(), number ? StorageCauseOf(code) : std::nullopt};
}

// SQLite has no code of its own for a missing table, only the general SQLITE_ERROR, so the message
// has to tell it apart.
bool IsMissingTable(const QSqlError& error) {
    return error.databaseText().contains(QLatin1String("no such table"));
}

// The conflict target needs a unique key over exactly these four columns, or SQLite refuses the
// statement. On a conflict the row stays and only its value changes, whereas INSERT OR REPLACE
// would delete and insert it anew.
QString StoreResultStatement() {
    return QStringLiteral(
        "INSERT INTO results (oid, case_oid, attribute, component_index, value)"
        " VALUES (?, ?, ?, ?, ?) ON CONFLICT (oid, case_oid, attribute,"
        " component_index) DO UPDATE SET value = excluded.value");
}

QStringList IntegrityCheck(QSqlDatabase& db) {
    QSqlQuery query(db);
    // A check that cannot run answers with its error text, so the caller sees something other than
    // a lone "ok".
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
    // The length is given because the header's sixteenth byte is a zero, which a plain C string
    // would drop. A shorter file yields fewer bytes and compares unequal, so an empty file is not
    // recognised.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

namespace {
// The raw handle of an open SQLite connection, or nullptr when the driver is
// not SQLite's (the caller then keeps to QSqlQuery).
sqlite3* HandleOf(QSqlDatabase& db) {
    // The driver wraps its handle in a QVariant, and the type name is compared before the cast so
    // that another driver's handle is never read as a sqlite3*. The connection still owns the
    // handle: callers must not close it, nor keep it after the connection closes.
    QSqlDriver* driver = db.driver();
    if (!driver || !db.isOpen()) return nullptr;
    const QVariant value = driver->handle();
    if (!value.isValid() || qstrcmp(value.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(value.constData());
}

// SQLite's message belongs to the connection and later calls replace it; the copy must be taken
// before a reset or finalize.
QString ErrorText(sqlite3* db) {
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
}
}  // namespace

// Both the version and the source id must agree, since two builds can share a version number and
// still differ in source. Answers nullopt when they match, otherwise the text to report.
std::optional<QString> LibraryMismatch(const QString& driverVersion, const QString& driverSourceId,
                                       const QString& linkedVersion,
                                       const QString& linkedSourceId) {
    if (driverVersion == linkedVersion && driverSourceId == linkedSourceId) return std::nullopt;
    return QStringLiteral(
               "The Qt SQLite driver is built on SQLite %1 (%2), but the workspace engine is "
               "linked with SQLite %3 (%4); both must use the same SQLite library. Install the "
               "Qt SQLite driver of this system (libqt6sql6-sqlite) or rebuild the engine "
               "against the driver's SQLite.")
        .arg(driverVersion, driverSourceId, linkedVersion, linkedSourceId);
}

void RequireDriverLibrary(QSqlDatabase& db) {
    // Checked once per program: the driver plugin is loaded only once. A
    // check that could not run is tried again on the next open.
    static std::mutex guard;
    // The outer optional tells whether the check has run, the inner one holds its outcome: nullopt
    // for matching libraries, or the mismatch text. A mismatch is therefore remembered and raised
    // again on each later open.
    static std::optional<std::optional<QString>> verdict;
    const std::lock_guard<std::mutex> lock(guard);
    if (!verdict) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT sqlite_version(), sqlite_source_id()")) ||
            !query.next())
            throw Failure(KelvoError(QStringLiteral("Cannot ask the Qt SQLite driver for its "
                                                    "SQLite version: %1")
                                         .arg(query.lastError().text())));
        // The SQL functions were answered by the library inside the driver; the two C calls are
        // answered by the library this program is linked with.
        verdict = LibraryMismatch(query.value(0).toString(), query.value(1).toString(),
                                  QString::fromLatin1(sqlite3_libversion()),
                                  QString::fromLatin1(sqlite3_sourceid()));
    }
    if (*verdict) throw Failure(KelvoError(**verdict));
}

sqlite3* RawHandle(QSqlDatabase& db) {
    return HandleOf(db);
}

// Autocommit is off, 0, from BEGIN until COMMIT or ROLLBACK, and comes back on when SQLite rolls
// back by itself, as it may after a full disk. Without a handle the state cannot be asked, and the
// answer is true.
bool InTransaction(QSqlDatabase& db) {
    sqlite3* handle = HandleOf(db);
    return !handle || sqlite3_get_autocommit(handle) == 0;
}

bool RunPlain(QSqlDatabase& db, const QString& statement, StatementError* error) {
    if (sqlite3* handle = HandleOf(db)) {
        const QByteArray text = statement.toUtf8();
        if (sqlite3_exec(handle, text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        if (error) {
            // Read at once, before another call on the connection replaces it. The mask below also
            // catches the extended lock codes: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
            // SQLITE_BUSY.
            const int code = sqlite3_extended_errcode(handle);
            *error = {QString::fromUtf8(sqlite3_errmsg(handle)), StorageCauseOf(code)};
            error->LockWait = (code & 0xff) == SQLITE_BUSY;
        }
        return false;
    }
    QSqlQuery query(db);
    if (query.exec(statement)) return true;
    if (error) *error = ErrorOf(query.lastError());
    return false;
}

std::unique_ptr<DirectStatement> DirectStatement::Prepare(QSqlDatabase& db, const QString& sql) {
    sqlite3* handle = HandleOf(db);
    if (!handle) return nullptr;
    sqlite3_stmt* statement = nullptr;
    // The length counts bytes, not characters: a statement of 30 UTF-16 units passes 60.
    if (sqlite3_prepare16_v2(handle, sql.utf16(), static_cast<int>(sql.size() * 2), &statement,
                             nullptr) != SQLITE_OK) {
        // Copied before the finalize, which may touch the connection's error state. After a failed
        // prepare the statement is null, and finalizing null does nothing.
        const QString error = ErrorText(handle);
        sqlite3_finalize(statement);
        throw Failure(KelvoError(QStringLiteral("The workspace %1 cannot run a statement: %2")
                                     .arg(db.databaseName(), error)));
    }
    return std::unique_ptr<DirectStatement>(new DirectStatement(handle, statement));
}

// Must run while the connection is still open; m_Db is only borrowed and is not closed here.
DirectStatement::~DirectStatement() {
    sqlite3_finalize(m_Statement);
}

namespace {
// Copies the text's leading ASCII characters to out, eight or sixteen at a
// time where it can; answers how many it copied.
qsizetype CopyAsciiPrefix(const char16_t* units, qsizetype size, char* out) {
    // The output needs room for size bytes. On an early stop it holds only the ASCII beginning,
    // and the answer is smaller than size.
    qsizetype i = 0;
#ifdef __SSE2__
    // The mask keeps the bits an ASCII unit never has: "A" (0x0041) gives 0, "é" (0x00E9) gives
    // 0x0080.
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        // A bit set in either half survives the OR, so one comparison tests sixteen units. Each
        // lane that is zero becomes 0xFFFF, and the byte mask is 0xFFFF only if all eight lanes
        // are.
        const __m128i high = _mm_and_si128(_mm_or_si128(a, b), nonAscii);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF) break;
        // Narrows each unit to one byte; the saturation never acts, as all units are below 0x80
        // here.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    // Also runs after the loop above broke off. With 29 ASCII characters the first loop copies 16,
    // this one 8 and the last one 5; with a non-ASCII unit at index 10 they copy 0, 8 and 2, and
    // the answer is 10.
    for (; i + 8 <= size; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(a, nonAscii), zero)) != 0xFFFF) break;
        // Only the low eight bytes are stored, so nothing beyond out + i + 8 is written.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, a));
    }
#endif
    for (; i < size && units[i] < 0x80; ++i) out[i] = static_cast<char>(units[i]);
    return i;
}
}  // namespace

int DirectStatement::BindText(int at, const QString& text, char*& next,
                              std::vector<QByteArray>& others) {
    const qsizetype size = text.size();
    char* start = next;
    // next moves on only when the whole text was ASCII; otherwise the part already copied is
    // overwritten by the next text. SQLITE_STATIC makes SQLite keep the pointer instead of
    // copying, so these bytes must stay put until the step is done.
    if (CopyAsciiPrefix(reinterpret_cast<const char16_t*>(text.constData()), size, start) == size) {
        next += size;
        return sqlite3_bind_text(m_Statement, at, start, static_cast<int>(size), SQLITE_STATIC);
    }
    // Growing the vector moves the QByteArray objects but not the bytes they point to, so pointers
    // bound earlier stay valid.
    others.push_back(text.toUtf8());
    const QByteArray& kept = others.back();
    return sqlite3_bind_text(m_Statement, at, kept.constData(), static_cast<int>(kept.size()),
                             SQLITE_STATIC);
}

int DirectStatement::Bind(const std::vector<QVariant>& values, std::vector<QByteArray>& others) {
    // SQLite refuses to bind to a statement in the middle of a run. The reset leaves old bindings
    // in place, and they may point into buffers that are gone, so every parameter has to be bound
    // afresh.
    sqlite3_reset(m_Statement);
    const int count = static_cast<int>(values.size());
    // SQLITE_RANGE doubles as the sign of a wrong count; the callers compare the counts again to
    // tell it from a bind's own SQLITE_RANGE.
    if (sqlite3_bind_parameter_count(m_Statement) != count) return SQLITE_RANGE;
    // Text goes in as UTF-8, the file's own encoding, so SQLite need not
    // convert it again. Plain ASCII text (nearly all of it) is copied into
    // one buffer sized up front; other text gets its own UTF-8 copy. Both
    // live until the step is done. Types follow the Qt driver, so both paths
    // store the same thing.
    size_t ascii = 0;
    for (const QVariant& value : values)
        if (value.typeId() == QMetaType::QString)
            ascii += static_cast<size_t>(static_cast<const QString*>(value.constData())->size());
    // Sized once, before the first bind, because a later resize could move bytes SQLite already
    // points to. The size is an upper bound: "abc" and "né" reserve 5 bytes, of which only the 3
    // of "abc" stay in use.
    m_Buffer.resize(ascii);
    char* next = m_Buffer.data();
    int rc = SQLITE_OK;
    for (int i = 0; i < count && rc == SQLITE_OK; ++i) {
        const QVariant& value = values[static_cast<size_t>(i)];
        const int at = i + 1;
        // For the value types below isNull() is this flag; it is read
        // inline since this runs for every value of every write.
        const int type = value.typeId();
        // A QVariant made from a type alone, as Query makes for NULL, has this flag set and binds
        // as NULL again. One made from a null QString does not have it and goes on to the text
        // case.
        if (type == QMetaType::UnknownType || value.data_ptr().is_null) {
            rc = sqlite3_bind_null(m_Statement, at);
            continue;
        }
        switch (type) {
            case QMetaType::Int:
                rc = sqlite3_bind_int64(m_Statement, at,
                                        *static_cast<const int*>(value.constData()));
                break;
            // Booleans go in as 1 and 0, and an unsigned value above 2147483647 keeps its value
            // because the bind is 64 bits wide.
            case QMetaType::Bool:
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_Statement, at, value.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_Statement, at, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                // Bound in place, without a copy: the bytes belong to the caller's values, which
                // outlive the step.
                const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
                rc = sqlite3_bind_blob(m_Statement, at, bytes->constData(),
                                       static_cast<int>(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QString: {
                // A null text is stored empty: names and values are never NULL.
                rc = BindText(at, *static_cast<const QString*>(value.constData()), next, others);
                break;
            }
            // Any other type, a date for instance, is stored as the text QVariant::toString gives
            // for it.
            default: {
                if (value.isNull()) {
                    rc = sqlite3_bind_null(m_Statement, at);
                } else {
                    others.push_back(value.toString().toUtf8());
                    const QByteArray& kept = others.back();
                    rc = sqlite3_bind_text(m_Statement, at, kept.constData(),
                                           static_cast<int>(kept.size()), SQLITE_STATIC);
                }
            }
        }
    }
    return rc;
}

int DirectStatement::Bind(const SqlValues& values, std::vector<QByteArray>& others) {
    sqlite3_reset(m_Statement);
    const int count = static_cast<int>(values.size());
    if (sqlite3_bind_parameter_count(m_Statement) != count) return SQLITE_RANGE;
    // As above: ASCII texts share one buffer, every value binds as it stands.
    size_t ascii = 0;
    for (const SqlValue& value : values)
        if (value.Text) ascii += static_cast<size_t>(value.Text->size());
    m_Buffer.resize(ascii);
    char* next = m_Buffer.data();
    int rc = SQLITE_OK;
    for (int i = 0; i < count && rc == SQLITE_OK; ++i) {
        const SqlValue& value = values[static_cast<size_t>(i)];
        // A value from SqlValue::Null() carries Integer 0, so without the IsNull test it would be
        // stored as the number 0.
        if (value.Text)
            rc = BindText(i + 1, *value.Text, next, others);
        else if (value.IsNull)
            rc = sqlite3_bind_null(m_Statement, i + 1);
        else
            rc = sqlite3_bind_int64(m_Statement, i + 1, value.Integer);
    }
    return rc;
}

void DirectStatement::Fail(int code, StatementError* error) {
    // The step's own code names the cause; the connection's message says more.
    if (error) {
        *error = {ErrorText(m_Db), StorageCauseOf(code)};
        error->LockWait = (code & 0xff) == SQLITE_BUSY;
    }
    // Ends the failed run, so that the statement holds no lock and can be bound again; the message
    // has been copied by then.
    sqlite3_reset(m_Statement);
}

// Takes over the result of binding: a failed bind skips the step and is reported through Fail like
// a failed step. Rows the statement returns are stepped over, since it is finished only at
// SQLITE_DONE.
bool DirectStatement::Finish(int rc, int* changed, StatementError* error) {
    if (rc == SQLITE_OK) {
        do rc = sqlite3_step(m_Statement);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE) {
        Fail(rc, error);
        return false;
    }
    // Counts the rows of the connection's latest INSERT, UPDATE or DELETE, so it is read before
    // another statement can run. After any other kind of statement it still shows the earlier
    // count.
    if (changed) *changed = sqlite3_changes(m_Db);
    sqlite3_reset(m_Statement);
    return true;
}

template <typename Values>
bool DirectStatement::BindAndFinish(const Values& values, int* changed, StatementError* error) {
    // Held in this frame so that the UTF-8 copies outlive the stepping in Finish.
    std::vector<QByteArray> others;
    const int rc = Bind(values, others);
    // Returns before any step, with the statement already reset by Bind. SQLITE_RANGE with a
    // matching count goes on to Finish as an ordinary failure.
    if (rc == SQLITE_RANGE &&
        sqlite3_bind_parameter_count(m_Statement) != static_cast<int>(values.size())) {
        if (error) *error = {QStringLiteral("Parameter count mismatch"), std::nullopt};
        return false;
    }
    return Finish(rc, changed, error);
}

bool DirectStatement::Run(const std::vector<QVariant>& values, int* changed,
                          StatementError* error) {
    return BindAndFinish(values, changed, error);
}

bool DirectStatement::RunValues(const SqlValues& values, int* changed, StatementError* error) {
    return BindAndFinish(values, changed, error);
}

// Binds nothing, so the statement must have no parameters: any it had would keep what an earlier
// run bound. A NULL in the first column reads as 0, so SELECT max(x) on an empty table gives 0,
// and only a missing row gives nullopt.
bool DirectStatement::QueryInteger(std::optional<qint64>* result, StatementError* error) {
    sqlite3_reset(m_Statement);
    result->reset();
    int rc = sqlite3_step(m_Statement);
    if (rc == SQLITE_ROW) {
        *result = sqlite3_column_int64(m_Statement, 0);
        // The remaining rows are stepped through because a failure may still come after the first
        // one. In that case result is already set, so it counts only when the call returns true.
        do rc = sqlite3_step(m_Statement);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE) {
        Fail(rc, error);
        return false;
    }
    sqlite3_reset(m_Statement);
    return true;
}

bool DirectStatement::Query(const std::vector<QVariant>& values,
                            std::vector<std::vector<QVariant>>* rows, StatementError* error) {
    // Rows read before a failure stay in the vector; they are complete only when the call returns
    // true.
    rows->clear();
    std::vector<QByteArray> others;
    int rc = Bind(values, others);
    if (rc == SQLITE_RANGE &&
        sqlite3_bind_parameter_count(m_Statement) != static_cast<int>(values.size())) {
        if (error) *error = {QStringLiteral("Parameter count mismatch"), std::nullopt};
        return false;
    }
    // Values take the types the Qt driver gives them (whole numbers as
    // qint64, NULL as a null QString), so callers see the same either way.
    if (rc == SQLITE_OK) {
        const int columns = sqlite3_column_count(m_Statement);
        while ((rc = sqlite3_step(m_Statement)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // Asked for each value, not once per column: a SQLite column may hold a number in
                // one row and text in the next. It must come before the value is fetched, since
                // fetching it as text can convert it.
                switch (sqlite3_column_type(m_Statement, c)) {
                    case SQLITE_INTEGER:
                        row.emplace_back(static_cast<qint64>(sqlite3_column_int64(m_Statement, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.emplace_back(sqlite3_column_double(m_Statement, c));
                        break;
                    case SQLITE_BLOB: {
                        const char* blob =
                            static_cast<const char*>(sqlite3_column_blob(m_Statement, c));
                        // Copies the bytes, because SQLite's pointer holds only until the next
                        // step.
                        row.emplace_back(QByteArray(blob, sqlite3_column_bytes(m_Statement, c)));
                        break;
                    }
                    case SQLITE_NULL:
                        row.emplace_back(QMetaType::fromType<QString>());
                        break;
                    default: {
                        // The text is fetched before its length: this call converts it to UTF-16,
                        // and the byte count then fits that form. Six bytes make a QString of
                        // three characters.
                        const auto* text =
                            static_cast<const QChar*>(sqlite3_column_text16(m_Statement, c));
                        row.emplace_back(QString(text, sqlite3_column_bytes16(m_Statement, c) /
                                                           qsizetype(sizeof(QChar))));
                    }
                }
            }
            rows->push_back(std::move(row));
        }
    }
    // A failed bind arrives here too, with its own code, as the stepping was skipped.
    if (rc != SQLITE_DONE) {
        Fail(rc, error);
        return false;
    }
    sqlite3_reset(m_Statement);
    return true;
}

}  // namespace quillon::sqlite

namespace quillon::sqlite {

namespace {
// Owns the DirectStatement and passes the calls on. It also overrides QueryInteger and RunValues,
// whose inherited versions would build QVariants and rows for every call.
class DirectSqlStatement : public SqlStatement {
public:
    explicit DirectSqlStatement(std::unique_ptr<DirectStatement> statement)
        : m_Statement(std::move(statement)) {}
    bool Run(const SqlRow& values, int* changed, StatementError* error) override {
        return m_Statement->Run(values, changed, error);
    }
    bool Query(const SqlRow& values, std::vector<SqlRow>* rows, StatementError* error) override {
        return m_Statement->Query(values, rows, error);
    }
    bool QueryInteger(std::optional<qint64>* result, StatementError* error) override {
        return m_Statement->QueryInteger(result, error);
    }
    bool RunValues(const SqlValues& values, int* changed, StatementError* error) override {
        return m_Statement->RunValues(values, changed, error);
    }

private:
    std::unique_ptr<DirectStatement> m_Statement;
};

// Holds only the path; the connection comes in with each call. Methods that share a name with a
// function above call it with the sqlite:: prefix, since the bare name would find the method
// itself.
class FileDialect : public SqlDialect {
public:
    explicit FileDialect(QString path) : m_Path(std::move(path)) {}

    QString DisplayName() const override { return m_Path; }
    // Drops only what follows the last dot: /data/plan.v2.db shows as plan.v2.
    QString ShortName() const override { return QFileInfo(m_Path).completeBaseName(); }

    std::optional<QString> CheckCreatable() override {
        if (QFileInfo::exists(m_Path))
            return QStringLiteral("The workspace %1 already exists; it is not overwritten")
                .arg(m_Path);
        return std::nullopt;
    }

    void Open(QSqlDatabase& db, const QString& connectionName, bool readOnly) override {
        // Asked only for read-only opens: a writer needs the locks and the log that an immutable
        // open does without.
        const bool frozen = readOnly && ReadAsFrozen(m_Path);
        db = QSqlDatabase::addDatabase(DriverName(), connectionName);
        db.setDatabaseName(DatabaseName(m_Path, frozen));
        db.setConnectOptions(ConnectOptions(readOnly, frozen));
        if (!db.open())
            throw Failure(QStringLiteral("Cannot open the workspace %1: %2")
                              .arg(m_Path, db.lastError().text()));
        // Asks through QSqlQuery, so a mismatch is found before the linked library is used on the
        // driver's handle.
        RequireDriverLibrary(db);
        ConfigureConnection(db, readOnly);
    }

    void DiscardCreated() override {
        // The log and shared-memory files go too, or they would lie beside the next workspace
        // created under this name. Removing a file that does not exist only returns false.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_Path + suffix);
    }

    QString SchemaStatement(const QString& standard) const override { return standard; }
    QString CompositeKeyTableSuffix() const override { return sqlite::CompositeKeyTableSuffix(); }
    QString BeginWriteStatement() const override { return sqlite::BeginWriteStatement(); }
    QString BeginReadStatement() const override { return sqlite::BeginReadStatement(); }
    QString SavepointStatement(int depth) const override {
        return sqlite::SavepointStatement(depth);
    }
    QString ReleaseStatement(int depth) const override { return sqlite::ReleaseStatement(depth); }
    QString RollbackToStatement(int depth) const override {
        return sqlite::RollbackToStatement(depth);
    }
    bool InTransaction(QSqlDatabase& db) override { return sqlite::InTransaction(db); }
    QString StoreResultStatement() const override { return sqlite::StoreResultStatement(); }
    // SQLite counts parameters by the highest number, so a statement with ?1, ?2 and ?1 again
    // takes two values.
    QString NumberedMark(int number) const override {
        return QLatin1Char('?') + QString::number(number);
    }
    QStringList IntegrityCheck(QSqlDatabase& db) override { return sqlite::IntegrityCheck(db); }
    QStringList ForeignKeyCheck(QSqlDatabase& db) override { return sqlite::ForeignKeyCheck(db); }

    std::unique_ptr<SqlStatement> Prepare(QSqlDatabase& db, const QString& sql) override {
        auto direct = DirectStatement::Prepare(db, sql);
        // Means only that the handle is out of reach; a refused statement has already raised
        // Failure.
        if (!direct) return nullptr;
        return std::make_unique<DirectSqlStatement>(std::move(direct));
    }

    bool RunPlain(QSqlDatabase& db, const QString& statement, StatementError* error) override {
        return sqlite::RunPlain(db, statement, error);
    }

    // Each call inside a unit is a savepoint whose pages SQLite copies;
    // past 64 KiB it writes the copies to a temporary file, a write per
    // page and call (351,000 in an import of 10,000 streams). Held in
    // memory for the unit instead; a single call's small copies stay
    // cheaper with the default.
    bool KeepsTransactionAfterFailedStatement() const override { return true; }
    // Changing temp_store drops the connection's temporary tables, so none can be carried across
    // the start or end of a unit.
    void BeforeUnit(QSqlDatabase& db) override {
        sqlite::RunPlain(db, QStringLiteral("PRAGMA temp_store=MEMORY"), nullptr);
    }
    void AfterUnit(QSqlDatabase& db) override {
        sqlite::RunPlain(db, QStringLiteral("PRAGMA temp_store=DEFAULT"), nullptr);
    }
    // A changed page stays in the cache until the cache is full, and then
    // only one page is written out for each page read in: a unit that has
    // changed more pages than the cache holds leaves almost no room for
    // reading, so a call that looks rows up reads the same pages again for
    // each lookup. Written out together, the pages become room to read into.
    void WriteOutChangedPages(QSqlDatabase& db) override {
        // Writes the pages without committing them, so the transaction can still be rolled back.
        if (sqlite3* handle = RawHandle(db)) sqlite3_db_cacheflush(handle);
    }

private:
    QString m_Path;
};
}  // namespace

// Touches no file yet; that waits for CheckCreatable or Open.
std::unique_ptr<SqlDialect> MakeDialect(const QString& path) {
    return std::make_unique<FileDialect>(path);
}

}  // namespace quillon::sqlite
