#include "quillon/engine/SqliteDialect.h"

#include "external/Failure.h"

#include "quillon/engine/ReplyXml.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <optional>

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

QString StoreResultStatement() {
    return QStringLiteral(
        "INSERT INTO results (oid, case_oid, attribute, component_index, value)"
        " VALUES (?, ?, ?, ?, ?) ON CONFLICT (oid, case_oid, attribute,"
        " component_index) DO UPDATE SET value = excluded.value");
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

namespace {
// The SQLite functions of the library the Qt driver itself uses. They are
// looked up from the driver plugin, so the handle and the functions always
// belong to the same copy of SQLite (a driver with SQLite built in has its
// own); where they cannot be found the engine keeps to QSqlQuery.
struct Api {
    decltype(&sqlite3_prepare16_v2) Prepare = nullptr;
    decltype(&sqlite3_finalize) Finalize = nullptr;
    decltype(&sqlite3_reset) Reset = nullptr;
    decltype(&sqlite3_step) Step = nullptr;
    decltype(&sqlite3_changes) Changes = nullptr;
    decltype(&sqlite3_errmsg16) ErrorMessage = nullptr;
    decltype(&sqlite3_bind_parameter_count) ParameterCount = nullptr;
    decltype(&sqlite3_bind_null) BindNull = nullptr;
    decltype(&sqlite3_bind_int64) BindInt64 = nullptr;
    decltype(&sqlite3_bind_double) BindDouble = nullptr;
    decltype(&sqlite3_bind_text) BindText = nullptr;
    decltype(&sqlite3_bind_blob) BindBlob = nullptr;
    decltype(&sqlite3_exec) Exec = nullptr;
    decltype(&sqlite3_column_int64) ColumnInt64 = nullptr;
    decltype(&sqlite3_errmsg) ErrorMessage8 = nullptr;
    decltype(&sqlite3_column_count) ColumnCount = nullptr;
    decltype(&sqlite3_column_type) ColumnType = nullptr;
    decltype(&sqlite3_column_double) ColumnDouble = nullptr;
    decltype(&sqlite3_column_text16) ColumnText16 = nullptr;
    decltype(&sqlite3_column_bytes16) ColumnBytes16 = nullptr;
    decltype(&sqlite3_column_blob) ColumnBlob = nullptr;
    decltype(&sqlite3_column_bytes) ColumnBytes = nullptr;
};

#if defined(__linux__)
template <typename F>
bool Resolve(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

std::optional<Api> LoadApi(const QSqlDriver& driver) {
    // The driver object's first word points into its plugin's vtable.
    Dl_info info{};
    if (dladdr(*reinterpret_cast<void* const*>(&driver), &info) == 0 || !info.dli_fname)
        return std::nullopt;
    void* plugin = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!plugin) return std::nullopt;
    Api api;
    const bool found = Resolve(plugin, "sqlite3_prepare16_v2", api.Prepare) &&
                       Resolve(plugin, "sqlite3_finalize", api.Finalize) &&
                       Resolve(plugin, "sqlite3_reset", api.Reset) &&
                       Resolve(plugin, "sqlite3_step", api.Step) &&
                       Resolve(plugin, "sqlite3_changes", api.Changes) &&
                       Resolve(plugin, "sqlite3_errmsg16", api.ErrorMessage) &&
                       Resolve(plugin, "sqlite3_bind_parameter_count", api.ParameterCount) &&
                       Resolve(plugin, "sqlite3_bind_null", api.BindNull) &&
                       Resolve(plugin, "sqlite3_bind_int64", api.BindInt64) &&
                       Resolve(plugin, "sqlite3_bind_double", api.BindDouble) &&
                       Resolve(plugin, "sqlite3_bind_text", api.BindText) &&
                       Resolve(plugin, "sqlite3_bind_blob", api.BindBlob) &&
                       Resolve(plugin, "sqlite3_exec", api.Exec) &&
                       Resolve(plugin, "sqlite3_column_int64", api.ColumnInt64) &&
                       Resolve(plugin, "sqlite3_errmsg", api.ErrorMessage8) &&
                       Resolve(plugin, "sqlite3_column_count", api.ColumnCount) &&
                       Resolve(plugin, "sqlite3_column_type", api.ColumnType) &&
                       Resolve(plugin, "sqlite3_column_double", api.ColumnDouble) &&
                       Resolve(plugin, "sqlite3_column_text16", api.ColumnText16) &&
                       Resolve(plugin, "sqlite3_column_bytes16", api.ColumnBytes16) &&
                       Resolve(plugin, "sqlite3_column_blob", api.ColumnBlob) &&
                       Resolve(plugin, "sqlite3_column_bytes", api.ColumnBytes);
    // The plugin stays loaded for the life of the program; this reference
    // only balances the lookup.
    dlclose(plugin);
    if (!found) return std::nullopt;
    return api;
}
#else
std::optional<Api> LoadApi(const QSqlDriver&) {
    return std::nullopt;
}
#endif

// Looked up once, from the first open connection's driver; a statement
// exists only after that succeeded, so its calls pass no driver.
const std::optional<Api>& LoadedApi(const QSqlDriver* driver = nullptr) {
    static const std::optional<Api> api = driver ? LoadApi(*driver) : std::nullopt;
    return api;
}

// The API and the raw handle of an open connection, or nullptr.
const Api* ApiFor(QSqlDatabase& db, sqlite3** handle) {
    QSqlDriver* driver = db.driver();
    if (!driver || !db.isOpen()) return nullptr;
    const QVariant value = driver->handle();
    if (!value.isValid() || qstrcmp(value.typeName(), "sqlite3*") != 0) return nullptr;
    *handle = *static_cast<sqlite3* const*>(value.constData());
    if (!*handle) return nullptr;
    const auto& api = LoadedApi(driver);
    return api ? &*api : nullptr;
}

const Api& TheApi() {
    return *LoadedApi();
}

QString ErrorText(const Api& api, sqlite3* db) {
    return QString::fromUtf16(static_cast<const char16_t*>(api.ErrorMessage(db)));
}
}  // namespace

bool RunPlain(QSqlDatabase& db, const QString& statement, QString* error) {
    sqlite3* handle = nullptr;
    if (const Api* api = ApiFor(db, &handle)) {
        const QByteArray text = statement.toUtf8();
        if (api->Exec(handle, text.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        if (error) *error = QString::fromUtf8(api->ErrorMessage8(handle));
        return false;
    }
    QSqlQuery query(db);
    if (query.exec(statement)) return true;
    if (error) *error = query.lastError().text();
    return false;
}

std::unique_ptr<DirectStatement> DirectStatement::Prepare(QSqlDatabase& db, const QString& sql) {
    sqlite3* handle = nullptr;
    const Api* api = ApiFor(db, &handle);
    if (!api) return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (api->Prepare(handle, sql.utf16(), static_cast<int>(sql.size() * 2), &statement, nullptr) !=
        SQLITE_OK) {
        const QString error = ErrorText(*api, handle);
        api->Finalize(statement);
        throw Failure(KelvoError(QStringLiteral("The workspace %1 cannot run a statement: %2")
                                     .arg(db.databaseName(), error)));
    }
    return std::unique_ptr<DirectStatement>(new DirectStatement(handle, statement));
}

DirectStatement::~DirectStatement() {
    TheApi().Finalize(m_Statement);
}

int DirectStatement::Bind(const std::vector<QVariant>& values, std::vector<QByteArray>& others) {
    const Api& api = TheApi();
    api.Reset(m_Statement);
    const int count = static_cast<int>(values.size());
    if (api.ParameterCount(m_Statement) != count) return SQLITE_RANGE;
    // Text goes in as UTF-8, the file's own encoding, so SQLite need not
    // convert it again. Plain ASCII text (nearly all of it) is copied into
    // one buffer sized up front; other text gets its own UTF-8 copy. Both
    // live until the step is done. Types follow the Qt driver, so both paths
    // store the same thing.
    size_t ascii = 0;
    for (const QVariant& value : values)
        if (value.typeId() == QMetaType::QString)
            ascii += static_cast<size_t>(static_cast<const QString*>(value.constData())->size());
    m_Buffer.resize(ascii);
    char* next = m_Buffer.data();
    const auto bindUtf8 = [&](int at, QByteArray utf8) {
        others.push_back(std::move(utf8));
        const QByteArray& kept = others.back();
        return api.BindText(m_Statement, at, kept.constData(), static_cast<int>(kept.size()),
                            SQLITE_STATIC);
    };
    const auto bindText = [&](int at, const QString& text) {
        const qsizetype size = text.size();
        const ushort* units = text.utf16();
        char* start = next;
        qsizetype i = 0;
        for (; i < size && units[i] < 0x80; ++i) start[i] = static_cast<char>(units[i]);
        if (i == size) {
            next += size;
            return api.BindText(m_Statement, at, start, static_cast<int>(size), SQLITE_STATIC);
        }
        return bindUtf8(at, text.toUtf8());
    };
    int rc = SQLITE_OK;
    for (int i = 0; i < count && rc == SQLITE_OK; ++i) {
        const QVariant& value = values[static_cast<size_t>(i)];
        const int at = i + 1;
        if (!value.isValid() || value.isNull()) {
            rc = api.BindNull(m_Statement, at);
            continue;
        }
        switch (value.typeId()) {
            case QMetaType::Int:
                rc = api.BindInt64(m_Statement, at, *static_cast<const int*>(value.constData()));
                break;
            case QMetaType::Bool:
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = api.BindInt64(m_Statement, at, value.toLongLong());
                break;
            case QMetaType::Double:
                rc = api.BindDouble(m_Statement, at, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
                rc = api.BindBlob(m_Statement, at, bytes->constData(),
                                  static_cast<int>(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QString: {
                // A null text is stored empty: names and values are never NULL.
                rc = bindText(at, *static_cast<const QString*>(value.constData()));
                break;
            }
            default: {
                rc = bindUtf8(at, value.toString().toUtf8());
            }
        }
    }
    return rc;
}

bool DirectStatement::Run(const std::vector<QVariant>& values, int* changed, QString* error) {
    const Api& api = TheApi();
    std::vector<QByteArray> others;
    int rc = Bind(values, others);
    if (rc == SQLITE_RANGE && api.ParameterCount(m_Statement) != static_cast<int>(values.size())) {
        if (error) *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    if (rc == SQLITE_OK) {
        do rc = api.Step(m_Statement);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = ErrorText(api, m_Db);
        api.Reset(m_Statement);
        return false;
    }
    if (changed) *changed = api.Changes(m_Db);
    api.Reset(m_Statement);
    return true;
}

bool DirectStatement::QueryInteger(std::optional<qint64>* result, QString* error) {
    const Api& api = TheApi();
    api.Reset(m_Statement);
    result->reset();
    int rc = api.Step(m_Statement);
    if (rc == SQLITE_ROW) {
        *result = api.ColumnInt64(m_Statement, 0);
        do rc = api.Step(m_Statement);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = ErrorText(api, m_Db);
        api.Reset(m_Statement);
        return false;
    }
    api.Reset(m_Statement);
    return true;
}

bool DirectStatement::Query(const std::vector<QVariant>& values,
                            std::vector<std::vector<QVariant>>* rows, QString* error) {
    const Api& api = TheApi();
    rows->clear();
    std::vector<QByteArray> others;
    int rc = Bind(values, others);
    if (rc == SQLITE_RANGE && api.ParameterCount(m_Statement) != static_cast<int>(values.size())) {
        if (error) *error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    // Values take the types the Qt driver gives them (whole numbers as
    // qint64, NULL as a null QString), so callers see the same either way.
    if (rc == SQLITE_OK) {
        const int columns = api.ColumnCount(m_Statement);
        while ((rc = api.Step(m_Statement)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            row.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (api.ColumnType(m_Statement, c)) {
                    case SQLITE_INTEGER:
                        row.emplace_back(static_cast<qint64>(api.ColumnInt64(m_Statement, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.emplace_back(api.ColumnDouble(m_Statement, c));
                        break;
                    case SQLITE_BLOB: {
                        const char* blob = static_cast<const char*>(api.ColumnBlob(m_Statement, c));
                        row.emplace_back(QByteArray(blob, api.ColumnBytes(m_Statement, c)));
                        break;
                    }
                    case SQLITE_NULL:
                        row.emplace_back(QMetaType::fromType<QString>());
                        break;
                    default: {
                        const auto* text =
                            static_cast<const QChar*>(api.ColumnText16(m_Statement, c));
                        row.emplace_back(QString(
                            text, api.ColumnBytes16(m_Statement, c) / qsizetype(sizeof(QChar))));
                    }
                }
            }
            rows->push_back(std::move(row));
        }
    }
    if (rc != SQLITE_DONE) {
        if (error) *error = ErrorText(api, m_Db);
        api.Reset(m_Statement);
        return false;
    }
    api.Reset(m_Statement);
    return true;
}

}  // namespace quillon::sqlite

namespace quillon::sqlite {

namespace {
class DirectSqlStatement : public SqlStatement {
public:
    explicit DirectSqlStatement(std::unique_ptr<DirectStatement> statement)
        : m_Statement(std::move(statement)) {}
    bool Run(const SqlRow& values, int* changed, SqlError* error) override {
        QString text;
        if (m_Statement->Run(values, changed, &text)) return true;
        if (error) *error = {text, false};
        return false;
    }
    bool Query(const SqlRow& values, std::vector<SqlRow>* rows, SqlError* error) override {
        QString text;
        if (m_Statement->Query(values, rows, &text)) return true;
        if (error) *error = {text, false};
        return false;
    }
    bool QueryInteger(std::optional<qint64>* result, SqlError* error) override {
        QString text;
        if (m_Statement->QueryInteger(result, &text)) return true;
        if (error) *error = {text, false};
        return false;
    }

private:
    std::unique_ptr<DirectStatement> m_Statement;
};

class FileDialect : public SqlDialect {
public:
    explicit FileDialect(QString path) : m_Path(std::move(path)) {}

    QString DisplayName() const override { return m_Path; }
    QString ShortName() const override { return QFileInfo(m_Path).completeBaseName(); }

    std::optional<QString> CheckCreatable() override {
        if (QFileInfo::exists(m_Path))
            return QStringLiteral("The workspace %1 already exists; it is not overwritten")
                .arg(m_Path);
        return std::nullopt;
    }

    void Open(QSqlDatabase& db, const QString& connectionName) override {
        db = QSqlDatabase::addDatabase(DriverName(), connectionName);
        db.setDatabaseName(m_Path);
        db.setConnectOptions(ConnectOptions(false));
        if (!db.open())
            throw Failure(QStringLiteral("Cannot open the workspace %1: %2")
                              .arg(m_Path, db.lastError().text()));
        ConfigureConnection(db);
    }

    void DiscardCreated() override {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(m_Path + suffix);
    }

    QString SchemaStatement(const QString& standard) const override { return standard; }
    QString CompositeKeyTableSuffix() const override { return sqlite::CompositeKeyTableSuffix(); }
    QString BeginWriteStatement() const override { return sqlite::BeginWriteStatement(); }
    // A deferred transaction reads one snapshot of the file from its first read on.
    QString BeginReadStatement() const override { return QStringLiteral("BEGIN"); }
    QString StoreResultStatement() const override { return sqlite::StoreResultStatement(); }
    QStringList IntegrityCheck(QSqlDatabase& db) override { return sqlite::IntegrityCheck(db); }
    QStringList ForeignKeyCheck(QSqlDatabase& db) override { return sqlite::ForeignKeyCheck(db); }

    std::unique_ptr<SqlStatement> Prepare(QSqlDatabase& db, const QString& sql) override {
        auto direct = DirectStatement::Prepare(db, sql);
        if (!direct) return nullptr;
        return std::make_unique<DirectSqlStatement>(std::move(direct));
    }

    bool RunPlain(QSqlDatabase& db, const QString& statement, SqlError* error) override {
        QString text;
        if (sqlite::RunPlain(db, statement, &text)) return true;
        if (error) *error = {text, false};
        return false;
    }

private:
    QString m_Path;
};
}  // namespace

std::unique_ptr<SqlDialect> MakeDialect(const QString& path) {
    return std::make_unique<FileDialect>(path);
}

}  // namespace quillon::sqlite
