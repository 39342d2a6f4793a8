// 1. AutoMap of 50,000 sources onto 50,000 targets of the same names (in
//    shuffled order and other letter case) against a plain hash join of the
//    same names. Goal: at most 3.
// 2. The mapper's load of a workspace with 50,000 objects per side and tab
//    against the raw GetObjects reads of the same six sets. Goal: at most 2.
// Rounds alternate between the two sides; the fastest round of each counts.
#include "app/Reporter.h"
#include "external/DataService.h"
#include "mapping/AutoMap.h"
#include "mapping/MapperModel.h"
#include "mapping/NameOrder.h"
#include "transfer/MappingDataLoad.h"

#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Keeps the measured code free of windows: messages and failures are printed on stdout, each
// message is answered with Ok, and status and progress calls do nothing, so they add next to
// nothing to the times.
class QuietReporter : public Reporter {
public:
    Answer Message(Kind, const QString& text, const QString&, Buttons) override {
        std::printf("message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    void ShowFailure(const QString& description) override {
        // Cut to 200 characters, so a long description does not bury the results.
        std::printf("failure: %s\n", qPrintable(description.left(200)));
    }
    void Status(const QString&) override {}
    void Progress(qint64, qint64) override {}
};

// Numbers run from 1 to n: Names(3, "S-") gives S-1, S-2 and S-3.
QStringList Names(int n, const QString& prefix) {
    QStringList names;
    for (int i = 1; i <= n; ++i) names << prefix + QString::number(i);
    return names;
}

// Gives the objects OIDs from 1 in the order of the names and files each under its name, so the
// names must match those later put in the tab's lists.
std::unique_ptr<DbObjectSet> Objects(const QStringList& names, const QString& cls) {
    auto set = std::make_unique<DbObjectSet>();
    qint32 oid = 1;
    for (const QString& name : names) {
        auto object = std::make_shared<CDbObject>();
        object->setDisplayName(name);
        object->setClass(cls);
        object->setOID(oid++);
        set->Add(object, name);
    }
    return set;
}

// Builds a new mapper for each round, because AutoMap uses up the lists it maps from. Only the
// AutoMap call is timed, not the setup or the check after it.
double AutoMapRound(const QStringList& sources, const QStringList& targets) {
    QuietReporter reporter;
    MapperModel mapper(reporter);
    mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
    auto entry =
        std::make_shared<CQuillonClass>(QStringLiteral("Sim"), false, QStringLiteral("Sim"));
    // The class of the sources must allow the class of the targets, "Sim" to "Proc", or there
    // would be no pair to map.
    entry->AddMappableClass(QStringLiteral("Proc"), false, QStringLiteral("Proc"));
    mapper.QuillonClasses->Add(entry, entry->Name());
    TabModel& tab = mapper.Tab(TabKind::Stream);
    tab.SetSources(Objects(sources, QStringLiteral("Sim")));
    tab.SetTargets(Objects(targets, QStringLiteral("Proc")));
    // The lists hold the names that are still unmapped; they are filled from the same names as the
    // object sets above.
    tab.SourceList().SetEntries(sources);
    tab.TargetList().SetEntries(targets);
    QElapsedTimer clock;
    clock.start();
    AutoMap(tab);
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Each source has exactly one target of its name, so a right result has one row per source and
    // an empty target list.
    if (tab.Table().Rows() != sources.size() || tab.TargetList().ListCount() != 0)
        std::printf("auto-map went wrong: %d rows\n", tab.Table().Rows());
    return took;
}

// The yardstick for AutoMap: the least work that still pairs the names, one pass to fill a hash
// and one to look names up.
double HashJoinRound(const QStringList& sources, const QStringList& targets) {
    QElapsedTimer clock;
    clock.start();
    QHash<QString, int> byName;
    // Room is reserved up front, so the time holds no rehashing.
    byName.reserve(targets.size());
    // Upper case makes the keys meet: "Stream-7" and "STREAM-7" both become "STREAM-7".
    for (int i = 0; i < targets.size(); ++i) byName.insert(targets[i].toUpper(), i);
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(static_cast<size_t>(sources.size()));
    for (int i = static_cast<int>(sources.size()) - 1; i >= 0; --i) {
        const auto it = byName.constFind(sources[i].toUpper());
        if (it != byName.constEnd()) pairs.emplace_back(i, *it);
    }
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // Checking the pairs also uses the result, so the join cannot be dropped as dead work.
    if (pairs.size() != static_cast<size_t>(sources.size())) std::printf("join went wrong\n");
    return took;
}

// A seed with the demo plant's classes and n objects of each side of each tab.
QString WriteSeed(const QString& folder, int n) {
    // Only the "objects" list of the demo seed is replaced further down; its classes and other
    // entries are carried over as they are.
    QFile demo(QStringLiteral(SIMIMPORT_SEED_PATH));
    demo.open(QIODevice::ReadOnly);
    QJsonObject seed = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonArray objects;
    // A fixed start value, so repeated runs shuffle alike and their times can be compared.
    std::mt19937 random(7);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    // Adds one object for each number from 1 to n under the given class, reshuffled for each call
    // so the sets do not arrive in matching order.
    auto add = [&](const QString& prefix, const QString& cls) {
        std::shuffle(order.begin(), order.end(), random);
        for (int i : order)
            objects.append(QJsonObject{{"name", prefix + QString::number(i)}, {"class", cls}});
    };
    // Five sets of n objects: 50,000 per set makes 250,000 in the seed. Streams and ports share
    // the names S-1 to S-n and are told apart by class.
    add(QStringLiteral("S-"), QStringLiteral("Simulation Stream"));
    add(QStringLiteral("S-"), QStringLiteral("Process Stream"));
    add(QStringLiteral("B-"), QStringLiteral("Sim Flash Drum"));
    add(QStringLiteral("B-"), QStringLiteral("Vessel"));
    add(QStringLiteral("S-"), QStringLiteral("Material Port"));
    seed[QStringLiteral("objects")] = objects;
    const QString path = folder + QStringLiteral("/large.json");
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QJsonDocument(seed).toJson(QJsonDocument::Compact));
    // The file is flushed and closed when out goes out of scope, before the caller reads it by
    // this path.
    return path;
}

