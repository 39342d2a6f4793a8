/*
 * Runs the SQL of one workspace connection and groups its writes into calls, which may nest, and
 * an optional unit of work around them. Outside a unit the outermost call is a real transaction;
 * inside one, a call gets a savepoint only when a write needs it. Audit rows and the OID counter
 * are kept in memory during a unit and reach the tables through WriteKept, before a statement that
 * names those tables, when many rows have gathered, or at commit. Call depth, marked depth and the
 * kept rows must therefore move together in BeginCall, CommitCall and RollbackCall.
 */
#include "quillon/engine/WorkspaceDatabase.h"

#include "external/Failure.h"
#include "quillon/engine/AttributeWriteFacts.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/RowGroupTexts.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/SqliteDialect.h"
#include "quillon/engine/TransferMemo.h"
#include "quillon/engine/UnitChanges.h"
#include "quillon/engine/UtcTimestamp.h"
#include "quillon/engine/WorkspaceFile.h"
#include "quillon/engine/WorkspaceSchema.h"
#include "quillon/engine/WrittenObjectMemo.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace quillon {

namespace {
// How long a unit of work waits in all for another writer to finish.
constexpr qint64 kUnitLockWaitMs = 10 * 60 * 1000;
// Audit rows a unit keeps before an outermost call writes them.
constexpr size_t kAuditRowsKeptAtMost = 4096;

QString UniqueConnectionName() {
    // Qt finds connections by name in a registry shared by the whole process, so two open
    // workspaces must not share one. The counter's address and its running value make up the name,
    // so the first two differ in their last part, 0 and 1.
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("quillon-%1-%2")
        .arg(reinterpret_cast<quintptr>(&counter))
        .arg(counter.fetchAndAddRelaxed(1));
}

// A plain message as a KelvoError description (one already is stays so).
QString AsKelvoError(const QString& message) {
    // A message that already went through KelvoError would otherwise be wrapped a second time.
    if (message.startsWith(QLatin1String("<KelvoError"), Qt::CaseInsensitive)) return message;
    return KelvoError(message);
}

// A null QString would bind as SQL NULL; names and values are never NULL.
QVariant Bindable(const QVariant& value) {
    // Only a null QString becomes empty text. A QVariant without a type is not a QString, so it
    // passes through and still binds as NULL.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}
}  // namespace

WorkspaceDatabase::WorkspaceDatabase(QString path, QString connectionName)
    : m_Path(std::move(path)), m_ConnectionName(std::move(connectionName)) {}

// Takes the connection down from the inside out: open transactions first, then the statements,
// then the database itself. Statements must be gone before the connection they were prepared on
// closes.
WorkspaceDatabase::~WorkspaceDatabase() {
    // An open unit of work is rolled back: nothing of it is kept.
    if (m_Unit) RollbackUnit();
    m_Changes.reset();
    // A held snapshot is a transaction that only reads, so ending it with ROLLBACK loses nothing.
    if (m_HeldSnapshot) RunControl(QStringLiteral("ROLLBACK"), nullptr);
    // These entries hold plain pointers to the statements that m_Direct owns, so they go first.
    m_ByAddress.clear();
    m_Direct.clear();
    m_Statements.clear();
    if (m_Db.isOpen()) m_Db.close();
    // removeDatabase expects that no QSqlDatabase still refers to the connection; assigning an
    // empty one drops this object's own reference.
    m_Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_ConnectionName);
}

std::unique_ptr<WorkspaceDatabase> WorkspaceDatabase::Connect(std::unique_ptr<SqlDialect> dialect,
                                                              bool readOnly) {
    // The display name is read here because the next statement moves the dialect away. It becomes
    // the path that error messages show.
    std::unique_ptr<WorkspaceDatabase> db(
        new WorkspaceDatabase(dialect->DisplayName(), UniqueConnectionName()));
    db->m_Dialect = std::move(dialect);
    try {
        // If opening fails, db goes out of scope with the exception, and its destructor removes
        // the connection name again.
        db->m_Dialect->Open(db->m_Db, db->m_ConnectionName, readOnly);
    } catch (const Failure& failure) {
        throw Failure(AsKelvoError(failure.Description()));
    }
    return db;
}

namespace {
std::unique_ptr<SqlDialect> WorkspaceDialect(const QString& path) {
    try {
        return DialectFor(path);
    } catch (const Failure& failure) {
        throw Failure(AsKelvoError(failure.Description()));
    }
}
}  // namespace

// Opens without touching the schema: unlike Open it never calls UpgradeSchema, so an older
// workspace is read with the tables it has.
std::unique_ptr<WorkspaceDatabase> WorkspaceDatabase::OpenForReading(const QString& path) {
    auto dialect = WorkspaceDialect(path);
    if (auto problem = CheckWorkspaceFile(path, WorkspaceAccess::ReadOnly))
        throw Failure(KelvoError(*problem));
    return Connect(std::move(dialect), true);
}

