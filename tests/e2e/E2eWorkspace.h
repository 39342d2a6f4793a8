#pragma once

#include "../quillon/engine/ScratchWorkspace.h"
#include "external/DataService.h"
#include "external/WorkspaceConnection.h"
#include "support/TempDir.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace quillon {
class WorkspaceDatabase;
}

// What one run of the batch program did.
struct BatchRun {
    int exitCode = -1;
    QString stdErr;
    QString stdOut;
};

// A demo-plant workspace created from the seed in a scratch folder, the batch
// program run on it, and the workspace opened again to see what landed.
class DemoWorkspace {
public:
    DemoWorkspace();
    ~DemoWorkspace();

    QString Path() const { return m_Path; }
    QString File(const QString& name) const { return m_Dir.File(name); }

    BatchRun Import(const QStringList& arguments);
    // Any command of the batch program on this workspace.
    BatchRun Run(const QString& command, const QStringList& arguments);

    // Opens the workspace (after the batch closed it).
    void Open();
    WorkspaceConnection& Connection() { return *m_Connection; }
    DataService& Data() { return *m_Data; }
    quillon::WorkspaceDatabase& Db();

    qint32 ProcessCase(const QString& name);
    // The simulation objects of an application and kind, name -> OID.
    std::vector<std::pair<QString, qint32>> SimObjects(const QString& application,
                                                       const QString& kind);
    qint32 SimObject(const QString& application, const QString& kind, const QString& name);
    std::optional<QString> Result(qint32 oid, qint32 caseOid, const QString& attribute,
                                  int component = 0);
    int ResultCount(qint32 oid, qint32 caseOid);

private:
    TempDir m_Dir;
    // A file, or a server database on the PostgreSQL run.
    ScratchWorkspace m_Scratch{m_Dir, QStringLiteral("plant.qws")};
    QString m_Path;
    std::unique_ptr<WorkspaceConnection> m_Connection;
    std::unique_ptr<DataService> m_Data;
};

QString SourceFile(const QString& relative);
QString BinaryFile(const QString& relative);

// The environment the batch runs in: its own user settings file, the
// installed machine settings, no display.
QProcessEnvironment BatchEnvironment(const QString& userSettings);
// The arguments of `simimport-batch import` on a workspace.
QStringList BatchImportArguments(const QString& workspace, const QStringList& arguments);
