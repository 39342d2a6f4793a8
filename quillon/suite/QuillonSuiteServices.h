#pragma once

#include "external/SuiteServices.h"

namespace quillon {

class QuillonSuiteServices : public SuiteServices {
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

}  // namespace quillon
