/*
 * Checks how workspace rows become object sets, how those sets are ordered, and how
 * ClearUntransferred drops what a transfer or import no longer writes. Most tests queue rows on a
 * fake workspace and compare the exact list of calls made; the others use a workspace file created
 * from the demo seed and read back what was stored. The usual path is to read a set, mark the
 * objects that were written, and then call ClearUntransferred, which also takes the marks off so
 * that the set can serve another pass. One large random read is compared with a simple second
 * implementation of the same rules.
 */
#include "transfer/WorkspaceObjectSets.h"

#include "external/DataService.h"
#include "external/Failure.h"
#include "external/WorkspaceConnection.h"
#include "import/ImportPipeline.h"
#include "mapping/NameOrder.h"
#include "model/CSimCase.h"
#include "support/FakeWorkspace.h"
#include "support/TempDir.h"

#include "quillon/engine/EngineFactory.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/SeedLoader.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <vector>

// How gtest prints a read of the fake workspace.
inline void PrintTo(const FakeWorkspace::ObjectRead& r, std::ostream* out) {
    *out << r.view.toStdString() << "/" << r.kind.toStdString() << "/" << r.access.toStdString()
         << "/" << r.caseOid << "/" << r.association.toStdString() << "/[";
    for (const QString& f : r.filter) *out << f.toStdString() << " ";
    *out << "]";
}

namespace {

// A parent of 0 makes the object top level, and the class name serves as the class display name
// too.
WorkspaceObjectRecord Row(qint32 oid, const QString& name, qint32 parent = 0,
                          const QString& className = QStringLiteral("Process Stream")) {
    WorkspaceObjectRecord row;
    row.OID = oid;
    row.Class = className;
    row.Name = name;
    row.CanEdit = true;
    row.Parent = parent;
    row.ClassDisplayName = className;
    return row;
}

WorkspaceObjectRecord MappedRow(qint32 oid, const QString& name, std::vector<qint32> mapped) {
    WorkspaceObjectRecord row = Row(oid, name);
    row.MappedOIDs = WorkspaceList<qint32>(std::move(mapped));
    return row;
}

WorkspaceObjectRecord ComponentRow(qint32 oid, const QString& name, int position) {
    WorkspaceObjectRecord row = Row(oid, name, 0, QStringLiteral("Component"));
    // A component's position is the place of its name in the list, counted from 1. Position 3 for
    // ETHANE gives two empty names and then ETHANE. The position must be at least 1, because
    // back() needs an element.
    std::vector<QString> names(static_cast<size_t>(position));
    names.back() = name;
    row.SimulatorNames = WorkspaceList<QString>(std::move(names));
    return row;
}

WorkspaceList<WorkspaceObjectRecord> Rows(std::vector<WorkspaceObjectRecord> rows) {
    return WorkspaceList<WorkspaceObjectRecord>(std::move(rows));
}

QStringList DisplayNames(const DbObjectSet& set) {
    QStringList names;
    set.ForEach([&](const DbObjectPtr& object) { names << object->DisplayName(); });
    return names;
}

// The keys are listed apart from the display names so that a test can show the two agree.
QStringList Keys(const DbObjectSet& set) {
    QStringList keys;
    set.ForEachKeyed([&](const QString& key, const DbObjectPtr&) { keys << key; });
    return keys;
}

std::vector<qint32> Oids(const OidSet& set) {
    return set.Items();
}

using Read = FakeWorkspace::ObjectRead;

// The object sets on the shared fake workspace: each test says which calls
// it expects, and any other call fails it.
class WorkspaceObjectSets : public ::testing::Test {
protected:
    // Declaration order matters here: the connection and the data service are made from ws, and
    // the references below them bind to the objects the unique_ptrs already hold.
    std::shared_ptr<FakeWorkspace> ws = std::make_shared<FakeWorkspace>();
    std::unique_ptr<WorkspaceConnection> connectionHeld = FakeOpenConnection(ws);
    WorkspaceConnection& connection = *connectionHeld;
    std::unique_ptr<DataService> dataHeld = FakeDataService(ws);
    DataService& data = *dataHeld;
    QStringList expectedCalls;

