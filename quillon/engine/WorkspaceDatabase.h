#pragma once

#include "external/Failure.h"
#include "external/WorkspaceRecords.h"
#include "quillon/engine/ClassCatalog.h"
#include "quillon/engine/SqlDialect.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

namespace quillon {

class AttributeWriteFacts;
struct TransferMemo;
struct WrittenObjectMemo;
class UnitChanges;

// One open workspace (a file, or a database on a server): its own database
// handle under a unique connection name, statements prepared once and
// reused, and the helpers every call uses (bound parameters only; any error
// raised as Failure, RetryableFailure when only other writers were in the way).
class WorkspaceDatabase {
public:
    // Opens an existing workspace (after CheckWorkspaceFile) or, with
    // create, makes a new empty one; raises Failure naming the file. A file
    // of an older schema version is upgraded.
    static std::unique_ptr<WorkspaceDatabase> Open(const QString& path, bool create);
    // Opens an existing workspace only for reading, also in a folder that
    // cannot be written; any write on it fails.
    static std::unique_ptr<WorkspaceDatabase> OpenForReading(const QString& path);
    ~WorkspaceDatabase();
    WorkspaceDatabase(const WorkspaceDatabase&) = delete;
    WorkspaceDatabase& operator=(const WorkspaceDatabase&) = delete;

    // The workspace as it may be shown (a server URI never holds a password).
    const QString& Path() const { return m_Path; }
    QSqlDatabase& Handle() { return m_Db; }
    SqlDialect& Dialect() { return *m_Dialect; }

    void Execute(const QString& sql, const SqlRow& values = {});
    // The same for the only write of a call, when nothing that may fail
    // follows it but the commit: inside a unit the call then needs no
    // savepoint (a failed statement is undone whole).
    void ExecuteLastWrite(const QString& sql, const SqlRow& values = {});
    // Execute with the values bound as they stand (the rows of an import).
    void ExecuteValues(const QString& sql, const SqlValues& values);
    // The last writes of a call that only add rows, which the undo
    // statements take out again. Inside a unit, on a database that keeps its
    // transaction after a failed statement, they go without the call's
    // savepoint: should one fail, the undo statements take out what the
    // earlier ones added (when even that fails, the unit is spoiled).
    void ExecuteAddingLastWrites(const std::function<void()>& writes,
                                 const std::vector<std::pair<QString, SqlRow>>& undo);
    std::vector<SqlRow> Rows(const QString& sql, const SqlRow& values = {});
    std::optional<SqlRow> Row(const QString& sql, const SqlRow& values = {});
    // The first column of the first row; an invalid QVariant when no row.
    QVariant Scalar(const QString& sql, const SqlRow& values = {});
    // BEGIN, COMMIT, ROLLBACK: prepared once like any other statement;
    // false with the message in error when it fails (never raises).
    bool RunControl(const QString& sql, StatementError* error);

    // The transaction of one call (SqlTransaction): the write transaction
    // itself, or a savepoint inside a unit of work or an enclosing call.
    void BeginCall();
    void CommitCall();
    void RollbackCall() noexcept;
    // True while a unit of work, a call's transaction or a held snapshot is open.
    bool InTransaction() const { return m_Unit || m_CallDepth > 0 || m_HeldSnapshot; }
    // On a connection that only reads: every later read sees the snapshot
    // taken now, until the connection closes.
    void HoldSnapshot();

    // A unit of work over many calls: one write transaction, each call in it
    // a savepoint. A storage failure inside it spoils the unit: every later
    // call and the commit raise it again until it is rolled back.
    void BeginUnit();
    void CommitUnit();
    void RollbackUnit();
    bool InUnit() const { return m_Unit; }
    // Right after BeginUnit: the unit keeps account of its changes, which
    // UnitChangesSoFar tells until the unit ends (for previews).
    void RecordUnitChanges();
    WorkspaceChanges UnitChangesSoFar();

    // The memory of the current transfer: the open unit of work's, or the
    // current call's until EndTransfer.
    TransferMemo& Transfer();
    // Forgets the transfer outside a unit (a unit forgets it when it ends).
    void EndTransfer();
    // What the unit's last write of a new object stored (see
    // WrittenObjectMemo), kept only inside a unit until the next write or
    // rollback; nullptr when there is none for this object and case.
    void RememberWrittenObject(std::unique_ptr<WrittenObjectMemo> memo);
    const WrittenObjectMemo* WrittenObject(qint32 oid, qint32 caseOid) const;
    // Rows changed by the last Execute.
    int ChangedRows() const { return m_Changed; }

    // A fresh OID from the workspace's one OID space (inside a transaction).
    // Inside a unit the counter is kept in memory and written when the unit
    // commits or a statement reads it.
    qint32 NextOid();
    // Records who wrote what (inside the call's transaction). Inside a unit
    // the rows are kept and written together (see NextOid), a few thousand
    // at a time when an outermost call begins.
    void Audit(const QString& application, const QString& call, qint32 oid, int writeMode);