// With create set, makes the schema and its first rows in one transaction; otherwise opens an
// existing workspace and brings its schema up to date before handing it out.
std::unique_ptr<WorkspaceDatabase> WorkspaceDatabase::Open(const QString& path, bool create) {
    auto dialect = WorkspaceDialect(path);
    if (create) {
        if (auto problem = dialect->CheckCreatable()) throw Failure(KelvoError(*problem));
    } else if (auto problem = CheckWorkspaceFile(path)) {
        throw Failure(KelvoError(*problem));
    }
    auto db = Connect(std::move(dialect), false);
    if (!create) {
        db->UpgradeSchema();
        return db;
    }
    // While this is set, BeginCall starts with a plain BEGIN instead of the dialect's write
    // statement. It is cleared straight after, so it affects only this one transaction.
    db->m_Creating = true;
    SqlTransaction transaction(*db);
    db->m_Creating = false;
    for (const QString& statement : SchemaStatements(*db->m_Dialect)) db->Execute(statement);
    db->Execute(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                {kSchemaVersion});
    // The counter starts at 2 because the run-data object made below takes the first OID. NextOid
    // refuses a counter of 1 or less.
    db->Execute(QStringLiteral("INSERT INTO oid_sequence (next_oid) VALUES (2)"));
    const auto addClass = [&](const char* name, const char* usage) {
        db->Execute(
            QStringLiteral("INSERT INTO classes (name, display_name, base_class, usage)"
                           " VALUES (?, ?, NULL, ?)"),
            {QString::fromLatin1(name), QString::fromLatin1(name), QString::fromLatin1(usage)});
    };
    // The classes go in before the run-data object, whose row names kRunDataClass as its class.
    addClass(kRunDataClass, "RunData");
    addClass(kComponentClass, "Component");
    addClass(kGenericStreamClass, "Stream");
    addClass(kGenericBlockClass, "Block");
    db->Execute(QStringLiteral("INSERT INTO objects (oid, class_name, name, parent_oid, editable,"
                               " usage, application, application_class, ref_name, modified_at)"
                               " VALUES (?, ?, ?, NULL, 1, ?, ?, ?, ?, ?)"),
                {kRunDataOid, QString::fromLatin1(kRunDataClass), QStringLiteral("Global"),
                 QStringLiteral("RunData"), QString(), QStringLiteral("Global"), QString(),
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
    transaction.Commit();
    return db;
}

// Runs each schema step above the stored version, in order and in one transaction, so a failing
// step leaves the old version and the old tables in place.
void WorkspaceDatabase::UpgradeSchema() {
    const auto version = [this] {
        return Scalar(QStringLiteral("SELECT version FROM schema_version")).toInt();
    };
    // A workspace that is already current returns here without taking the write lock. One with a
    // higher version than this program's is left as it is.
    if (version() >= kSchemaVersion) return;
    // Under the write lock the version is read again: another program may
    // have upgraded the file meanwhile.
    SqlTransaction transaction(*this);
    const int found = version();
    // With version 3 found and kSchemaVersion at 5, steps 4 and 5 run. If another program finished
    // the upgrade in between, no step runs and the version row is not written.
    for (int step = found + 1; step <= kSchemaVersion; ++step)
        for (const QString& statement : SchemaStepStatements(*m_Dialect, step)) Execute(statement);
    if (found < kSchemaVersion)
        Execute(QStringLiteral("UPDATE schema_version SET version = ?"), {kSchemaVersion});
    transaction.Commit();
}

// Turns a failed statement into the exception its cause calls for. A retryable error leaves the
// unit usable; a storage error inside a unit is also remembered, and RequireSoundUnit throws it
// again later. Only the first such fault is kept, since later ones may merely follow from it.
void WorkspaceDatabase::Raise(const QString& message, const StatementError& error) {
    const QString description = KelvoError(message);
    if (error.Retryable) throw RetryableFailure(description);
    if (error.Storage) {
        StorageFailure failure(description, *error.Storage);
        if (m_Unit && !m_UnitFault) m_UnitFault = failure;
        throw failure;
    }
    throw Failure(description);
}

// Stops work in a unit that can no longer be saved. If the database has ended the transaction by
// itself, further statements would each be committed on their own, so that state is turned into a
// fault too. The same fault is thrown again until the unit ends.
void WorkspaceDatabase::RequireSoundUnit() {
    if (!m_Unit) return;
    if (!m_UnitFault && !m_Dialect->InTransaction(m_Db))
        m_UnitFault = StorageFailure(
            KelvoError(QStringLiteral("The workspace %1 ended the unit of work on its own after "
                                      "a failure; nothing of it was saved")
                           .arg(m_Path)),
            StorageFailure::Cause::InputOutput);
    if (m_UnitFault) throw *m_UnitFault;
}

// Opens one call, at whatever depth. In a unit this only counts the depth and notes the OID
// counter; outside one it runs a BEGIN, or a savepoint when a transaction is already open. Each
// successful BeginCall needs one CommitCall or RollbackCall.
void WorkspaceDatabase::BeginCall() {
    RequireSoundUnit();
    if (m_Unit) {
        // Inside a unit the call's savepoint is marked only before its
        // first write: a call that writes nothing, or only one statement as
        // its last step, has nothing of its own to undo.
        ++m_CallDepth;
        // The slot's index is the call's depth, so slot 0 stays unused. RollbackCall reads the
        // counter back from here.
        m_NextOidAtCall.resize(static_cast<size_t>(m_CallDepth) + 1);
        m_NextOidAtCall[static_cast<size_t>(m_CallDepth)] = m_NextOid;
        // A long unit would hold every audit row to its end: an outermost
        // call writes them first once enough are kept. It does so as its own
        // first write, so a failure rolls it back and keeps them again.
        if (m_CallDepth == 1 && m_KeptAudit.size() >= kAuditRowsKeptAtMost) {
            // The depth is already raised here, so a failure must go through RollbackCall to lower
            // it and to queue the rows again.
            try {
                WriteKept();
            } catch (...) {
                RollbackCall();
                throw;
            }
        }
        return;
    }
    StatementError error;
    const bool nested = InTransaction();
    static const QString begin = QStringLiteral("BEGIN");
    const QString& statement = nested       ? SavepointText(0, m_CallDepth + 1)
                               : m_Creating ? begin
                                            : m_Dialect->BeginWriteStatement();
    if (!RunControl(statement, &error)) {
        const QString message =
            QStringLiteral("The workspace could not be locked for writing: %1").arg(error.Message);
        // A begin that failed after it started (the lock not granted)
        // leaves a transaction to end.
        if (!nested && m_Dialect->InTransaction(m_Db))
            RunControl(QStringLiteral("ROLLBACK"), nullptr);
        if (error.Storage || error.Retryable) Raise(message, error);
        throw Failure(KelvoError(message));
    }
    // The depth rises only after the statement succeeded, so a failed begin needs no RollbackCall.
    // Outside a unit the call counts as marked at once, and MarkSavepoints finds nothing to do for
    // it.
    ++m_CallDepth;
    m_MarkedDepth = m_CallDepth;
}

// Makes sure that calls 1 to depth each have a savepoint, outermost first. With m_MarkedDepth at 1
// and depth 3, it marks 2 and then 3; if the depth is already covered, it runs nothing.
void WorkspaceDatabase::MarkSavepoints(int depth) {
    // A savepoint marked after a call's unmarked last write could not undo it.
    if (m_LastWriteDepth > 0 && depth >= m_LastWriteDepth && m_MarkedDepth < m_LastWriteDepth)
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 was asked to write after a call's last write")
                .arg(m_Path)));
    while (m_MarkedDepth < depth) {
        StatementError error;
        if (!RunControl(SavepointText(0, m_MarkedDepth + 1), &error)) {
            const QString message =
                QStringLiteral("The workspace could not mark a savepoint: %1").arg(error.Message);
            if (error.Storage || error.Retryable) Raise(message, error);
            throw Failure(KelvoError(message));
        }
        // Counted after each success, so if a later savepoint fails, the number still matches
        // those the database holds.
        ++m_MarkedDepth;
    }
}