    // Each answer also expects one GetObjects call, so a test that queues rows and does not read
    // them fails in TearDown.
    void Answer(std::vector<WorkspaceObjectRecord> rows) {
        ws->nextObjects.push_back(Rows(std::move(rows)));
        expectedCalls << "GetObjects";
    }
    void ExpectClear() { expectedCalls << "ClearObjectMappings"; }
    // The clear the workspace was asked for, n counted from 0.
    const FakeWorkspace::MappingsCleared& Cleared(size_t n) {
        // The function returns a reference, so the fallback has to outlive the call. With it, a
        // clear that was not made shows up as a failed check instead of a read past the end.
        static const FakeWorkspace::MappingsCleared none;
        EXPECT_LT(n, ws->mappingClears.size());
        return n < ws->mappingClears.size() ? ws->mappingClears[n] : none;
    }
    // The whole list is compared, so an extra call, a call left out and a changed order all fail
    // the test.
    void TearDown() override { EXPECT_EQ(ws->calls, expectedCalls); }
};

TEST_F(WorkspaceObjectSets, RepeatedNamesAreMadeUniqueByOidIgnoringCase) {
    // The first row to come keeps its plain name. 11 repeats it and becomes "P-1 <F-11>", 12
    // differs only in case and still gets a suffix, and the empty name becomes the suffix alone,
    // "<F-7>".
    Answer({Row(10, "P-1"), Row(11, "P-1"), Row(12, "p-1"), Row(7, "")});
    const DbObjectSet set = GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W",
                                       "Uo Equipment Transfer", "DEMO-01");
    EXPECT_EQ(DisplayNames(set), QStringList({"<F-7>", "P-1", "P-1 <F-11>", "p-1 <F-12>"}));
    EXPECT_EQ(Keys(set), DisplayNames(set));
    ASSERT_NE(set.Find("p-1"), nullptr);
    // Lookup ignores case as well, so "p-1" finds the first object and not the one displayed as
    // "p-1 <F-12>".
    EXPECT_EQ((*set.Find("p-1"))->OID(), 10);
    // The suffix belongs to the display name only; the database name stays as it was read.
    EXPECT_EQ((*set.Find("P-1 <F-11>"))->DatabaseName(), "P-1");
    const CDbObject& unnamed = **set.Find("<F-7>");
    EXPECT_EQ(unnamed.OID(), 7);
    EXPECT_TRUE(unnamed.DatabaseName().isEmpty());
}

