/*
 * Feeds the seed loader good and faulty JSON and looks at the workspace it builds or refuses to
 * build. The demo seed is the sound starting point: one test builds it and counts what is stored,
 * while the parameterized faults each spoil one place in it, write the result to a file and expect
 * a failure that names the file and the JSON path. Two further tests cover a derivation cycle,
 * text that is not JSON and a workspace that already exists.
 */
#include "EngineFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>

namespace {

// Reports an unreadable file with EXPECT because the fatal ASSERT form returns without a value and
// so cannot stand in a function that returns one.
QJsonObject DemoSeed() {
    QFile file(DemoSeedPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString Write(const TempDir& dir, const QJsonObject& seed) {
    const QString path = dir.File("seed.json");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(seed).toJson());
    return path;
}

TEST(SeedLoader, TheDemoSeedBuildsTheDemoPlant) {
    TempDir dir;
    // Declared after the folder and before the open database, so the database closes first, then
    // the scratch workspace goes, and the folder last.
    const ScratchWorkspace scratch(dir, "plant.qws");
    const QString& path = scratch.Name();
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), path);
    auto db = quillon::WorkspaceDatabase::Open(path, false);
    EXPECT_TRUE(quillon::CheckWorkspace(*db).isEmpty());
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM objects WHERE usage = 'Block'").toInt(), 15);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM objects WHERE usage = 'Stream'").toInt(), 25);
    EXPECT_GE(
        db->Scalar("SELECT COUNT(*) FROM objects WHERE usage = 'Stream' AND editable = 0").toInt(),
        3);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM process_cases").toInt(), 2);
    // Every Corvane block model code has a class.
    for (const char* code : {"TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL",
                             "NONEQCOL", "LLECOL", "HXSIMPLE", "HXSHELL", "HXMULTI", "CMPSINGLE",
                             "CMPMULTI", "DRUM2", "DRUM3", "CENTPUMP", "CENTRIF"})
        for (const char* application : {"Corvane", "Brantel", "Pellora"})
            EXPECT_TRUE(db->Scalar("SELECT class_name FROM simulation_classes WHERE application ="
                                   " ? AND application_class = ?",
                                   {application, code})
                            .isValid())
                << application << " " << code;
}

// One fault: what names the test, spoil makes the change to the seed, and path is the JSON path
// the failure has to contain.
struct BadSeed {
    const char* what;
    std::function<void(QJsonObject&)> spoil;
    const char* path;
};

class SeedFaults : public ::testing::TestWithParam<BadSeed> {};

TEST_P(SeedFaults, AFaultyseedNamesItsJsonPathAndLeavesNoWorkspace) {
    TempDir dir;
    QJsonObject seed = DemoSeed();
    GetParam().spoil(seed);
    const QString seedPath = Write(dir, seed);
    const ScratchWorkspace scratch(dir, "bad.qws");
    const QString failure =
        FailureOf([&] { quillon::CreateWorkspaceFromSeed(seedPath, scratch.Name()); });
    EXPECT_TRUE(failure.contains(seedPath)) << failure.toStdString();
    EXPECT_TRUE(failure.contains(GetParam().path)) << failure.toStdString();
    // On a server the scratch database stays until the end of the test, so this means that no
    // table was left in it.
    EXPECT_FALSE(scratch.Exists());
}