// What both sides of the load benchmark share. design stays -1 until RunLoad finds the process
// case.
struct Workspace {
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<DataService> data;
    qint32 design = -1;
};

// The baseline for LoadRound: it makes the object reads on the same connection but builds no
// mapper from them.
double RawReadsRound(Workspace& ws) {
    const QString view = QStringLiteral("ObjectMapping");
    const QString uo = QStringLiteral("Uo Equipment Transfer");
    const QString sp = QStringLiteral("Stream Port Transfer");
    struct Read {
        QString kind, access, association;
        qint32 caseOid;
    };
    // The "R" reads pass -1 as the case and the "W" reads pass the design case, for streams and
    // blocks under one association and for streams again under the other.
    const Read reads[] = {{"Stream", "R", uo, -1},        {"Block", "R", uo, -1},
                          {"Stream", "W", uo, ws.design}, {"Block", "W", uo, ws.design},
                          {"Stream", "R", sp, -1},        {"Stream", "W", sp, ws.design}};
    QElapsedTimer clock;
    clock.start();
    qsizetype rows = 0;
    for (const Read& r : reads)
        rows +=
            ws.data
                ->GetObjects(*ws.connection, view, r.kind, r.access, r.caseOid, r.association, {})
                .Count();
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (rows == 0) std::printf("nothing read\n");
    return took;
}

double LoadRound(Workspace& ws, int n) {
    QuietReporter reporter;
    MapperModel mapper(reporter);
    // The source only borrows the connection and the data service, so the workspace must stay open
    // during the load.
    MapperLoadSource source{ws.connection.get(), ws.data.get(), nullptr, QString(), ws.design};
    QElapsedTimer clock;
    clock.start();
    LoadDatabaseObjects(mapper, source);
    const double took = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // WriteSeed made n vessels, so any other count on the Block tab's target side means the load
    // does not stand for the stated size.
    if (mapper.Tab(TabKind::Block).TargetList().ListCount() != n)
        std::printf("load went wrong: %d equipment listed\n",
                    mapper.Tab(TabKind::Block).TargetList().ListCount());
    return took;
}

void RunAutoMap(int n, int rounds) {
    // The two sides differ in letter case only, and each is shuffled on its own, so position gives
    // no hint of a match.
    QStringList sources = Names(n, QStringLiteral("Stream-"));
    QStringList targets = Names(n, QStringLiteral("STREAM-"));
    std::mt19937 random(42);
    std::shuffle(sources.begin(), sources.end(), random);
    std::shuffle(targets.begin(), targets.end(), random);
    // Starts far above any real round, in seconds, so the first round replaces it.
    double autoMap = 1e9, join = 1e9;
    for (int round = 0; round < rounds; ++round) {
        autoMap = std::min(autoMap, AutoMapRound(sources, targets));
        join = std::min(join, HashJoinRound(sources, targets));
    }
    std::printf("AutoMap of %d onto %d: %.1f ms; hash join %.1f ms; ratio %.2f (goal 3)\n", n, n,
                autoMap * 1e3, join * 1e3, autoMap / join);
}

void RunLoad(int n, int rounds) {
    // Declared before ws, so it is destroyed after it: the folder is deleted only once the
    // connection is gone.
    QTemporaryDir folder;
    Workspace ws;
    const QString workspacePath = folder.path() + QStringLiteral("/large.qws");
    quillon::CreateWorkspaceFromSeed(WriteSeed(folder.path(), n), workspacePath);
    // Held by its concrete type while the path and name are set, then handed to ws, which knows it
    // only as a WorkspaceConnection.
    auto connection = std::make_unique<quillon::QuillonConnection>();
    connection->SetWorkspacePath(workspacePath);
    connection->SetApplicationName(QStringLiteral("Simulation Importer"));
    connection->OpenWorkspace();
    ws.connection = std::move(connection);
    ws.data = CreateQuillonDataService();
    // Without a case of this name design stays -1, and the "W" reads would then run without the
    // intended case.
    for (const ProcessCaseRecord& row : ws.data->GetProcessCases(*ws.connection))
        if (row.Name == QLatin1String("Design")) ws.design = row.OID;
    double load = 1e9, raw = 1e9;
    for (int round = 0; round < rounds; ++round) {
        // The raw reads go first in each round, so the load does not have to warm the cache for
        // them.
        raw = std::min(raw, RawReadsRound(ws));
        load = std::min(load, LoadRound(ws, n));
    }
    std::printf(
        "Load of %d objects per side into the three tabs: %.1f ms; raw GetObjects of the "
        "six sets %.1f ms; ratio %.2f (goal 2)\n",
        n, load * 1e3, raw * 1e3, load / raw);
    ws.connection->CloseWorkspace();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is not a number converts to 0 and is raised to 10, as is any smaller count.
    const int n = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    // A second argument "automap" or "load" runs that part alone (for a profiler).
    const QString part = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int rounds = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 3;
    // Each test rules out only the other part's name, so an empty or different text runs both.
    if (part != QLatin1String("load")) RunAutoMap(n, rounds);
    if (part != QLatin1String("automap")) RunLoad(n, rounds);
    return 0;
}