TEST_F(WorkspaceObjectSets, ObjectsComeInNameOrderWithAllColumnsRead) {
    WorkspaceObjectRecord locked = Row(30, "P-10", 0, "Pump");
    locked.CanEdit = false;
    locked.ClassDisplayName = "Centrifugal Pump";
    Answer({locked, Row(31, "P-9", 0, "Pump"), Row(32, "A", 0, "Pump")});
    const DbObjectSet set =
        GetBlocks(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
    // Numbers inside names count as numbers: P-9 comes before P-10, which plain text order would
    // turn round.
    EXPECT_EQ(DisplayNames(set), QStringList({"A", "P-9", "P-10"}));
    const CDbObject& pump = **set.Find("P-10");
    EXPECT_EQ(pump.OID(), 30);
    EXPECT_EQ(pump.Class(), "Pump");
    EXPECT_EQ(pump.ClassDisplayName(), "Centrifugal Pump");
    EXPECT_FALSE(pump.CanEdit());
    EXPECT_TRUE((*set.Find("A"))->CanEdit());
    EXPECT_EQ(pump.Parent(), 0);
    EXPECT_EQ(pump.DbIndex(), 1);
    EXPECT_FALSE(pump.Transferred());
}

TEST_F(WorkspaceObjectSets, FilterNamesTheSimulationCaseOnlyForTheMappingAssociations) {
    // Four reads follow, and each needs its own answer even though it is empty.
    for (int i = 0; i < 4; ++i) Answer({});
    EXPECT_TRUE(GetStreams(connection, data, nullptr, -1, "ObjectMapping", "R",
                           "Uo Equipment Transfer", "SIM-1")
                    .IsEmpty());
    EXPECT_TRUE(GetStreams(connection, data, nullptr, -1, "ObjectMapping", "R",
                           "Stream Port Transfer", "SIM-1")
                    .IsEmpty());
    EXPECT_TRUE(GetRunData(connection, data, 5, "Corvane").IsEmpty());
    // The case name is passed here too, but without one of the mapping associations it must not
    // reach the filter.
    EXPECT_TRUE(GetBlocks(connection, data, nullptr, 5, "Corvane", "", "", "SIM-1").IsEmpty());
    // The fields are view, kind, access, case, association and filter, in the order in which
    // PrintTo writes them.
    const std::vector<Read> reads{
        {"ObjectMapping", "Stream", "R", -1, "Uo Equipment Transfer", {"SIM-1"}},
        {"ObjectMapping", "Stream", "R", -1, "Stream Port Transfer", {"SIM-1"}},
        {"Corvane", "RunData", "", 5, "", {}},
        {"Corvane", "Block", "", 5, "", {}}};
    EXPECT_EQ(ws->objectReads, reads);
}

TEST_F(WorkspaceObjectSets, WithASimulationCaseOwnObjectsAndChildrenOfOwnObjectsAreTaken) {
    CSimCase simCase;
    simCase.setName("SIM-1");
    // Only 20 and 24 belong to the case. The other rows can get in only through a parent that
    // belongs to it.
    simCase.AddAssociation(20);
    simCase.AddAssociation(24);
    Answer({Row(20, "T-100", 0, "Column"), Row(21, "T-100 Condenser", 20, "Heater"),
            Row(22, "V-900", 0, "Drum"), Row(23, "Orphan", 99, "Heater"),
            Row(24, "Sub", 20, "Heater"), Row(25, "Grandchild", 21, "Heater")});
    const DbObjectSet set = GetBlocks(connection, data, &simCase, -1, "ObjectMapping", "R",
                                      "Uo Equipment Transfer", "SIM-1");
    // 21: parent associated; 22: parent 0 and not associated; 23: parent unknown;
    // 24: associated itself although its parent is too; 25: its parent 21 is not associated.
    EXPECT_EQ(DisplayNames(set), QStringList({"Sub", "T-100", "T-100 Condenser"}));
    // 24 is in the set in its own right and is still linked as a child of 20.
    EXPECT_EQ(Oids((*set.Find("T-100"))->Children()), (std::vector<qint32>{21, 24}));
    EXPECT_TRUE((*set.Find("T-100 Condenser"))->Children().IsEmpty());
}

TEST_F(WorkspaceObjectSets, ChildBlocksAreLinkedOnlyToTopLevelBlocksOfTheAnswer) {
    // The child rows come before their parents, so linking cannot depend on the order of the
    // answer.
    Answer({Row(25, "Grandchild", 21, "Heater"), Row(21, "Child", 20, "Heater"),
            Row(20, "Top", 0, "Column"), Row(26, "Stray", 77, "Heater")});
    const DbObjectSet set = GetBlocks(connection, data, nullptr, -1, "Corvane", "", "");
    // 25 is not linked because its parent 21 is itself a child, and 26 because no row has OID 77.
    // Both stay in the set, which is why the count is 4.
    EXPECT_EQ(Oids((*set.Find("Top"))->Children()), (std::vector<qint32>{21}));
    EXPECT_TRUE((*set.Find("Child"))->Children().IsEmpty());
    EXPECT_EQ(set.Count(), 4);
}

TEST_F(WorkspaceObjectSets, PortSourcesAreNeverFilteredByTheSimulationCase) {
    // For the Uo association a case without members would leave nothing over. Here both rows must
    // come through, even GAS1 with its parent outside the answer.
    CSimCase simCase;  // no associations at all
    simCase.setName("SIM-1");
    Answer({Row(40, "FEED"), Row(41, "GAS1", 20)});
    const DbObjectSet set = GetStreams(connection, data, &simCase, -1, "ObjectMapping", "R",
                                       "Stream Port Transfer", "SIM-1");
    EXPECT_EQ(DisplayNames(set), QStringList({"FEED", "GAS1"}));
}

TEST_F(WorkspaceObjectSets, MappingViewReadsStoredMappingsOtherViewsReadSimulatorNames) {
    // 0 and -1 are no OIDs and the second 101 is a repeat, so only 101 and 102 are left as
    // references.
    WorkspaceObjectRecord mapped = MappedRow(40, "FEED", {0, 101, 101, -1, 102});
    WorkspaceObjectRecord simulated = Row(41, "GAS1");
    // The last name that is not empty wins: "GAS1-B" stands at place 4, counted from 1, so the
    // index is 4 although "GAS1" comes earlier.
    simulated.SimulatorNames = WorkspaceList<QString>({"", "GAS1", "", "GAS1-B", ""});
    Answer({mapped, simulated});
    DbObjectSet mappingSet =
        GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
    EXPECT_EQ(Oids((*mappingSet.Find("FEED"))->References()), (std::vector<qint32>{101, 102}));
    EXPECT_EQ((*mappingSet.Find("FEED"))->SimulatorReference(), nullptr);
    EXPECT_TRUE((*mappingSet.Find("GAS1"))->References().IsEmpty());

    Answer({mapped, simulated});
    DbObjectSet simulatorSet = GetStreams(connection, data, nullptr, 5, "Corvane", "", "");
    EXPECT_EQ((*simulatorSet.Find("FEED"))->SimulatorReference(), nullptr);
    // The same row had two references in the mapping view. In this view its stored mappings are
    // not read.
    EXPECT_TRUE((*simulatorSet.Find("FEED"))->References().IsEmpty());
    CDbObject& gas = **simulatorSet.Find("GAS1");
    ASSERT_NE(gas.SimulatorReference(), nullptr);
    EXPECT_EQ(gas.SimulatorReference()->SimulatorName(), "GAS1-B");
    EXPECT_EQ(gas.SimulatorReference()->Index(), 4);
    // The reference points back to the very object in the set, not to a copy.
    EXPECT_EQ(gas.SimulatorReference()->Association(), &gas);
}

TEST_F(WorkspaceObjectSets, AFailingReadReachesTheCaller) {
    ws->failGetObjects = true;
    // Answer is not used, so the call is expected by hand; the fake records it even though it
    // fails.
    expectedCalls << "GetObjects";
    // The error has to come out. An empty set would look like a workspace without streams.
    EXPECT_THROW(
        GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer"),
        Failure);
}

TEST(SortObjects, OrdersByTheNamesAndPassesOverEmptyPlaces) {
    DbObjectSet set;
    for (const char* name : {"P-10", "P-9", "A"}) {
        auto object = std::make_shared<CDbObject>();
        object->setDisplayName(name);
        set.Add(object, name);
    }
    // Empty entries and names the set does not hold are skipped. The result stands in name order,
    // not in the order of this list.
    const DbObjectSet sorted = SortObjects(set, {"P-10", "", "P-9", "Missing", "A", ""});
    EXPECT_EQ(DisplayNames(sorted), QStringList({"A", "P-9", "P-10"}));
    EXPECT_TRUE(SortObjects(DbObjectSet(), {"A"}).IsEmpty());
    // Objects whose names are not listed are left out of the result.
    EXPECT_EQ(DisplayNames(SortObjects(set, {"P-9"})), QStringList({"P-9"}));
}

// One side of a mapper tab's transfer: the process streams read with their
// stored mappings, some of them still mapped in the grid at transfer time.
TEST_F(WorkspaceObjectSets, StreamUnmappedBeforeTheTransferLosesItsStoredMapping) {
    // FEED and GAS1 each have a stored mapping and OIL1 has none, which gives one object for each
    // outcome below.
    Answer({MappedRow(40, "FEED", {101}), MappedRow(41, "GAS1", {102}), Row(42, "OIL1")});
    DbObjectSet targets =
        GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
    // GAS1 is still mapped and written by the transfer; FEED's row was
    // removed by hand; OIL1 never had a mapping.
    (*targets.Find("GAS1"))->setTransferred(true);

    ExpectClear();
    // Only an object that is unmarked and holds references is sent. That is FEED, OID 40: GAS1 is
    // marked, and OIL1 has nothing to clear.
    ClearUntransferred(connection, data, targets, "ObjectMapping", "Stream",
                       "Uo Equipment Transfer", 5);
    EXPECT_EQ(Cleared(0).view, "ObjectMapping");
    EXPECT_EQ(Cleared(0).kind, "Stream");
    EXPECT_EQ(Cleared(0).caseOid, 5);
    EXPECT_EQ(Cleared(0).oids, std::vector<qint32>{40});
    EXPECT_EQ(Cleared(0).association, "Uo Equipment Transfer");

    EXPECT_TRUE((*targets.Find("FEED"))->References().IsEmpty());
    EXPECT_EQ(Oids((*targets.Find("GAS1"))->References()), (std::vector<qint32>{102}));
    // The marks go from every object, GAS1 included, or the next pass would still take GAS1 for
    // written.
    targets.ForEach([](const DbObjectPtr& object) { EXPECT_FALSE(object->Transferred()); });

    // The next pass with GAS1 unmapped too clears only GAS1.
    ExpectClear();
    // GAS1 is now unmarked and still holds 102, so it is sent. FEED is not sent again because its
    // references went in the first pass.
    ClearUntransferred(connection, data, targets, "ObjectMapping", "Stream",
                       "Uo Equipment Transfer", 5);
    EXPECT_EQ(Cleared(1).caseOid, 5);
    EXPECT_EQ(Cleared(1).oids, std::vector<qint32>{41});
}

TEST_F(WorkspaceObjectSets, NothingToClearMakesNoWorkspaceCall) {
    // The two objects are passed over for different reasons: OIL1 has no reference, and BTMS is
    // marked as written below.
    Answer({Row(42, "OIL1"), MappedRow(43, "BTMS", {103})});
    DbObjectSet targets =
        GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
    (*targets.Find("BTMS"))->setTransferred(true);
    ClearUntransferred(connection, data, targets, "ObjectMapping", "Stream",
                       "Uo Equipment Transfer", 5);  // TearDown refuses any call
}

TEST_F(WorkspaceObjectSets, AFailingClearIsPassedOver) {
    Answer({MappedRow(40, "FEED", {101})});
    DbObjectSet targets =
        GetStreams(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
    auto other = std::make_shared<CDbObject>();
    other->setOID(44);
    // Locked objects keep their mappings, so without this the added object would not be sent at
    // all.
    other->setCanEdit(true);
    other->AddReference(104);
    targets.Add(other, "X");
    ws->clearMappingsFailure = "locked";
    ExpectClear();
    EXPECT_NO_THROW(ClearUntransferred(connection, data, targets, "ObjectMapping", "Stream",
                                       "Uo Equipment Transfer", 5));
    EXPECT_EQ(Cleared(0).caseOid, 5);
    // Both objects go out in a single call, so one failure covers them together.
    EXPECT_EQ(Cleared(0).oids, (std::vector<qint32>{40, 44}));
    // The references in memory are dropped even though the workspace refused the clear.
    EXPECT_TRUE(other->References().IsEmpty());
}

// What the import does to the components set before it clears it: the
// import's own component loop, on a reader that lists the names.
void WriteComponents(DbObjectSet& components, const QStringList& names, QStringList& writes) {
    // Names take their positions from this list, counted from 1. AddComponents marks the objects
    // it finds and adds RefName(n) and DbName(n), each followed by its value, to the flat list in
    // writes.
    FakeReader reader;
    for (const QString& name : names) reader.components.Add(name);
    ImportPipeline::ComponentObjects written;
    ImportPipeline::AddComponents(reader, reader.components, &components, written, writes);
}

TEST_F(WorkspaceObjectSets, LostRunDataComponentClearsItsOwnPosition) {
    Answer({ComponentRow(201, "WATER", 1), ComponentRow(202, "METHANE", 2),
            ComponentRow(203, "ETHANE", 3)});
    DbObjectSet components = GetRunData(connection, data, 5, "Corvane");
    ASSERT_EQ(components.Count(), 3);
    // The pointer is fetched now so that the same object can be checked again after the clear.
    DbObjectPtr ethane = *components.Find("ETHANE");
    EXPECT_EQ(ethane->DbIndex(), 1);                      // read objects keep DbIndex 1...
    EXPECT_EQ(ethane->SimulatorReference()->Index(), 3);  // ...their position is here

    QStringList writes;
    WriteComponents(components, {"WATER", "METHANE"}, writes);
    // With a list given, the lost reference is cleared by a further entry in writes. No workspace
    // call is made, which TearDown confirms.
    ClearUntransferred(connection, data, components, "Corvane", "RunData", "", 5, &writes);

    // ETHANE's own position is cleared; WATER's reference at position 1 stays.
    EXPECT_EQ(writes, QStringList({"RefName(1)", "WATER", "DbName(1)", "WATER", "RefName(2)",
                                   "METHANE", "DbName(2)", "METHANE", "RefName(3)", ""}));
    EXPECT_EQ(ethane->SimulatorReference(), nullptr);
    components.ForEach([](const DbObjectPtr& object) { EXPECT_FALSE(object->Transferred()); });
    EXPECT_NE((*components.Find("WATER"))->SimulatorReference(), nullptr);
}

TEST_F(WorkspaceObjectSets, LostComponentDoesNotBlankAPositionThisRunWrote) {
    Answer({ComponentRow(201, "WATER", 1), ComponentRow(202, "METHANE", 2),
            ComponentRow(203, "ETHANE", 3), ComponentRow(204, "CO2", 4)});
    DbObjectSet components = GetRunData(connection, data, 5, "Corvane");
    DbObjectPtr methane = *components.Find("METHANE");

    QStringList writes;
    // ETHANE moves up from position 3 to 2 because METHANE is gone from the list.
    WriteComponents(components, {"WATER", "ETHANE"}, writes);
    ClearUntransferred(connection, data, components, "Corvane", "RunData", "", 5, &writes);

    // METHANE sat at 2, which ETHANE now holds; only CO2's position is cleared.
    EXPECT_EQ(writes, QStringList({"RefName(1)", "WATER", "DbName(1)", "WATER", "RefName(2)",
                                   "ETHANE", "DbName(2)", "ETHANE", "RefName(4)", ""}));
    // METHANE loses its reference in memory although no empty value was written for its old
    // position.
    EXPECT_EQ(methane->SimulatorReference(), nullptr);
}

TEST_F(WorkspaceObjectSets, WithoutAListLostComponentsStillLoseTheirReference) {
    Answer({ComponentRow(201, "WATER", 1), ComponentRow(202, "METHANE", 2)});
    DbObjectSet components = GetRunData(connection, data, 5, "Corvane");
    // Without the list there is nowhere to put the empty values and no workspace call is expected,
    // so the references go in memory only.
    ClearUntransferred(connection, data, components, "Corvane", "RunData", "", 5);
    components.ForEach(
        [](const DbObjectPtr& object) { EXPECT_EQ(object->SimulatorReference(), nullptr); });
}

// Streams read for an import carry simulator names, not mappings: only the
// marks change.
TEST_F(WorkspaceObjectSets, ImportedStreamsOnlyLoseTheirMarks) {
    WorkspaceObjectRecord feed = Row(40, "FEED");
    feed.SimulatorNames = WorkspaceList<QString>({"FEED"});
    Answer({feed, Row(41, "GAS1")});
    // FEED is left unmarked, so it would be the one to lose something if simulator names were
    // treated like mappings.
    DbObjectSet streams = GetStreams(connection, data, nullptr, 5, "Corvane", "", "");
    (*streams.Find("GAS1"))->setTransferred(true);
    QStringList writes;
    ClearUntransferred(connection, data, streams, "Corvane", "Stream", "", 5, &writes);
    EXPECT_TRUE(writes.isEmpty());
    // FEED keeps its simulator reference, in contrast to a RunData component in the same state.
    EXPECT_NE((*streams.Find("FEED"))->SimulatorReference(), nullptr);
    streams.ForEach([](const DbObjectPtr& object) { EXPECT_FALSE(object->Transferred()); });
}

// The source tree: as ctest names it, else found from this file's place.
QDir SourceDir() {
    // The environment variable comes first because a path from __FILE__ can be relative to the
    // folder the compiler ran in, and such a path only works from there.
    const QString named = qEnvironmentVariable("SIMIMPORT_SOURCE_DIR");
    if (!named.isEmpty()) return QDir(named);
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    // The file sits two folders below the root, in tests/transfer.
    dir.cd(QStringLiteral("../.."));
    return dir;
}

// The same passes on a real workspace file made from the demo plant's seed.
class WorkspaceObjectSetsOnWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        const QString path = folder.File("plant.qws");
        quillon::CreateWorkspaceFromSeed(SourceDir().filePath("examples/plant/seed.json"), path);
        // The path and the application name are set through the concrete type before opening. Only
        // then does the pointer move into the general connection member.
        auto quillonConnection = std::make_unique<quillon::QuillonConnection>();
        quillonConnection->SetWorkspacePath(path);
        quillonConnection->SetApplicationName("Simulation Importer");
        quillonConnection->OpenWorkspace();
        connection = std::move(quillonConnection);
        data = CreateQuillonDataService();
        // The OID comes from the seed, so the case is looked up by its name. If there is no such
        // case, processCase stays -1 and the assertion below ends the test before its body runs.
        for (const ProcessCaseRecord& row : data->GetProcessCases(*connection))
            if (row.Name == "Design") processCase = row.OID;
        ASSERT_GT(processCase, 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, so the connection may still be
        // null.
        if (connection) connection->CloseWorkspace();
    }

    qint32 Write(const QString& usage, qint32 oid, const QStringList& pairs) {
        std::vector<AttributeRow> rows;
        // Names and values alternate, so the loop takes two entries at a time. A last name without
        // a value is left out.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            rows.push_back(AttributeRow{pairs[i], pairs[i + 1], QString()});
        QString reply;
        // RunData is written with "Global" as the next argument, while other usages repeat their
        // own name there.
        return data->WriteView(*connection, "Corvane", usage, usage == "RunData" ? "Global" : usage,
                               oid, processCase, rows, reply);
    }

    qint32 WriteStream(const QString& name) {
        // An OID of -1 has the workspace create the stream, and the call returns the new OID,
        // which the tests use from then on.
        return Write("Stream", -1, {"RefName", name, "TEMP", "300", "DbName", name});
    }

    // The OIDs the workspace recorded ClearObjectMappings for, in order.
    std::vector<qint32> ClearedOids() {
        std::vector<qint32> oids;
        // The audit log is read by SQL because it shows which objects were really sent. A reread
        // of the streams would show only the end state.
        for (const auto& row : quillon::AsQuillon(*connection)
                                   .Database()
                                   .Rows("SELECT oid FROM audit_log WHERE call_name ="
                                         " 'ClearObjectMappings' ORDER BY entry"))
            oids.push_back(row[0].toInt());
        return oids;
    }

    // Declared first, so the folder outlives the connection to the workspace file inside it.
    TempDir folder;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<DataService> data;
    qint32 processCase = -1;
};

TEST_F(WorkspaceObjectSetsOnWorkspace, LostComponentLeavesTheOtherReferencesInPlace) {
    Write("RunData", 1,
          {"RefName(1)", "WATER", "DbName(1)", "WATER", "RefName(2)", "METHANE", "DbName(2)",
           "METHANE", "RefName(3)", "ETHANE", "DbName(3)", "ETHANE"});
    DbObjectSet components = GetRunData(*connection, *data, processCase, "Corvane");
    // The set is in name order, although the components were written at positions 1 to 3 as WATER,
    // METHANE, ETHANE.
    ASSERT_EQ(DisplayNames(components), QStringList({"ETHANE", "METHANE", "WATER"}));

    // The next results no longer have ETHANE.
    QStringList writes;
    // The import, the clear and the write must come in this order: the clear adds RefName(3) with
    // an empty value to the list, and the write then stores all of it at once.
    WriteComponents(components, {"WATER", "METHANE"}, writes);
    ClearUntransferred(*connection, *data, components, "Corvane", "RunData", "", processCase,
                       &writes);
    Write("RunData", 1, writes);

    const DbObjectSet after = GetRunData(*connection, *data, processCase, "Corvane");
    // ETHANE remains as an object of the workspace; only its simulator reference is gone, as the
    // last check shows.
    ASSERT_EQ(after.Count(), 3);
    const CSimObject* water = (*after.Find("WATER"))->SimulatorReference();
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->SimulatorName(), "WATER");
    // WATER at position 1 is the one at risk, since read objects have a DbIndex of 1 whatever
    // their position. Clearing by DbIndex would have blanked it.
    EXPECT_EQ(water->Index(), 1);
    ASSERT_NE((*after.Find("METHANE"))->SimulatorReference(), nullptr);
    EXPECT_EQ((*after.Find("ETHANE"))->SimulatorReference(), nullptr);
}