// Ends the innermost call and hands what it did to the call around it. A call whose savepoint was
// never marked runs no SQL here.
void WorkspaceDatabase::CommitCall() {
    StatementError error;
    const bool nested = m_Unit || m_CallDepth > 1;
    static const QString commit = QStringLiteral("COMMIT");
    const QString& statement = nested ? SavepointText(1, m_CallDepth) : commit;
    if (m_CallDepth <= m_MarkedDepth && !RunControl(statement, &error)) {
        const QString message =
            QStringLiteral("The workspace could not save the change: %1").arg(error.Message);
        // RollbackCall also lowers the depth, so the call is already closed when the exception
        // leaves.
        RollbackCall();
        if (error.Storage || error.Retryable) Raise(message, error);
        throw Failure(KelvoError(message));
    }
    if (m_Unit) {
        // What the call kept now belongs to the one around it. Rows are
        // kept in call order, so the deepest calls' rows are the last ones.
        const int depth = m_CallDepth;
        for (auto row = m_KeptAudit.rbegin(); row != m_KeptAudit.rend() && row->Depth >= depth;
             ++row)
            row->Depth = depth - 1;
        const auto at = static_cast<size_t>(depth);
        // These rows were written under this call's savepoint. They move to the enclosing call's
        // list, because a rollback there would undo them too. At depth 1 the list is simply
        // dropped: from then on only a rollback of the whole unit can undo the rows, and that
        // discards everything.
        if (at < m_WrittenAudit.size()) {
            if (depth > 1)
                for (KeptAudit& row : m_WrittenAudit[at]) {
                    if (row.Depth == depth) row.Depth = depth - 1;
                    m_WrittenAudit[at - 1].push_back(std::move(row));
                }
            m_WrittenAudit[at].clear();
        }
    }
    --m_CallDepth;
    m_MarkedDepth = std::min(m_MarkedDepth, m_CallDepth);
    // Once the call that made the unmarked last write has ended, its enclosing call may write
    // again: that one's savepoint was marked beforehand.
    if (m_LastWriteDepth > m_CallDepth) m_LastWriteDepth = 0;
}

