#pragma once

#include "external/WorkspaceConnection.h"

#include <QString>

#include <memory>

class QSqlDatabase;

namespace quillon {

class WorkspaceDatabase;

// A connection to one workspace file. Each connection opens its own
// database handle under a unique name, so several may be open at once.
class QuillonConnection : public WorkspaceConnection {
public:
    QuillonConnection();
    ~QuillonConnection() override;
    QuillonConnection(const QuillonConnection&) = delete;
    QuillonConnection& operator=(const QuillonConnection&) = delete;

    // The file OpenWorkspace opens; the suite services set it.
    void SetWorkspacePath(const QString& path);
    QString WorkspacePath() const;

    void SetApplicationName(const QString& name) override;
    QString ApplicationName() const;
    // Raises Failure (a "<KelvoError" description) when the file is missing,
    // not a workspace or of a newer schema version.
    void OpenWorkspace() override;
    QString WorkspaceName() const override;
    int ConnectionState() const override;
    void CloseWorkspace() override;
    void BeginBatch() override;
    void CommitBatch() override;
    void RollbackBatch() override;
    bool InBatch() const override;
    void RecordBatchChanges() override;
    WorkspaceChanges BatchChanges() override;

    // The open database; raises Failure when the workspace is not open.
    WorkspaceDatabase& Database();

private:
    QString m_Path;
    QString m_ApplicationName;
    std::unique_ptr<WorkspaceDatabase> m_Database;
};

// The Quillon connection behind an interface reference; raises Failure when
// it is some other kind of connection or not open.
QuillonConnection& AsQuillon(WorkspaceConnection& connection);

}  // namespace quillon
