#include "suite/WorkspaceChooser.h"

#include "quillon/engine/ServerAddress.h"
#include "suite/RecentWorkspaces.h"
#include "ui/ModalUi.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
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
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    layout->addWidget(m_Recent);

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
    connect(m_Recent, &QListWidget::currentRowChanged, this,
            [this](int row) { m_Open->setEnabled(row >= 0); });
    connect(m_Recent, &QListWidget::itemDoubleClicked, this, &WorkspaceChooser::AcceptSelected);
    connect(m_Open, &QPushButton::clicked, this, &WorkspaceChooser::AcceptSelected);
    connect(browse, &QPushButton::clicked, this, &WorkspaceChooser::Browse);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (m_Recent->count() > 0) m_Recent->setCurrentRow(0);
    resize(520, 300);
}

void WorkspaceChooser::AcceptSelected() {
    QListWidgetItem* item = m_Recent->currentItem();
    if (!item) return;
    m_Chosen = item->data(Qt::UserRole).toString();
    accept();
}

void WorkspaceChooser::Browse() {
    const QString folder = m_Recent->count() > 0
                               ? QFileInfo(m_Recent->item(0)->data(Qt::UserRole).toString()).path()
                               : QString();
    const auto chosen = Modal().OpenFileName(
        this, QStringLiteral("Open Workspace"),
        QStringLiteral("Quillon workspaces (*.qws)|*.qws|All files (*.*)|*.*"), folder, QString());
    if (!chosen) return;
    m_Chosen = *chosen;
    accept();
}

}  // namespace quillon