// Undoes the innermost call in the database and in memory, and does nothing when no call is open.
// Errors of the control statements are ignored, as this runs while another failure is being
// handled.
void WorkspaceDatabase::RollbackCall() noexcept {
    if (m_CallDepth <= 0) return;
    // Cases found in what is undone must be looked up again, and what a
    // write left may be undone with it.
    m_ProcessCases.clear();
    m_WrittenObject.reset();
    if (m_CallDepth > m_MarkedDepth) {
        // Its savepoint was never marked: it wrote nothing.
    } else if (m_Unit || m_CallDepth > 1) {
        // Rolling back to a savepoint leaves it standing, so it is released as well. Otherwise the
        // next call at this depth would mark a second one over it.
        RunControl(SavepointText(2, m_CallDepth), nullptr);
        RunControl(SavepointText(1, m_CallDepth), nullptr);
    } else {
        RunControl(QStringLiteral("ROLLBACK"), nullptr);
    }
    if (m_Unit) {
        // The call's own audit rows go; rows of earlier calls that were
        // written inside it were undone with it and are kept again.
        const int depth = m_CallDepth;
        while (!m_KeptAudit.empty() && m_KeptAudit.back().Depth >= depth) m_KeptAudit.pop_back();
        const auto at = static_cast<size_t>(depth);
        if (at < m_WrittenAudit.size()) {
            // Take a row of depth 1 that was written under the savepoint of call 2. Rolling back
            // call 2 removes it from the table although call 1 still counts, so it is queued
            // again. A row of depth 2 is dropped with its call.
            std::vector<KeptAudit> again;
            for (KeptAudit& row : m_WrittenAudit[at])
                if (row.Depth < depth) again.push_back(std::move(row));
            m_WrittenAudit[at].clear();
            // They go to the front because they are older than what is still queued; CommitCall
            // relies on the queue being in call order.
            m_KeptAudit.insert(m_KeptAudit.begin(), std::make_move_iterator(again.begin()),
                               std::make_move_iterator(again.end()));
        }
        if (at < m_NextOidAtCall.size()) {
            // If the counter stood at 40 and the call took 40 to 42, it returns to 40 and those
            // numbers are given out again. The value counts as unwritten because an update made
            // during the call was undone with it. With no value noted, NextOid reads the table
            // afresh.
            m_NextOid = m_NextOidAtCall[at];
            m_NextOidUnwritten = m_NextOid.has_value();
        }
    }
    --m_CallDepth;
    m_MarkedDepth = std::min(m_MarkedDepth, m_CallDepth);
    if (m_LastWriteDepth > m_CallDepth) m_LastWriteDepth = 0;
}

// Starts a read transaction that stays open until this object is destroyed, so later reads see one
// state of the workspace. Does nothing if a transaction is already open.
void WorkspaceDatabase::HoldSnapshot() {
    if (InTransaction()) return;
    StatementError error;
    if (!RunControl(m_Dialect->BeginReadStatement(), &error))
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 cannot be read: %2").arg(m_Path, error.Message)));
    m_HeldSnapshot = true;
}

TransferMemo& WorkspaceDatabase::Transfer() {
    if (!m_Transfer) m_Transfer = std::make_unique<TransferMemo>();
    return *m_Transfer;
}

// Inside a unit the memo outlives the single transfer; CommitUnit or RollbackUnit drops it.
void WorkspaceDatabase::EndTransfer() {
    if (!m_Unit) m_Transfer.reset();
}

// Opens the unit of work, which must start outside any call and cannot be nested. Whatever was
// kept from earlier work is forgotten, so the OID counter is read anew.
void WorkspaceDatabase::BeginUnit() {
    if (m_Unit)
        throw Failure(
            KelvoError(QStringLiteral("A unit of work is already open on %1").arg(m_Path)));
    if (m_CallDepth > 0)
        throw Failure(KelvoError(QStringLiteral("A unit of work cannot begin inside a call")));
    // A unit may wait for another writer's whole unit (an import of a large
    // plant), far longer than one call's lock wait: begin again until the
    // unit wait runs out.
    QElapsedTimer waited;
    // The limit of 600,000 ms covers all attempts together. It is checked only after an attempt
    // fails, so the real wait can run over by the length of that last attempt.
    waited.start();
    StatementError error;
    // Paired with AfterUnit, which follows when the lock is not obtained, after a commit and after
    // a rollback.
    m_Dialect->BeforeUnit(m_Db);
    while (!RunControl(m_Dialect->BeginWriteStatement(), &error)) {
        if (m_Dialect->InTransaction(m_Db)) RunControl(QStringLiteral("ROLLBACK"), nullptr);
        if (error.LockWait && waited.elapsed() < kUnitLockWaitMs) {
            error = {};
            continue;
        }
        m_Dialect->AfterUnit(m_Db);
        const QString message =
            QStringLiteral("The workspace could not be locked for writing: %1").arg(error.Message);
        if (error.Storage || error.Retryable) Raise(message, error);
        throw Failure(KelvoError(message));
    }
    m_Unit = true;
    m_UnitFault.reset();
    m_Transfer.reset();
    m_WrittenObject.reset();
    ForgetKept();
}

