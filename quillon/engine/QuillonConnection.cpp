/*
 * Holds at most one WorkspaceDatabase for a connection and hands the batch calls on to it. The
 * database is there from a successful OpenWorkspace until CloseWorkspace, and its presence alone
 * is the open state that ConnectionState, WorkspaceName and InBatch report. Calls that cannot do
 * without it go through Database, which raises Failure when it is absent.
 */
#include "quillon/engine/QuillonConnection.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/WorkspaceDatabase.h"

namespace quillon {

QuillonConnection::QuillonConnection() = default;
// Defined here because the header only declares WorkspaceDatabase, and unique_ptr needs the full
// type to delete it.
QuillonConnection::~QuillonConnection() = default;

void QuillonConnection::SetWorkspacePath(const QString& path) {
    m_Path = path;
}

QString QuillonConnection::WorkspacePath() const {
    return m_Path;
}

void QuillonConnection::SetApplicationName(const QString& name) {
    m_ApplicationName = name;
}

QString QuillonConnection::ApplicationName() const {
    return m_ApplicationName;
}

void QuillonConnection::OpenWorkspace() {
    if (m_Path.isEmpty()) throw Failure(KelvoError(QStringLiteral("No workspace was chosen")));
    // Opened into a local first: when Open throws, m_Database still holds what it held before.
    auto db = WorkspaceDatabase::Open(m_Path, false);
    m_Database = std::move(db);
}

QString QuillonConnection::WorkspaceName() const {
    return m_Database ? m_Database->Dialect().ShortName() : QString();
}

int QuillonConnection::ConnectionState() const {
    return m_Database ? kStateOpen : 0;
}

void QuillonConnection::CloseWorkspace() {
    m_Database.reset();
}

void QuillonConnection::BeginBatch() {
    Database().BeginUnit();
}

void QuillonConnection::CommitBatch() {
    Database().CommitUnit();
}

void QuillonConnection::RollbackBatch() {
    // Unlike BeginBatch and CommitBatch this does nothing when no workspace is open.
    if (m_Database) m_Database->RollbackUnit();
}

bool QuillonConnection::InBatch() const {
    return m_Database && m_Database->InUnit();
}

void QuillonConnection::RecordBatchChanges() {
    Database().RecordUnitChanges();
}

WorkspaceChanges QuillonConnection::BatchChanges() {
    return Database().UnitChangesSoFar();
}

WorkspaceDatabase& QuillonConnection::Database() {
    if (!m_Database) throw Failure(KelvoError(QStringLiteral("No workspace is open")));
    return *m_Database;
}

QuillonConnection& AsQuillon(WorkspaceConnection& connection) {
    auto* quillon = dynamic_cast<QuillonConnection*>(&connection);
    // Only the kind of connection is tested here; a closed one passes and raises Failure later, in
    // Database.
    if (!quillon)
        throw Failure(KelvoError(QStringLiteral("The connection is not a Quillon connection")));
    return *quillon;
}

}  // namespace quillon
