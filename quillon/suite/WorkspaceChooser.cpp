/*
 * Lets the user pick a workspace from the recent list, by typing a server URI or by browsing for a
 * file. Each of the three ways stores its choice in m_Chosen before accepting the dialog, so the
 * caller reads the path after an accepted run. Cancelling leaves the path empty.
 */
#include "suite/WorkspaceChooser.h"

#include "quillon/engine/ServerAddress.h"
#include "services/RecentWorkspaces.h"
#include "ui/ModalUi.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quillon {

WorkspaceChooser::WorkspaceChooser(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WorkspaceChooser"));
    setWindowTitle(QStringLiteral("Open Workspace"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Recent workspaces:"), this));
    m_Recent = new QListWidget(this);
    m_Recent->setObjectName(QStringLiteral("lstRecent"));
    for (const QString& path : RecentWorkspaces()) {
        // A server workspace is named by its database.
        const QString name = IsServerWorkspace(path)
                                 ? QUrl(path).path().section(QLatin1Char('/'), -1)
                                 : QFileInfo(path).fileName();
        auto* item = new QListWidgetItem(name + QStringLiteral("  —  ") + path, m_Recent);
        // AcceptSelected and Browse read the full path back from this role, so it must be set on
        // each item.
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    layout->addWidget(m_Recent);
    layout->addWidget(new QLabel(QStringLiteral("Or a workspace on a server:"), this));
    m_Server = new QLineEdit(this);
    m_Server->setObjectName(QStringLiteral("txtServer"));
    // The password comes from libpq's password file, never from here.
    m_Server->setPlaceholderText(QStringLiteral("postgresql://user@host/database"));
    layout->addWidget(m_Server);

    auto* buttons = new QDialogButtonBox(this);
    m_Open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    m_Open->setObjectName(QStringLiteral("btnOpen"));
    QPushButton* browse =
        buttons->addButton(QStringLiteral("&Browse..."), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);

    m_Open->setEnabled(false);
    // Open needs a selected row or server text that is more than blanks; both inputs run this same
    // test when they change.
    const auto enable = [this] {
        m_Open->setEnabled(m_Recent->currentRow() >= 0 || !m_Server->text().trimmed().isEmpty());
    };
    connect(m_Recent, &QListWidget::currentRowChanged, this, enable);
    connect(m_Server, &QLineEdit::textChanged, this, enable);
    connect(m_Recent, &QListWidget::itemDoubleClicked, this, &WorkspaceChooser::AcceptSelected);
    // The button box's own accepted signal is left unconnected, so Open closes the dialog only
    // once AcceptSelected has stored a choice.
    connect(m_Open, &QPushButton::clicked, this, &WorkspaceChooser::AcceptSelected);
    connect(browse, &QPushButton::clicked, this, &WorkspaceChooser::Browse);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // This comes after the connections so that the row change runs the test above and enables
    // Open.
    if (m_Recent->count() > 0) m_Recent->setCurrentRow(0);
    resize(520, 300);
}

void WorkspaceChooser::AcceptSelected() {
    // Typed server text wins over the list, where a row is usually still selected from the start.
    if (const QString server = m_Server->text().trimmed(); !server.isEmpty()) {
        m_Chosen = server;
        accept();
        return;
    }
    QListWidgetItem* item = m_Recent->currentItem();
    // With neither text nor a current row the dialog simply stays open.
    if (!item) return;
    m_Chosen = item->data(Qt::UserRole).toString();
    accept();
}

void WorkspaceChooser::Browse() {
    // The folder of the latest workspace file (a server's URI has none).
    QString folder;
    // The loop stops at the first entry that is not a server. With a server first and /work/a.qws
    // second, the file dialog starts in /work; with servers only, the folder stays empty.
    for (int i = 0; i < m_Recent->count() && folder.isEmpty(); ++i) {
        const QString recent = m_Recent->item(i)->data(Qt::UserRole).toString();
        if (!IsServerWorkspace(recent)) folder = QFileInfo(recent).path();
    }
    const auto chosen = Modal().OpenFileName(
        this, QStringLiteral("Open Workspace"),
        QStringLiteral("Quillon workspaces (*.qws)|*.qws|All files (*.*)|*.*"), folder, QString());
    // A cancelled file dialog returns to the chooser with its state unchanged.
    if (!chosen) return;
    m_Chosen = *chosen;
    accept();
}

}  // namespace quillon
