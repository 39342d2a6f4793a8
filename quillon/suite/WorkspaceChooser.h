#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace quillon {

// The suite's workspace chooser: the recent workspaces, a server workspace's
// postgresql:// URI, and Browse for a workspace file.
class WorkspaceChooser : public QDialog {
    Q_OBJECT
public:
    explicit WorkspaceChooser(QWidget* parent = nullptr);

    QString ChosenPath() const { return m_Chosen; }
    // Browse for a *.qws file; a chosen file accepts the dialog.
    void Browse();

private:
    void AcceptSelected();

    QListWidget* m_Recent = nullptr;
    QLineEdit* m_Server = nullptr;
    QPushButton* m_Open = nullptr;
    QString m_Chosen;
};

}  // namespace quillon