TEST_F(WorkspaceObjectSetsOnWorkspace, SimulationCaseStreamsWithRepeatedNames) {
    const qint32 feed = WriteStream("FEED");
    // The workspace takes this as a stream of its own, but the name equals FEED when case is
    // ignored.
    const qint32 feedAgain = WriteStream("feed");
    const qint32 gas = WriteStream("GAS1");
    const qint32 other = WriteStream("OIL1");  // another case's stream
    ASSERT_GT(other, 0);
    CSimCase simCase;
    simCase.setName("SIM-1");
    simCase.setOID(data->SaveSimulationCase(*connection, -1, "SIM-1", {feed, feedAgain, gas}));
    // The filter looks at the associations held in memory, so they are filled with the same
    // members that were saved.
    for (qint32 member : {feed, feedAgain, gas}) simCase.AddAssociation(member);

    const DbObjectSet streams =
        GetStreams(*connection, *data, &simCase, processCase, "Corvane", "", "", "SIM-1");
    // The second feed gets its OID as a suffix because the first one holds the name. It sorts
    // after GAS1, since capitals come before small letters here.
    EXPECT_EQ(DisplayNames(streams),
              QStringList({"FEED", "GAS1", QStringLiteral("feed <F-%1>").arg(feedAgain)}));
    const CDbObject& first = **streams.Find("FEED");
    EXPECT_EQ(first.OID(), feed);
    ASSERT_NE(first.SimulatorReference(), nullptr);
    EXPECT_EQ(first.SimulatorReference()->SimulatorName(), "FEED");
    EXPECT_EQ(first.SimulatorReference()->Index(), 1);

    const DbObjectSet all = GetStreams(*connection, *data, nullptr, processCase, "Corvane", "", "");
    // Without a case there is no filter, so OIL1 is there as well and the count is 4.
    EXPECT_EQ(all.Count(), 4);
}

