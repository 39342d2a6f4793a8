// A child process for the crash and concurrency tests: writes simulation
// streams of 30 attributes each into a workspace, one WriteView per object,
// and prints each OID once its write has returned.
//   quillon_test_writer <workspace> <count> <name prefix>
#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillon_test_writer <workspace> <count> <prefix>\n");
        return 2;
    }
    auto connection = CreateQuillonConnection();
    auto& quillon = dynamic_cast<quillon::QuillonConnection&>(*connection);
    quillon.SetWorkspacePath(QString::fromLocal8Bit(argv[1]));
    quillon.SetApplicationName("quillon_test_writer");
    auto data = CreateQuillonDataService();
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    try {
        quillon.OpenWorkspace();
        qint32 caseOid = -1;
        for (const auto& row : data->GetProcessCases(*connection))
            if (row.Name == "Design") caseOid = row.OID;
        for (int i = 0; i < count; ++i) {
            std::vector<AttributeRow> rows;
            for (int a = 1; a <= 30; ++a)
                rows.push_back({QStringLiteral("COMPFLOW(%1)").arg(a), QString::number(i + a), ""});
            rows.push_back({"DbName", QStringLiteral("%1-%2").arg(prefix).arg(i), ""});
            QString reply;
            const qint32 oid = data->WriteView(*connection, "Corvane", "Stream", "Stream", -1,
                                               caseOid, rows, reply);
            std::printf("%d\n", oid);
            std::fflush(stdout);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