// Saves the unit, or ends it with nothing saved: a remembered fault, a failure to write the kept
// rows and a failed COMMIT each lead to RollbackUnit before the exception is thrown. The caller
// need not roll back afterwards.
void WorkspaceDatabase::CommitUnit() {
    if (!m_Unit) throw Failure(KelvoError(QStringLiteral("No unit of work is open")));
    try {
        RequireSoundUnit();
        WriteKept();
    } catch (...) {
        RollbackUnit();
        throw;
    }
    StatementError error;
    if (!RunControl(QStringLiteral("COMMIT"), &error)) {
        RollbackUnit();
        const QString message =
            QStringLiteral("The workspace could not save the unit of work: %1").arg(error.Message);
        if (error.Storage) throw StorageFailure(KelvoError(message), *error.Storage);
        throw Failure(KelvoError(message));
    }
    m_Unit = false;
    m_UnitFault.reset();
    m_Transfer.reset();
    m_WrittenObject.reset();
    m_Changes.reset();
    ForgetKept();
    m_Dialect->AfterUnit(m_Db);
}

// Starts the account of changes, which covers only what is written from here on. Calling it again
// in the same unit keeps the account already running.
void WorkspaceDatabase::RecordUnitChanges() {
    if (!m_Unit) throw Failure(KelvoError(QStringLiteral("No unit of work is open")));
    // SQLite's session extension keeps the account; a server workspace has none.
    if (!m_Changes) {
        sqlite3* handle = sqlite::RawHandle(m_Db);
        if (!handle)
            throw Failure(KelvoError(
                QStringLiteral(
                    "The workspace %1 cannot list the changes of a unit of work (a preview needs a "
                    "workspace file)")
                    .arg(m_Path)));
        m_Changes = std::make_unique<UnitChanges>(handle);
    }
}

WorkspaceChanges WorkspaceDatabase::UnitChangesSoFar() {
    if (!m_Unit || !m_Changes)
        throw Failure(
            KelvoError(QStringLiteral("The unit of work keeps no account of its changes")));
    // The kept audit rows and the OID counter are written first, so that they are in the tables
    // when the changes are collected.
    RequireSoundUnit();
    WriteKept();
    return m_Changes->Collect(*this);
}

void WorkspaceDatabase::RollbackUnit() {
    if (!m_Unit) return;
    m_ProcessCases.clear();
    m_Changes.reset();
    // After some failures the database has already ended the transaction, and a ROLLBACK would
    // then only fail. The state in memory is cleared either way.
    if (m_Dialect->InTransaction(m_Db)) RunControl(QStringLiteral("ROLLBACK"), nullptr);
    m_Unit = false;
    m_UnitFault.reset();
    m_Transfer.reset();
    m_WrittenObject.reset();
    ForgetKept();
    m_Dialect->AfterUnit(m_Db);
}

void WorkspaceDatabase::ForgetKept() {
    m_KeptAudit.clear();
    m_WrittenAudit.clear();
    m_NextOid.reset();
    m_NextOidUnwritten = false;
    m_NextOidAtCall.clear();
    m_MarkedDepth = std::min(m_MarkedDepth, m_CallDepth);
    m_LastWriteDepth = 0;
}

// Gives the text that marks (0), releases (1) or rolls back to (2) the savepoint of a depth, built
// on first use. Use the reference before asking for a deeper one, since growing the list moves its
// texts.
const QString& WorkspaceDatabase::SavepointText(int kind, int depth) {
    std::vector<QString>& texts = m_SavepointTexts[kind];
    const auto at = static_cast<size_t>(depth);
    if (texts.size() <= at) texts.resize(at + 1);
    QString& text = texts[at];
    if (text.isNull())
        text = kind == 0   ? m_Dialect->SavepointStatement(depth)
               : kind == 1 ? m_Dialect->ReleaseStatement(depth)
                           : m_Dialect->RollbackToStatement(depth);
    return text;
}