template <typename F>
std::function<void(QJsonObject&)> InArray(const char* key, int index, F change) {
    // QJson arrays and objects are taken out as values, so a change to item touches nothing else
    // until it is put back into the array and the array back into the seed.
    return [=](QJsonObject& seed) {
        QJsonArray array = seed[key].toArray();
        QJsonObject item = array[index].toObject();
        change(item);
        array[index] = item;
        seed[key] = array;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SeedFaults,
    ::testing::Values(
        BadSeed{"format", [](QJsonObject& s) { s["format"] = "other"; }, "$.format"},
        BadSeed{"version", [](QJsonObject& s) { s["version"] = 2; }, "$.version"},
        BadSeed{"unknown member", [](QJsonObject& s) { s["colour"] = "red"; }, "$.colour"},
        BadSeed{
            "attribute type",
            InArray("classes", 3,
                    [](QJsonObject& c) {
                        // Replaces the whole attribute list, so the wrong type sits at index 0
                        // whatever the class held before.
                        c["attributes"] = QJsonArray{QJsonObject{{"name", "X"}, {"type", "Float"}}};
                    }),
            "$.classes[3].attributes[0].type"},
        BadSeed{"missing base",
                InArray("classes", 4, [](QJsonObject& c) { c["base"] = "Nowhere"; }),
                "$.classes[4].base"},
        BadSeed{"mapping class",
                InArray("classMappings", 2, [](QJsonObject& m) { m["target"] = "Nowhere"; }),
                "$.classMappings[2].target"},
        BadSeed{"object class", InArray("objects", 7, [](QJsonObject& o) { o["class"] = 5; }),
                "$.objects[7].class"},
        BadSeed{
            "result type",
            InArray("objects", 0,
                    [](QJsonObject& o) {
                        o["results"] = QJsonObject{{"Design", QJsonObject{{"DESIGNPRES", "high"}}}};
                    }),
            "$.objects[0].results.Design.DESIGNPRES"},
        BadSeed{"result case",
                InArray("objects", 0,
                        [](QJsonObject& o) {
                            // The value is a number this time and the case name is at fault, so
                            // the path stops at Winter.
                            o["results"] = QJsonObject{{"Winter", QJsonObject{{"DESIGNPRES", 1}}}};
                        }),
                "$.objects[0].results.Winter"}),
    [](const ::testing::TestParamInfo<BadSeed>& param) {
        // Parameterized test names may not hold spaces, so only letters and digits are kept:
        // "unknown member" becomes unknownmember. Names must also be unique, so two faults may not
        // differ in spaces or punctuation alone.
        std::string name;
        for (const char* c = param.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

TEST(SeedLoader, ADerivationCycleIsRefused) {
    TempDir dir;
    // Both bases exist, so the fault is not a missing base; following A to B leads back to A.
    QJsonObject seed{
        {"format", "quillon-seed"},
        {"version", 1},
        {"classes", QJsonArray{QJsonObject{{"name", "A"}, {"usage", "Block"}, {"base", "B"}},
                               QJsonObject{{"name", "B"}, {"usage", "Block"}, {"base", "A"}}}}};
    const ScratchWorkspace scratch(dir, "w.qws");
    const QString failure =
        FailureOf([&] { quillon::CreateWorkspaceFromSeed(Write(dir, seed), scratch.Name()); });
    EXPECT_TRUE(failure.contains("derive from itself")) << failure.toStdString();
}

TEST(SeedLoader, NotJsonAndAnExistingWorkspaceAreRefused) {
    TempDir dir;
    const QString seedPath = dir.File("seed.json");
    QFile file(seedPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    const ScratchWorkspace fresh(dir, "w.qws");
    EXPECT_TRUE(FailureOf([&] {
                    quillon::CreateWorkspaceFromSeed(seedPath, fresh.Name());
                }).contains("not valid JSON"));
    EXPECT_FALSE(fresh.Exists());
    const ScratchWorkspace scratch(dir, "existing.qws");
    const QString& existing = scratch.Name();
    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), existing);
    // Opens the workspace anew at each call, so the count comes from what is stored and this
    // helper keeps no connection open during the second build.
    const auto objects = [&] {
        return quillon::WorkspaceDatabase::Open(existing, false)
            ->Scalar("SELECT COUNT(*) FROM objects")
            .toInt();
    };
    const int before = objects();
    const qint64 size = QFileInfo(existing).size();
    EXPECT_TRUE(FailureOf([&] {
                    quillon::CreateWorkspaceFromSeed(DemoSeedPath(), existing);
                }).contains("already exists"));
    EXPECT_EQ(objects(), before);
    // The name is a file path only on SQLite, so the size can be compared only there.
    if (!TestOnServer()) {
        EXPECT_EQ(QFileInfo(existing).size(), size);
    }
    EXPECT_TRUE(
        quillon::CheckWorkspace(*quillon::WorkspaceDatabase::Open(existing, false)).isEmpty());
}

}  // namespace