// A mapper tab's transfer on the demo plant: FEED and GAS1 were mapped
// when the mapper loaded; the user removed FEED's row before Transfer.
TEST_F(WorkspaceObjectSetsOnWorkspace, UnmappedStreamLosesItsStoredMappingInTheWorkspace) {
    const qint32 simFeed = WriteStream("FEED");
    const qint32 simGas = WriteStream("GAS1");
    const qint32 simOil = WriteStream("OIL1");
    CSimCase simCase;
    simCase.setName("SIM-1");
    simCase.setOID(data->SaveSimulationCase(*connection, -1, "SIM-1", {simFeed, simGas, simOil}));
    for (qint32 member : {simFeed, simGas, simOil}) simCase.AddAssociation(member);

    // These are the plant's own process streams, read only to learn their OIDs; the simulation
    // streams written above have the same names.
    DbObjectSet targets = GetStreams(*connection, *data, nullptr, processCase, "ObjectMapping", "W",
                                     "Uo Equipment Transfer", "SIM-1");
    const qint32 feed = (*targets.Find("FEED"))->OID();
    const qint32 gas = (*targets.Find("GAS1"))->OID();
    // The two transfers store the mappings that the mapper is supposed to find when it loads.
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                processCase, processCase, {simFeed}, {feed});
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                processCase, processCase, {simGas}, {gas});

    // The mapper loads.
    DbObjectSet sources = GetStreams(*connection, *data, &simCase, -1, "ObjectMapping", "R",
                                     "Uo Equipment Transfer", "SIM-1");
    // The set is read again because the first read came before the transfers and holds no
    // mappings.
    targets = GetStreams(*connection, *data, nullptr, processCase, "ObjectMapping", "W",
                         "Uo Equipment Transfer", "SIM-1");
    EXPECT_EQ(DisplayNames(sources), QStringList({"FEED", "GAS1", "OIL1"}));
    EXPECT_EQ(Oids((*targets.Find("FEED"))->References()), (std::vector<qint32>{simFeed}));
    EXPECT_TRUE((*targets.Find("OIL1"))->References().IsEmpty());

    // Transfer writes GAS1 only, then each side is finished.
    data->TransferObjectResults(*connection, "ObjectMapping", "Stream", "Uo Equipment Transfer",
                                processCase, processCase, {simGas}, {gas});
    (*sources.Find("GAS1"))->setTransferred(true);
    (*targets.Find("GAS1"))->setTransferred(true);
    // Each side is cleared on its own. The sources belong to no process case, so they go with -1,
    // as they were read.
    ClearUntransferred(*connection, *data, sources, "ObjectMapping", "Stream",
                       "Uo Equipment Transfer", -1);
    ClearUntransferred(*connection, *data, targets, "ObjectMapping", "Stream",
                       "Uo Equipment Transfer", processCase);

    // One OID comes from each side, the source first. GAS1 is not in the list because it was
    // marked on both sides.
    EXPECT_EQ(ClearedOids(), (std::vector<qint32>{simFeed, feed}));  // OIL1 is never sent
    // Read from the workspace once more, because the sets in memory would look the same if the
    // clear had not been stored.
    const DbObjectSet reread = GetStreams(*connection, *data, nullptr, processCase, "ObjectMapping",
                                          "W", "Uo Equipment Transfer", "SIM-1");
    EXPECT_TRUE((*reread.Find("FEED"))->References().IsEmpty());
    EXPECT_EQ(Oids((*reread.Find("GAS1"))->References()), (std::vector<qint32>{simGas}));
    EXPECT_TRUE((*reread.Find("OIL1"))->References().IsEmpty());
}