// Writes the kept OID counter and audit rows to their tables. However many OIDs were handed out,
// the counter takes a single UPDATE. An unwritten counter always has a value, which is why it is
// read here without a check.
void WorkspaceDatabase::WriteKept() {
    if (!m_NextOidUnwritten && m_KeptAudit.empty()) return;
    if (m_AddingUnmarked) RefuseWhileAdding();
    // Written inside a call, the rows must go again if the call rolls back.
    MarkSavepoints(m_CallDepth);
    if (m_NextOidUnwritten) {
        ExecuteNow(QStringLiteral("UPDATE oid_sequence SET next_oid = ?"), {*m_NextOid});
        m_NextOidUnwritten = false;
    }
    if (m_KeptAudit.empty()) return;
    // Recorded as written first: should a group fail inside a call, that
    // call's rollback queues them again.
    std::vector<KeptAudit> rows = std::move(m_KeptAudit);
    m_KeptAudit.clear();
    // At depth 0 no list is kept, since no call is open whose rollback could undo the rows.
    std::vector<KeptAudit>* written = nullptr;
    if (m_CallDepth > 0) {
        m_WrittenAudit.resize(
            std::max(m_WrittenAudit.size(), static_cast<size_t>(m_CallDepth) + 1));
        written = &m_WrittenAudit[static_cast<size_t>(m_CallDepth)];
    }
    // Rows go in groups of up to 64 per statement; the text depends only
    // on the group's size, every value is bound.
    constexpr size_t kGroup = 64;
    static const std::vector<QString> texts = RowGroupTexts(
        QStringLiteral("INSERT INTO audit_log (written_at, application, call_name, oid, write_mode)"
                       " VALUES (?, ?, ?, ?, ?)"),
        QStringLiteral("(?, ?, ?, ?, ?)"), kGroup);
    // 150 rows make three groups as start and count: (0, 64), (64, 64) and (128, 22). The count
    // then picks the statement text.
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t first = 0; first < rows.size(); first += kGroup)
        groups.emplace_back(first, std::min(kGroup, rows.size() - first));
    if (written) written->insert(written->end(), rows.begin(), rows.end());
    SqlValues& values = m_KeptValues;
    for (const auto& [first, count] : groups) {
        values.clear();
        values.reserve(count * 5);
        for (size_t i = first; i < first + count; ++i) {
            const KeptAudit& row = rows[i];
            values.insert(values.end(), {row.WrittenAt, row.Application, row.Call, row.OID,
                                         qint32(row.WriteMode)});
        }
        ExecuteNowValues(texts[count], values);
    }
}

// Runs a statement as it is, without marking savepoints or writing kept rows; the caller must have
// done both where needed. If the dialect has no statement of its own for the text, the values are
// converted and sent the QSqlQuery way.
void WorkspaceDatabase::ExecuteNowValues(const QString& sql, const SqlValues& values) {
    SqlStatement* direct = Direct(sql);
    if (!direct) {
        SqlRow row;
        row.reserve(values.size());
        for (const SqlValue& value : values) row.push_back(value.ToVariant());
        return ExecuteNow(sql, row);
    }
    StatementError error;
    if (!direct->RunValues(values, &m_Changed, &error))
        Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
}

// Runs a statement through Qt's SQL driver and returns the live query, prepared once per text. The
// caller must finish it after reading, as the same query object serves the next run.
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
        // The error text is copied before finish resets the query. No storage cause is known on
        // this route, so Raise does not mark the unit as spoiled.
        const StatementError error = {query.lastError().text(), std::nullopt, false};
        query.finish();
        Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
    }
    return query;
}

// Looks a statement up by the address of its text first, which avoids hashing the SQL, and by
// content second. The entry holds a copy that shares the text's buffer, so the address cannot pass
// to another text while the entry exists. Clearing the address table destroys no statement;
// m_Direct still owns them.
const WorkspaceDatabase::StatementEntry& WorkspaceDatabase::Entry(const QString& sql) {
    const auto known = m_ByAddress.constFind(sql.constData());
    if (known != m_ByAddress.constEnd() && known->Text.constData() == sql.constData() &&
        known->Text.size() == sql.size())
        return *known;
    auto direct = m_Direct.find(sql);
    if (direct == m_Direct.end()) direct = m_Direct.insert(sql, m_Dialect->Prepare(m_Db, sql));
    StatementEntry entry;
    entry.Text = sql;
    entry.Statement = direct->get();
    // A plain search of the text: a statement that merely mentions one of these names is flagged
    // too, which costs no more than writing the kept rows early.
    entry.ReadsKept = sql.contains(QLatin1String("audit_log"), Qt::CaseInsensitive) ||
                      sql.contains(QLatin1String("oid_sequence"), Qt::CaseInsensitive);
    // Texts built for one run would pile up here; an occasional fresh start
    // costs one hash lookup per statement.
    if (m_ByAddress.size() >= 2048) m_ByAddress.clear();
    return *m_ByAddress.insert(sql.constData(), std::move(entry));
}

// Runs a transaction or savepoint statement and reports failure by its result instead of throwing,
// so that callers can clean up first. Pass a null error where the outcome does not matter.
bool WorkspaceDatabase::RunControl(const QString& sql, StatementError* error) {
    SqlStatement* direct = nullptr;
    try {
        direct = Direct(sql);
    } catch (const Failure& failure) {
        if (error) *error = {failure.Description(), std::nullopt};
        return false;
    }
    if (!direct) return m_Dialect->RunPlain(m_Db, sql, error);
    // A local count, so m_Changed keeps the number of rows of the last real write.
    int changed = 0;
    return direct->Run({}, &changed, error);
}

