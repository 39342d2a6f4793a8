/*
 * Gives each engine test its own workspace, built from the demo seed, with short helpers to write
 * to it and look into it. SetUp creates the workspace, opens it and then creates the services, and
 * the helpers that touch the workspace share that one connection. WriteSim goes through the data
 * service while Result and ObjectOid read the tables with SQL, so a test compares what a call did
 * with what was stored.
 */
#pragma once

#include "ScratchWorkspace.h"
#include "external/Failure.h"
#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/WorkspaceCheck.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

inline QString DemoSeedPath() {
    return QDir(QStringLiteral(QUILLON_SOURCE_DIR)).filePath("examples/plant/seed.json");
}

// A demo-plant workspace (a scratch file or server database), opened
// through the factory functions as the program opens it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = scratch.Name();
        quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
        connection = Open(path);
        data = CreateQuillonDataService();
        objects = CreateQuillonObjectService();
    }

    // The path and application name are set before OpenWorkspace. The cast by reference throws
    // std::bad_cast if the factory hands out another kind of connection.
    static std::unique_ptr<WorkspaceConnection> Open(const QString& file) {
        auto opened = CreateQuillonConnection();
        auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*opened);
        quillon.SetWorkspacePath(file);
        quillon.SetApplicationName("KelvoSimImporter");
        quillon.OpenWorkspace();
        return opened;
    }

    quillon::WorkspaceDatabase& Db() { return quillon::AsQuillon(*connection).Database(); }

    qint32 CaseOid(const QString& name) {
        for (const auto& row : data->GetProcessCases(*connection))
            if (row.Name == name) return row.OID;
        // ADD_FAILURE records the failure and carries on, so it can stand in a function that
        // returns a value.
        ADD_FAILURE() << "no process case " << name.toStdString();
        return -1;
    }

    // The OID of the object with that name (first by OID), -1 when none.
    qint32 ObjectOid(const QString& name) {
        // MIN over no rows still yields one row holding NULL, hence the isNull test.
        const QVariant oid = Db().Scalar("SELECT MIN(oid) FROM objects WHERE name = ?", {name});
        return oid.isNull() ? -1 : oid.toInt();
    }

    std::optional<QString> Result(qint32 oid, qint32 caseOid, const QString& attribute,
                                  int component = 0) {
        const QVariant value = Db().Scalar(
            "SELECT value FROM results WHERE oid = ? AND case_oid = ? AND attribute = ? AND"
            " component_index = ?",
            {oid, caseOid, attribute, component});
        // An invalid value means no such row, which keeps a missing result apart from one stored
        // as empty text.
        if (!value.isValid()) return std::nullopt;
        return value.toString();
    }

    qint32 WriteSim(const QString& usage, const QString& appClass, const QString& name,
                    std::vector<AttributeRow> rows, qint32 caseOid, QString* reply = nullptr,
                    qint32 oid = -1, const QString& application = "Corvane") {
        // The name is used only for a new object; with an OID given it is ignored.
        if (oid == -1) rows.push_back({"DbName", name, ""});
        QString text;
        const qint32 written =
            data->WriteView(*connection, application, usage, appClass, oid, caseOid, rows, text);
        if (reply) *reply = text;
        return written;
    }

    void ExpectClean() {
        const QStringList faults = quillon::CheckWorkspace(Db());
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
    }

    // Members are destroyed in reverse order, so the services and the connection go before the
    // scratch workspace and its directory.
    TempDir dir;
    ScratchWorkspace scratch{dir, QStringLiteral("plant.qws")};
    QString path;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<DataService> data;
    std::unique_ptr<ObjectService> objects;
};

// Runs the call and answers the Failure's description ("" when none was raised).
template <typename F>
QString FailureOf(F&& call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return {};
}
