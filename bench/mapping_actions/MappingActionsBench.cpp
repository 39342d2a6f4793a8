// Maps 20,000 sources one by one onto 20,000 targets through MapSelected,
// then unmaps every row through UnMapRow, on the Streams tab's models, and
// prints the time against as many inserts and erases of a hash map in the
// same run.
#include "app/Reporter.h"
#include "mapping/MapperModel.h"
#include "mapping/MappingActions.h"
#include "mapping/NameOrder.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kItems = 20000;

// Answers Ok without waiting for anyone, so the run cannot stall on a question. The text is still
// printed, because no message is expected here.
class SilentReporter : public Reporter {
public:
    Answer Message(Kind, const QString& text, const QString&, Buttons) override {
        std::printf("unexpected message: %s\n", qPrintable(text));
        return Answer::Ok;
    }
    void ShowFailure(const QString&) override {}
    void Status(const QString&) override {}
    void Progress(qint64, qint64) override {}
};

std::vector<QString> Names(const QString& prefix) {
    std::vector<QString> names;
    for (int i = 1; i <= kItems; ++i) names.push_back(prefix + QString::number(i));
    SortStrings(names);
    return names;
}

// Keys each object by its display name and numbers the OIDs from 1 in the order of the names.
// Sources and targets therefore carry the same OID values, each within its own set.
std::unique_ptr<DbObjectSet> Objects(const std::vector<QString>& names, const QString& cls) {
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

struct Times {
    double map = 0;
    double unmap = 0;
};

// Builds a fresh model for every call and times only the two loops of actions. Generating names,
// filling the sets and lists, and checking the outcome stay outside the clock.
Times RunActions() {
    SilentReporter reporter;
    MapperModel mapper(reporter);
    mapper.QuillonClasses = std::make_unique<QuillonClassSet>();
    auto entry = std::make_shared<CQuillonClass>(QStringLiteral("SimStream"), false,
                                                 QStringLiteral("SimStream"));
    // These class names have to agree with the ones passed to Objects below, as this entry is what
    // declares the two classes mappable to each other.
    entry->AddMappableClass(QStringLiteral("ProcessStream"), false, QStringLiteral("Process"));
    mapper.QuillonClasses->Add(entry, entry->Name());
    TabModel& tab = mapper.Tab(TabKind::Stream);
    const std::vector<QString> sources = Names(QStringLiteral("S-"));
    const std::vector<QString> targets = Names(QStringLiteral("P-"));
    tab.SetSources(Objects(sources, QStringLiteral("SimStream")));
    tab.SetTargets(Objects(targets, QStringLiteral("ProcessStream")));
    // The lists get the same sorted names the objects were stored under, so each entry has its
    // object in the set.
    tab.SourceList().SetEntries(sources);
    tab.TargetList().SetEntries(targets);

    Times times;
    auto start = std::chrono::steady_clock::now();
    // The engineer clicks the first source and the first target, then Map.
    for (int i = 0; i < kItems; ++i) {
        // Index 0 is a new pair on every pass because mapped names leave both lists. The check
        // after the loop expects the source list to be empty and one row per pair.
        tab.SourceList().SelectOnly(0);
        tab.TargetList().SelectOnly(0);
        MappingActions::MapSelected(tab);
    }
    times.map = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (tab.Table().Rows() != kItems || tab.SourceList().ListCount() != 0)
        std::printf("mapping went wrong: %d rows\n", tab.Table().Rows());

    start = std::chrono::steady_clock::now();
    // A row is selected only once, within the timed part. The loop relies on UnMapRow leaving a
    // row selected for the next call.
    MappingActions::SelectGridRow(tab, tab.Table().Rows());
    for (int i = 0; i < kItems; ++i) MappingActions::UnMapRow(tab);
    times.unmap = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Compares contents and order, not just counts: each name has to return to its sorted place. A
    // mismatch is only printed, and the times are still returned.
    if (tab.SourceList().Entries() != QStringList(sources.begin(), sources.end()) ||
        tab.TargetList().Entries() != QStringList(targets.begin(), targets.end()))
        std::printf("unmapping went wrong: %d sources back\n", tab.SourceList().ListCount());
    return times;
}

// Sorting the names is left out of the time, while converting each QString to a std::u16string key
// is included, for the inserts and again for the erases.
double RunHashMap() {
    const std::vector<QString> sources = Names(QStringLiteral("S-"));
    const std::vector<QString> targets = Names(QStringLiteral("P-"));
    const auto start = std::chrono::steady_clock::now();
    std::unordered_map<std::u16string, std::u16string> map;
    for (int i = 0; i < kItems; ++i)
        map.emplace(sources[static_cast<size_t>(i)].toStdU16String(),
                    targets[static_cast<size_t>(i)].toStdU16String());
    for (int i = 0; i < kItems; ++i) map.erase(sources[static_cast<size_t>(i)].toStdU16String());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Times best{1e9, 1e9};
    double baseline = 1e9;
    for (int round = 0; round < 3; ++round) {
        const Times t = RunActions();
        // The minimum is kept for each figure separately, so the best map and unmap times may come
        // from different rounds.
        best.map = std::min(best.map, t.map);
        best.unmap = std::min(best.unmap, t.unmap);
        baseline = std::min(baseline, RunHashMap());
    }
    // The ratio sets both actions together against the hash map: 30 ms of mapping and 20 ms of
    // unmapping over a 5 ms baseline would print 10.
    std::printf(
        "20,000 MapSelected %.1f ms, 20,000 UnMapRow %.1f ms; 20,000 hash-map inserts and erases "
        "%.2f ms; ratio %.0f\n",
        best.map * 1e3, best.unmap * 1e3, baseline * 1e3, (best.map + best.unmap) / baseline);
    return 0;
}
