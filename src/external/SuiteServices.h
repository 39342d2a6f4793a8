#pragma once

#include <QString>

class QWidget;
class WorkspaceConnection;

// The suite's shared services: settings root, workspace choice, error and
// About dialogs, application titles. Failures are raised as Failure.
class SuiteServices {
public:
    virtual ~SuiteServices() = default;

    // Path of the suite's settings root, backslash separated.
    virtual QString GetSettingsRoot() = 0;
    // Lets the user choose a workspace for the connection; false when cancelled.
    virtual bool ChooseWorkspace(WorkspaceConnection& connection, QWidget* window) = 0;
    // The whole command-line text names the workspace the connection opens.
    virtual void OpenWorkspaceFromCommandLine(WorkspaceConnection& connection,
                                              const QString& text) = 0;
    virtual void ShowErrorDialog(const QString& text, const QString& message, const QString& title,
                                 QWidget* window) = 0;
    virtual void ShowAbout(QWidget* window) = 0;
    virtual QString GetApplicationTitle(const QString& name) = 0;
};