    // The classes, loaded on first use and kept for the connection.
    const ClassCatalog& Catalog();
    // What writes of each attribute name need, from the same catalog.
    AttributeWriteFacts& WriteFacts() { return m_WriteFacts ? *m_WriteFacts : NewWriteFacts(); }
    void InvalidateCatalog();
    // Process cases are never deleted, so a case once found is remembered.
    bool IsProcessCase(qint32 oid);

private:
    WorkspaceDatabase(QString path, QString connectionName);
    static std::unique_ptr<WorkspaceDatabase> Connect(std::unique_ptr<SqlDialect> dialect,
                                                      bool readOnly);
    void UpgradeSchema();
    QSqlQuery& Prepared(const QString& sql, const SqlRow& values);
    // Raises the failure of a statement: a StorageFailure when the database
    // can no longer be written (spoiling an open unit), else a Failure.
    [[noreturn]] void Raise(const QString& message, const StatementError& error);
    // Raises the spoiled unit's failure, or when the database ended the
    // unit's transaction on its own.
    void RequireSoundUnit();
    // A prepared statement and what running it needs first.
    struct StatementEntry {
        QString Text;                       // keeps the text's buffer, so its address stays its own
        SqlStatement* Statement = nullptr;  // nullptr: through m_Statements
        bool ReadsKept = false;             // names a table with rows kept in memory
    };
    const StatementEntry& Entry(const QString& sql);
    SqlStatement* Direct(const QString& sql) { return Entry(sql).Statement; }
    // Writes the kept audit rows and OID counter (see NextOid) before a
    // statement that reads them, or before the unit commits.
    void WriteKept();
    void ForgetKept();
    // Loading the catalog forgets the facts, so facts found are the catalog's.
    AttributeWriteFacts& NewWriteFacts();
    void ExecuteNow(const QString& sql, const SqlRow& values);
    void ExecuteNowValues(const QString& sql, const SqlValues& values);
    [[noreturn]] void RefuseWhileAdding();
    // Takes out what a failed ExecuteAddingLastWrites added.
    void UndoAdded(const std::vector<std::pair<QString, SqlRow>>& undo) noexcept;
    // The savepoint statements of each depth, built once.
    const QString& SavepointText(int kind, int depth);

    QString m_Path;
    QString m_ConnectionName;
    std::unique_ptr<SqlDialect> m_Dialect;
    QSqlDatabase m_Db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_Statements;
    // Statements run on the engine's own handle;
    // null entries mark statements that go through m_Statements instead.
    QHash<QString, std::shared_ptr<SqlStatement>> m_Direct;
    // The same statements found by the address of their text: most texts
    // are literals, so this skips hashing and comparing the whole text.
    QHash<const QChar*, StatementEntry> m_ByAddress;
    std::vector<QString> m_SavepointTexts[3];
    // Inside a unit: audit rows not yet written, each with the call depth
    // that made it (dropped when that call rolls back), and the rows written
    // while calls were open, per depth (queued again when that call rolls
    // back, since the database then undoes them).
    struct KeptAudit {
        QString WrittenAt;
        QString Application;
        QString Call;
        qint32 OID = 0;
        int WriteMode = 0;
        int Depth = 0;
    };
    std::vector<KeptAudit> m_KeptAudit;
    std::vector<std::vector<KeptAudit>> m_WrittenAudit;
    SqlValues m_KeptValues;  // reused by each group of kept rows
    // Inside a unit: the next free OID once read, whether the table is
    // behind it, and its value as each open call began.
    std::optional<qint64> m_NextOid;
    bool m_NextOidUnwritten = false;
    std::vector<std::optional<qint64>> m_NextOidAtCall;
    // While a new workspace's schema is written there is no table to lock.
    bool m_Creating = false;
    int m_Changed = 0;
    bool m_Unit = false;
    bool m_HeldSnapshot = false;
    int m_CallDepth = 0;
    // How many of the open calls have their transaction or savepoint
    // marked in the database (inside a unit a call's is marked before its
    // first write).
    int m_MarkedDepth = 0;
    // The call that made an unmarked last write (0: none).
    int m_LastWriteDepth = 0;
    void MarkSavepoints(int depth);
    // The storage failure that spoiled the open unit.
    std::optional<StorageFailure> m_UnitFault;
    std::unique_ptr<TransferMemo> m_Transfer;
    std::unique_ptr<WrittenObjectMemo> m_WrittenObject;
    // While ExecuteAddingLastWrites runs its writes without the call's savepoint.
    bool m_AddingUnmarked = false;
    std::unique_ptr<UnitChanges> m_Changes;
    std::optional<ClassCatalog> m_Catalog;
    std::unique_ptr<AttributeWriteFacts> m_WriteFacts;
    QSet<qint32> m_ProcessCases;
};

}  // namespace quillon
