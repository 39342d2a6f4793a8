#pragma once

#include "external/SuiteServices.h"

namespace quillon {

// The suite services that need no windows: the settings root, the
// workspace a command line names, application titles. Choosing a workspace
// and the error and About dialogs need the suite's dialogs
// (QuillonSuiteServices); here they fail with a description.
class QuillonServices : public SuiteServices {
public:
    QString GetSettingsRoot() override;
    bool ChooseWorkspace(WorkspaceConnection& connection, QWidget* window) override;
    void OpenWorkspaceFromCommandLine(WorkspaceConnection& connection,
                                      const QString& text) override;
    void ShowErrorDialog(const QString& text, const QString& message, const QString& title,
                         QWidget* window) override;
    void ShowAbout(QWidget* window) override;
    QString GetApplicationTitle(const QString& name) override;
};

// The workspace path a command line names: the whole text, trimmed, with
// one pair of surrounding double quotes removed.
QString WorkspacePathOfCommandLine(const QString& text);

// The connection as the engine's own; raises Failure for any other.
class QuillonConnection;
QuillonConnection& QuillonOf(WorkspaceConnection& connection);

}  // namespace quillon
