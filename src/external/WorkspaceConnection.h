#pragma once

#include <QString>

// The connection to one workspace of the engineering database. Which file
// it opens is chosen by SuiteServices (ChooseWorkspace or
// OpenWorkspaceFromCommandLine) before OpenWorkspace is called.
class WorkspaceConnection {
public:
    virtual ~WorkspaceConnection() = default;

    static constexpr int kStateOpen = 3;

    virtual void SetApplicationName(const QString& name) = 0;
    virtual void OpenWorkspace() = 0;
    virtual QString WorkspaceName() const = 0;
    virtual int ConnectionState() const = 0;
    virtual void CloseWorkspace() = 0;
};