// Runs a call's single, final write without a savepoint for it. At depth 2 with nothing marked,
// only savepoint 1 is set before the statement runs. The call must not write again afterwards:
// MarkSavepoints would refuse it. Where the shortcut does not apply, this is an ordinary Execute.
void WorkspaceDatabase::ExecuteLastWrite(const QString& sql, const SqlRow& values) {
    // One statement is undone whole by the database when it fails, so a
    // call whose only write this is needs no savepoint of its own; the
    // calls around it still get theirs.
    if (!m_Unit || m_MarkedDepth >= m_CallDepth || m_AddingUnmarked || Entry(sql).ReadsKept)
        return Execute(sql, values);
    m_WrittenObject.reset();
    MarkSavepoints(m_CallDepth - 1);
    ExecuteNow(sql, values);
    m_LastWriteDepth = m_CallDepth;
}

// The ordinary write: marks the savepoints still missing, writes the kept rows first if the
// statement names their tables, then runs it. The remembered object is dropped because the
// statement may change it.
void WorkspaceDatabase::Execute(const QString& sql, const SqlRow& values) {
    m_WrittenObject.reset();
    const bool readsKept = Entry(sql).ReadsKept;
    if (m_AddingUnmarked) {
        if (readsKept) RefuseWhileAdding();
        // Among added rows the call itself stays unmarked, as UndoAdded takes its rows out; only
        // the calls around it get their savepoints.
        MarkSavepoints(m_CallDepth - 1);
        return ExecuteNow(sql, values);
    }
    MarkSavepoints(m_CallDepth);
    if (readsKept) {
        WriteKept();
        ExecuteNow(sql, values);
        // The statement may have moved the OID counter itself.
        if (m_Unit) m_NextOid.reset();
        return;
    }
    ExecuteNow(sql, values);
}

// Does the work of Execute for typed values, without turning them into QVariants when the dialect
// has its own statement. Statements that touch the kept tables take the longer way through
// Execute.
void WorkspaceDatabase::ExecuteValues(const QString& sql, const SqlValues& values) {
    const StatementEntry& entry = Entry(sql);
    SqlStatement* statement = entry.Statement;
    if (entry.ReadsKept || !statement) {
        SqlRow row;
        row.reserve(values.size());
        for (const SqlValue& value : values) row.push_back(value.ToVariant());
        return Execute(sql, row);
    }
    m_WrittenObject.reset();
    MarkSavepoints(m_AddingUnmarked ? m_CallDepth - 1 : m_CallDepth);
    StatementError error;
    if (!statement->RunValues(values, &m_Changed, &error))
        Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
}

void WorkspaceDatabase::RefuseWhileAdding() {
    // Kept rows written now could not be undone with the added ones.
    throw Failure(KelvoError(
        QStringLiteral("The workspace %1 was asked to write kept rows among a call's added rows")
            .arg(m_Path)));
}

// Lets a call add rows by several statements without a savepoint; if one fails, the undo
// statements take the rows out again. The undo list must cover every row that writes may add, and
// this must be the call's last writing.
void WorkspaceDatabase::ExecuteAddingLastWrites(
    const std::function<void()>& writes, const std::vector<std::pair<QString, SqlRow>>& undo) {
    m_WrittenObject.reset();
    // In these cases writes runs with ordinary savepoints and undo is not used. One of them is a
    // dialect whose transaction does not survive a failed statement, as the undo statements could
    // not run there.
    if (!m_Unit || m_MarkedDepth >= m_CallDepth || m_AddingUnmarked ||
        !m_Dialect->KeepsTransactionAfterFailedStatement())
        return writes();
    MarkSavepoints(m_CallDepth - 1);
    m_AddingUnmarked = true;
    try {
        writes();
    } catch (...) {
        m_AddingUnmarked = false;
        UndoAdded(undo);
        throw;
    }
    m_AddingUnmarked = false;
    m_LastWriteDepth = m_CallDepth;
}

void WorkspaceDatabase::UndoAdded(const std::vector<std::pair<QString, SqlRow>>& undo) noexcept {
    // A spoiled unit is rolled back whole anyway.
    if (m_UnitFault) return;
    try {
        for (const auto& [sql, values] : undo) ExecuteNow(sql, values);
    } catch (...) {
        // With the added rows possibly still there, the unit can no longer be saved. The fault
        // makes the next BeginCall or CommitUnit throw; one that is already set stays.
        if (!m_UnitFault)
            m_UnitFault = StorageFailure(
                KelvoError(QStringLiteral("The workspace %1 could not take out the rows of a "
                                          "failed call; nothing of the unit of work is saved")
                               .arg(m_Path)),
                StorageFailure::Cause::InputOutput);
    }
}

// Call this after the object's last write, because each Execute clears the memo. Outside a unit
// the memo is discarded at once.
void WorkspaceDatabase::RememberWrittenObject(std::unique_ptr<WrittenObjectMemo> memo) {
    if (m_Unit) m_WrittenObject = std::move(memo);
}

// A null result means the caller has to read the object from the tables. The pointer holds only
// until the next write, rollback or end of the unit.
const WrittenObjectMemo* WorkspaceDatabase::WrittenObject(qint32 oid, qint32 caseOid) const {
    if (!m_Unit || !m_WrittenObject || m_WrittenObject->Object.OID != oid ||
        m_WrittenObject->CaseOid != caseOid)
        return nullptr;
    return m_WrittenObject.get();
}

