// A child process for the crash and concurrency tests: writes simulation
// streams of 30 attributes each into a workspace, one WriteView per object,
// and prints each OID once its write has returned.
//   quillon_test_writer <workspace> <count> <name prefix> [mixed|unit]
// With "mixed" it also links, maps, groups and deletes what it wrote, the
// way an import and a transfer do; with "unit" it writes everything in one
// unit of work, committed at the end. Exits 3 on a StorageFailure.
#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: quillon_test_writer <workspace> <count> <prefix> [mixed|unit]\n");
        return 2;
    }
    auto connection = CreateQuillonConnection();
    auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
    quillon.SetWorkspacePath(QString::fromLocal8Bit(argv[1]));
    quillon.SetApplicationName("quillon_test_writer");
    auto data = CreateQuillonDataService();
    auto objects = CreateQuillonObjectService();
    const bool mixed = argc == 5 && QByteArray(argv[4]) == "mixed";
    const bool unit = argc == 5 && QByteArray(argv[4]) == "unit";
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    try {
        quillon.OpenWorkspace();
        qint32 caseOid = -1;
        for (const auto& row : data->GetProcessCases(*connection))
            if (row.Name == "Design") caseOid = row.OID;
        qint32 processStream = -1;
        if (mixed)
            for (const auto& row : data->GetObjects(*connection, "ObjectMapping", "Stream", "W",
                                                    caseOid, "Uo Equipment Transfer", {}))
                if (row.Name == "OIL1") processStream = row.OID;
        if (unit) connection->BeginBatch();
        for (int i = 0; i < count; ++i) {
            std::vector<AttributeRow> rows;
            for (int a = 1; a <= 30; ++a)
                rows.push_back({QStringLiteral("COMPFLOW(%1)").arg(a), QString::number(i + a), ""});
            rows.push_back({"DbName", QStringLiteral("%1-%2").arg(prefix).arg(i), ""});
            QString reply;
            const qint32 oid = data->WriteView(*connection, "Corvane", "Stream", "Stream", -1,
                                               caseOid, rows, reply);
            if (mixed) {
                static qint32 block = -1;
                static std::vector<qint32> written;
                if (block < 0)
                    block =
                        data->WriteView(*connection, "Corvane", "Block", "DRUM3", -1, caseOid,
                                        {{"DUTY", "1", ""}, {"DbName", prefix + "-B", ""}}, reply);
                data->SetConnectivity(*connection, oid, block, 0, "OUT", "");
                data->TransferObjectResults(*connection, "ObjectMapping", "Stream",
                                            "Uo Equipment Transfer", caseOid, caseOid, {oid},
                                            {processStream});
                written.push_back(oid);
                if (written.size() > 20) written.erase(written.begin());
                data->SaveSimulationCase(*connection, -1, prefix, written);
                if (i % 3 == 2) {
                    objects->DeleteWorkspaceObjects(*connection, {written.front()});
                    written.erase(written.begin());
                }
            }
            std::printf("%d\n", oid);
            std::fflush(stdout);
        }
        if (unit) connection->CommitBatch();
    } catch (const StorageFailure& failure) {
        // The workspace can no longer be written: said apart from other failures.
        std::fprintf(stderr, "storage failure %d: %s\n", static_cast<int>(failure.Reason()),
                     failure.what());
        return 3;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
