#pragma once

#include "services/QuillonServices.h"

namespace quillon {

// The suite services of a program with windows: the workspace chooser, the
// error dialog and the About box on top of the services without windows.
class QuillonSuiteServices : public QuillonServices {
public:
    bool ChooseWorkspace(WorkspaceConnection& connection, QWidget* window) override;
    void ShowErrorDialog(const QString& text, const QString& message, const QString& title,
                         QWidget* window) override;
    void ShowAbout(QWidget* window) override;
};

}  // namespace quillon