TEST_F(WorkspaceObjectSetsOnWorkspace, PortSourcesAreNotNarrowedToTheSimulationCase) {
    CSimCase simCase;
    simCase.setName("SIM-1");
    // The case has one member, so a filter by case would leave a single stream, or none.
    simCase.AddAssociation(WriteStream("FEED"));
    const DbObjectSet portSources = GetStreams(*connection, *data, &simCase, -1, "ObjectMapping",
                                               "R", "Stream Port Transfer", "SIM-1");
    const DbObjectSet portTargets =
        GetStreams(*connection, *data, nullptr, processCase, "ObjectMapping", "W",
                   "Stream Port Transfer", "SIM-1");
    // Every process stream of the plant, none of them a member of the case.
    EXPECT_GE(portSources.Count(), 20);
    EXPECT_TRUE(portSources.Contains("Steam Supply"));
    EXPECT_TRUE(portSources.Contains("FEED"));
    // The class shows that this is the plant's own FEED and not the stream written above.
    EXPECT_EQ((*portSources.Find("FEED"))->Class(), "Primary Stream");
    EXPECT_TRUE(portTargets.Contains("V-100 IN"));
    const QStringList names = DisplayNames(portSources);
    // The names are compared with a sorted copy, which checks the order without listing the
    // plant's streams here.
    QStringList sorted = names;
    SortStrings(sorted, false);
    EXPECT_EQ(names, sorted);
}