void WorkspaceDatabase::ExecuteNow(const QString& sql, const SqlRow& values) {
    if (SqlStatement* direct = Direct(sql)) {
        StatementError error;
        if (!direct->Run(values, &m_Changed, &error))
            Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
        return;
    }
    QSqlQuery& query = Prepared(sql, values);
    m_Changed = query.numRowsAffected();
    query.finish();
}

std::vector<SqlRow> WorkspaceDatabase::Rows(const QString& sql, const SqlRow& values) {
    const StatementEntry& entry = Entry(sql);
    if (entry.ReadsKept) WriteKept();
    if (SqlStatement* direct = entry.Statement) {
        std::vector<SqlRow> rows;
        StatementError error;
        if (!direct->Query(values, &rows, &error))
            Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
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

// The whole result is read before its first row is taken, so the query itself should be narrow.
std::optional<SqlRow> WorkspaceDatabase::Row(const QString& sql, const SqlRow& values) {
    auto rows = Rows(sql, values);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

// No row gives an invalid QVariant, which toInt and toLongLong read as 0. UpgradeSchema and
// IsProcessCase rely on this.
QVariant WorkspaceDatabase::Scalar(const QString& sql, const SqlRow& values) {
    auto row = Row(sql, values);
    if (!row || row->empty()) return {};
    return row->front();
}

// Hands out the next free OID. In a unit the table is read once and the counter then runs in
// memory: with 57 stored, the calls return 57, 58, 59 and WriteKept later stores 60. Outside a
// unit the table is updated each time, so an open call is needed to hold the read and the update
// together.
qint32 WorkspaceDatabase::NextOid() {
    if (m_Unit && m_NextOid) {
        const qint64 next = *m_NextOid;
        // The largest OID given out is 2147483646, so the stored successor still fits a qint32. A
        // missing counter row reads as 0 and is refused by the same test.
        if (next <= 1 || next >= std::numeric_limits<qint32>::max())
            throw Failure(KelvoError(
                QStringLiteral("The workspace %1 has no free object identifier").arg(m_Path)));
        m_NextOid = next + 1;
        m_NextOidUnwritten = true;
        return static_cast<qint32>(next);
    }
    const QString sql = QStringLiteral("SELECT next_oid FROM oid_sequence");
    qint64 next = 0;
    if (SqlStatement* direct = Direct(sql)) {
        std::optional<qint64> value;
        StatementError error;
        if (!direct->QueryInteger(&value, &error))
            Raise(QStringLiteral("The workspace %1 failed: %2").arg(m_Path, error.Message), error);
        next = value.value_or(0);
    } else {
        next = Scalar(sql).toLongLong();
    }
    if (next <= 1 || next >= std::numeric_limits<qint32>::max())
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 has no free object identifier").arg(m_Path)));
    if (m_Unit) {
        m_NextOid = next + 1;
        m_NextOidUnwritten = true;
        return static_cast<qint32>(next);
    }
    ExecuteNow(QStringLiteral("UPDATE oid_sequence SET next_oid = ?"), {next + 1});
    return static_cast<qint32>(next);
}

void WorkspaceDatabase::Audit(const QString& application, const QString& call, qint32 oid,
                              int writeMode) {
    if (m_Unit) {
        // The time is taken now, not when the row is written, and the depth tells RollbackCall
        // whose row it is.
        m_KeptAudit.push_back({NowIsoUtc(true), application, call, oid, writeMode, m_CallDepth});
        return;
    }
    ExecuteNow(QStringLiteral("INSERT INTO audit_log (written_at, application, call_name, oid,"
                              " write_mode) VALUES (?, ?, ?, ?, ?)"),
               {NowIsoUtc(true), application, call, oid, writeMode});
}

// Only a positive answer is remembered. An OID that is no case yet is looked up each time, since a
// case may be added later; a rollback clears the memory because it may undo such an addition.
bool WorkspaceDatabase::IsProcessCase(qint32 oid) {
    if (m_ProcessCases.contains(oid)) return true;
    if (!Scalar(QStringLiteral("SELECT oid FROM process_cases WHERE oid = ?"), {oid}).isValid())
        return false;
    m_ProcessCases.insert(oid);
    return true;
}

const ClassCatalog& WorkspaceDatabase::Catalog() {
    if (!m_Catalog) {
        // Write facts are built from a catalog, so none may outlive the one they came from.
        m_WriteFacts.reset();
        m_Catalog = ClassCatalog::Load(*this);
    }
    return *m_Catalog;
}

// Replaces any earlier write facts; references to those end here. The catalog is fetched first,
// since loading it clears the facts.
AttributeWriteFacts& WorkspaceDatabase::NewWriteFacts() {
    const ClassCatalog& catalog = Catalog();
    m_WriteFacts = std::make_unique<AttributeWriteFacts>(catalog);
    return *m_WriteFacts;
}

// Makes the next Catalog call load the classes again. References obtained earlier from Catalog or
// NewWriteFacts must not be used after this.
void WorkspaceDatabase::InvalidateCatalog() {
    m_WriteFacts.reset();
    m_Catalog.reset();
}

}  // namespace quillon