// What a read of these rows must give, worked out the plain way: names made
// unique in the order read, every display name sorted as text, and each
// sorted name looked up by its exact text.
struct ExpectedObject {
    // The key is also the expected display name. The comparison covers the children in their
    // order, so a child linked twice or out of turn counts as a difference.
    QString key;
    qint32 oid;
    std::vector<qint32> children;
    bool operator==(const ExpectedObject&) const = default;
};

std::vector<ExpectedObject> PlainRead(const std::vector<WorkspaceObjectRecord>& rows) {
    // Holds the folded names, so two names that differ only in case count as the same.
    QSet<QString> taken;
    QStringList names;
    QHash<QString, size_t> byName;  // the row that took the name
    QHash<qint32, size_t> firstTopLevel;
    QSet<qint32> childSeen;
    std::vector<size_t> childRows;
    for (size_t r = 0; r < rows.size(); ++r) {
        const WorkspaceObjectRecord& row = rows[r];
        QString name = row.Name;
        // A row named P-5 with OID 1007 becomes "P-5 <F-1007>" when P-5 is taken. A row without a
        // name gets just "<F-1007>", with no blank in front.
        if (name.isEmpty() || taken.contains(FoldKey(name)))
            name =
                (name.isEmpty() ? QString() : name + ' ') + "<F-" + QString::number(row.OID) + '>';
        // An OID can occur in several rows. The first top-level row with it receives the children,
        // and a child OID counts once, by its first row. Both are noted before the name check, so
        // they hold even for a row that is dropped below.
        if (row.Parent < 1 && !firstTopLevel.contains(row.OID)) firstTopLevel.insert(row.OID, r);
        if (row.Parent >= 1 && !childSeen.contains(row.OID)) {
            childSeen.insert(row.OID);
            childRows.push_back(r);
        }
        names << name;
        // The suffixed name can be taken too. With one row read three times, the first gets the
        // name, the second the suffixed name, and the third is left out.
        if (taken.contains(FoldKey(name))) continue;
        taken.insert(FoldKey(name));
        byName.insert(name, r);
    }
    std::vector<std::vector<qint32>> children(rows.size());
    // Links are made after all rows are seen, so a child may come before its parent. A parent that
    // is absent, or is itself a child, gets no link.
    for (size_t c : childRows)
        if (firstTopLevel.contains(rows[c].Parent))
            children[firstTopLevel.value(rows[c].Parent)].push_back(rows[c].OID);
    SortStrings(names, false);
    std::vector<ExpectedObject> out;
    QSet<QString> added;
    for (const QString& name : names) {
        // The list still has the names of dropped rows. One with the same text as an earlier name
        // is stopped by added, and one that differs in case is not in byName.
        if (!byName.contains(name) || added.contains(FoldKey(name))) continue;
        added.insert(FoldKey(name));
        const size_t r = byName.value(name);
        out.push_back({name, rows[r].OID, children[r]});
    }
    return out;
}

TEST_F(WorkspaceObjectSets, LargeReadsGiveThePlainOrderWithRepeatsCaseVariantsAndBlanks) {
    // The stems differ in case only, in digits, or are empty, so that names clash often and the
    // order of numbers and letters is put to use.
    static const char* stems[] = {"P-", "p-", "E-", "Feed", "FEED", "B1.", "007", ""};
    // The seeds are constant, so a failure comes back on the next run, and the message names the
    // seed.
    for (unsigned seed : {1u, 2u}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> stem(0, 7), number(0, 900), odd(0, 29);
        std::vector<WorkspaceObjectRecord> rows;
        for (int i = 0; i < 12000; ++i) {
            // About one row in thirty gets an OID from 1 to 901, where repeats are likely. The
            // others get 1000 + i, which no other row number gives.
            const qint32 oid = odd(random) == 0 ? number(random) + 1 : 1000 + i;
            QString name =
                QString::fromLatin1(stems[stem(random)]) + QString::number(number(random));
            switch (odd(random)) {
                case 0:
                    name.clear();
                    break;
                case 1:  // a name that is another one's suffixed form
                    // Row 5 takes the suffix <F-1006>, usually the OID of row 6. If row 6 repeats
                    // the plain name, its suffixed form is already gone.
                    name += QStringLiteral(" <F-%1>").arg(1000 + i + 1);
                    break;
                case 2:
                    // Here the suffix points to the row before and is in small letters, so it
                    // clashes only when case is ignored.
                    name = name.toLower() + QStringLiteral(" <f-%1>").arg(1000 + i - 1);
                    break;
                case 3:  // the same row read three times: the third has no name left
                    if (!rows.empty()) {
                        // The argument is an element of the vector that may have to grow;
                        // push_back is required to cope with that.
                        rows.push_back(rows.back());
                        rows.push_back(rows.back());
                    }
                    break;
                default:
                    break;
            }
            // About one row in ten gets a parent from 1000 to 1900. That may be a top-level row,
            // another child or an OID no row has, so all three cases of linking occur.
            const qint32 parent = odd(random) < 3 ? 1000 + number(random) : 0;
            rows.push_back(Row(oid, name, parent, QStringLiteral("Pump")));
        }
        // Worked out from the same rows before the read, without using any of the code under test
        // for the names' uniqueness or the links.
        const std::vector<ExpectedObject> expected = PlainRead(rows);
        Answer(rows);
        const DbObjectSet set =
            GetBlocks(connection, data, nullptr, 5, "ObjectMapping", "W", "Uo Equipment Transfer");
        std::vector<ExpectedObject> got;
        set.ForEachKeyed([&](const QString& key, const DbObjectPtr& object) {
            EXPECT_EQ(object->DisplayName(), key);
            got.push_back({key, object->OID(), Oids(object->Children())});
        });
        // The sizes must agree before the loop, which indexes both lists with one counter.
        ASSERT_EQ(got.size(), expected.size()) << seed;
        // ASSERT stops at the first difference; one shifted entry would otherwise report thousands
        // of failures.
        for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << seed << " " << i;
    }
}

}  // namespace
