/*
 * Runs imports against the recording workspace and checks what was written, in which order, and
 * what the window and its error report hold afterwards. A pipeline test fills the scripted reader
 * and the failure switches first, then calls Run, which carries out the whole import, and then
 * reads the logs. Objects are compared through the OIDs the workspace answered, so the checks
 * don't depend on fixed object numbers. Attribute building, object bookkeeping and the case update
 * are also tested by direct calls, without a run.
 */
#include "ImportFixture.h"

#include "import/DbConnection.h"

#include "app/frmMain.h"
#include "app/frmReport.h"
#include "import/ImportPipelineAttributes.h"
#include "import/ImportPipelineCase.h"
#include "import/ImportPipelineObjects.h"

#include <QDomDocument>

namespace {

// Builds a whole expected list, so one comparison covers content, order and length.
QStringList Strings(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromLatin1(s);
    return out;
}

class ImportPipelineTest : public ImportFixture {
protected:
    // Stores each component's results under the same plain name that it is listed by, as
    // GetComponent looks them up that way. Call it before Run, which takes over the component
    // list.
    void DemoComponents() {
        for (const char* c : {"A", "B", "C"}) {
            reader->components.Add(QString::fromLatin1(c));
            reader->componentResults.insert(
                QString::fromLatin1(c), {{Result(QStringLiteral("MW"), QStringLiteral("18"))}, {}});
        }
    }
};

// All components travel in one write on object 1, after the three run attributes. Three components
// with three attributes each bring the row count to 12, and the number in brackets is the
// component's place in the reader's list, so "DbName(2)" belongs to B.
TEST_F(ImportPipelineTest, RunDataListsRunInfoThenEachComponentInOrder) {
    DemoComponents();
    Run();
    const auto runData = ws.WritesOf(QStringLiteral("RunData"));
    ASSERT_EQ(runData.size(), 2u);  // the components, then the completion stamp
    const auto& w = runData[0];
    EXPECT_EQ(w.oidGiven, 1);
    EXPECT_EQ(w.appClass, QStringLiteral("Global"));
    EXPECT_EQ(w.view, QStringLiteral("Brantel"));
    // The process case the fixture's Run passes, not the simulation case, which is only saved
    // after the objects are known.
    EXPECT_EQ(w.caseOid, 7);
    EXPECT_EQ(w.Names(),
              Strings({"RunName", "RunDate", "RunDescription", "MW(1)", "RefName(1)", "DbName(1)",
                       "MW(2)", "RefName(2)", "DbName(2)", "MW(3)", "RefName(3)", "DbName(3)"}));
    EXPECT_EQ(w.Value(QStringLiteral("RunName")), QStringLiteral("DEMO-01"));
    EXPECT_EQ(w.Value(QStringLiteral("DbName(2)")), QStringLiteral("B"));
}

// The case can only be saved once its members have OIDs, so the members are compared with the
// numbers answered by the earlier writes: streams in reader order, then the block.
TEST_F(ImportPipelineTest, NewCaseCreatesEveryObjectAndSavesTheirOidsAsTheCase) {
    reader->AddStream(QStringLiteral("FEED"),
                      {Result(QStringLiteral("TEMP"), QStringLiteral("300"))});
    reader->AddStream(QStringLiteral("GAS1"));
    reader->AddBlock(QStringLiteral("V-100"), QStringLiteral("DRUM3"));
    Run();

    const auto streams = ws.WritesOf(QStringLiteral("Stream"));
    const auto blocks = ws.WritesOf(QStringLiteral("Block"));
    ASSERT_EQ(streams.size(), 2u);
    ASSERT_EQ(blocks.size(), 1u);
    // An oid of -1 asks the workspace to create the object.
    EXPECT_EQ(streams[0].oidGiven, -1);
    EXPECT_EQ(streams[0].appClass, QStringLiteral("Stream"));
    EXPECT_EQ(streams[0].Names(), Strings({"TEMP", "RefName", "DbName"}));
    EXPECT_EQ(streams[0].Value(QStringLiteral("DbName")), QStringLiteral("FEED"));
    EXPECT_EQ(blocks[0].appClass, QStringLiteral("DRUM3"));
    // For a new object the naming attributes follow the results, with DbName at the end.
    EXPECT_EQ(blocks[0].Names().last(), QStringLiteral("DbName"));

    ASSERT_EQ(ws.savedCases.size(), 1u);
    EXPECT_EQ(ws.savedCases[0].oidGiven, -1);
    EXPECT_EQ(ws.savedCases[0].name, QStringLiteral("Sim A"));
    const std::vector<qint32> members{streams[0].oidAnswered, streams[1].oidAnswered,
                                      blocks[0].oidAnswered};
    EXPECT_EQ(ws.savedCases[0].members, members);

    const SimCasePtr active = main->ActiveSimCase();
    ASSERT_TRUE(active);
    // The first number the recording workspace gives to a new case; the window must take over that
    // answer and not keep the -1 it sent.
    EXPECT_EQ(active->OID(), 500);
    EXPECT_EQ(active->AssociationCount(), 3);
    EXPECT_NE(active->AssociationItem(OidKey(blocks[0].oidAnswered)), -1);
}

// Covers the three ways an object can fare: "feed" matches row 40 and is updated, "NEW" matches
// nothing and is created, and "OLD" gets no results and must not be written.
TEST_F(ImportPipelineTest, ExistingCaseUpdatesMatchedObjectsAndLeavesMissingOnesAlone) {
    ws.objectsByKind[QStringLiteral("Stream")] = WorkspaceList<WorkspaceObjectRecord>(
        {ObjectRow(40, QStringLiteral("FEED")), ObjectRow(41, QStringLiteral("OLD"))});
    ws.objectsByKind[QStringLiteral("Block")] =
        WorkspaceList<WorkspaceObjectRecord>({ObjectRow(50, QStringLiteral("V-100"))});
    // The members repeat the OIDs of the rows prepared above, so the case and the workspace agree
    // on what already exists.
    auto simCase = DbConnection::MakeSimCase(9, QStringLiteral("Sim A"), {40, 41, 50});
    reader->AddStream(QStringLiteral("feed"));  // matched without regard to case
    reader->AddStream(QStringLiteral("NEW"));
    reader->AddBlock(QStringLiteral("V-100"), QStringLiteral("DRUM3"));
    Run(9, simCase);

    const auto streams = ws.WritesOf(QStringLiteral("Stream"));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].oidGiven, 40);
    // An update leaves the database name out, so the object keeps "FEED" although the simulator
    // spells it "feed".
    EXPECT_FALSE(streams[0].Names().contains(QStringLiteral("DbName")));
    EXPECT_EQ(streams[1].oidGiven, -1);
    const auto blocks = ws.WritesOf(QStringLiteral("Block"));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].oidGiven, 50);
    // Goes through every write and not just those to streams, so that OLD is not touched under
    // another usage either.
    for (const auto& w : ws.writes) EXPECT_NE(w.oidGiven, 41);

    const auto& sets = main->Import();
    ASSERT_TRUE(sets.SimStreams);
    const DbObjectPtr* old = sets.SimStreams->Find(QStringLiteral("OLD"));
    ASSERT_TRUE(old);
    EXPECT_FALSE((*old)->Transferred());
    // FEED, OLD and NEW: the created stream joins the set, and the missing one stays in it with
    // its transferred flag off.
    EXPECT_EQ(sets.SimStreams->Count(), 3);
    EXPECT_EQ(ws.savedCases.at(0).oidGiven, 9);
    EXPECT_EQ(main->ActiveSimCase(), nullptr);  // not among the listed cases of this window
}

// One refused stream must cost only that stream: the other objects are written, the completion
// stamp follows and the error lands in the report.
TEST_F(ImportPipelineTest, AWriteFailureIsRecordedAndTheRunGoesOn) {
    reader->AddStream(QStringLiteral("FEED"));
    reader->AddStream(QStringLiteral("GAS1"));
    reader->AddBlock(QStringLiteral("V-100"), QStringLiteral("DRUM3"));
    // The stream is new, so the switch goes by its DbName; an existing one would need the "#oid"
    // form.
    ws.failWriteNames.insert(QStringLiteral("FEED"));
    Run();

    // Both attempts count, since the recording workspace logs a write before refusing it.
    EXPECT_EQ(ws.WritesOf(QStringLiteral("Stream")).size(), 2u);
    EXPECT_EQ(ws.WritesOf(QStringLiteral("Block")).size(), 1u);
    EXPECT_EQ(ws.WritesOf(QStringLiteral("RunData")).back().Names(), Strings({"TransferComplete"}));
    EXPECT_TRUE(lastReport.contains(
        QStringLiteral("<WriteView OID=\"-1\" Name=\"FEED\"><Att Type=\"Object\" Name=\"FEED\">"
                       "<KelvoError Desc=\"Failed to transfer object results\"/>disk full while "
                       "writing FEED</Att></WriteView>")))
        << lastReport.toStdString();
    // Parses the complete report, because text from the failure is built into it and the fragment
    // above says nothing about the rest being well-formed.
    QDomDocument doc;
    EXPECT_TRUE(bool(doc.setContent(lastReport)));
    // The failed stream is not a member of the case.
    EXPECT_EQ(ws.savedCases.at(0).members.size(), 2u);
}

// Blocks are grouped by error text, even when another block lies between them: T-100 and T-200
// share the first message although E-101 was read in between. Messages follow the order in which
// each error first appeared.
TEST_F(ImportPipelineTest, TwoBlocksWithOneErrorAreNamedInOneMessage) {
    reader->AddBlock(QStringLiteral("T-100"), QStringLiteral("TRAYCOL"), {},
                     {QStringLiteral("Column does not converge")});
    reader->AddBlock(QStringLiteral("E-101"), QStringLiteral("HXSHELL"), {},
                     {QStringLiteral("Temperature cross")});
    reader->AddBlock(QStringLiteral("T-200"), QStringLiteral("TRAYCOL"), {},
                     {QStringLiteral("Column does not converge")});
    // One answer for each message box the run is expected to raise.
    modal->messageAnswers = {MsgAnswer::Ok, MsgAnswer::Ok};
    Run();
    const auto messages = modal->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, QStringLiteral("The following error: \r\n    Column does not "
                                               "converge\r\noccurred for blocks: T-100, T-200"));
    EXPECT_EQ(messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(messages[1].text, QStringLiteral("The following error: \r\n    Temperature "
                                               "cross\r\noccurred for blocks: E-101"));
}

// The log copies the mode at each call, which makes the temporary change visible: the stamp was
// written with 0, while the workspace is back at 1 afterwards. The reader lists no objects here,
// so the stamp is due even for an empty run.
TEST_F(ImportPipelineTest, CompletionStampIsWrittenInWriteModeZeroAndTheModeRestored) {
    ws.writeMode = 1;
    Run();
    // Taking the last entry of the full log also proves that nothing is written after the stamp.
    const auto& last = ws.writes.back();
    EXPECT_EQ(last.oidGiven, 1);
    EXPECT_EQ(last.Names(), Strings({"TransferComplete"}));
    EXPECT_FALSE(last.Value(QStringLiteral("TransferComplete")).isEmpty());
    EXPECT_EQ(last.writeMode, 0);
    EXPECT_EQ(ws.writeMode, 1);
}

// The first sheet gets no block, while H1 and H2 each become one that bears the sheet's name. The
// single stream leads to a single method call on the OID it was just given.
TEST_F(ImportPipelineTest, CorvaneSubSheetsBecomeHierarchyBlocksAndStreamsCopyTheirLiquid) {
    reader->sheets = Strings({"Main", "H1", "H2"});
    reader->AddStream(QStringLiteral("FEED"));
    // Stored under the bare sheet name, not with the "B-" prefix AddBlock would use, and with
    // empty results.
    reader->blockResults.insert(QStringLiteral("H1"), {});
    reader->blockResults.insert(QStringLiteral("H2"), {});
    // Opened by hand to choose the simulator; otherwise Run would open the reader with the default
    // one. It comes after the script is filled because the lists are read here.
    OpenReader(QStringLiteral("Corvane"));
    Run();
    const auto blocks = ws.WritesOf(QStringLiteral("Block"));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].appClass, QStringLiteral("HIERARCHY"));
    EXPECT_EQ(blocks[0].Value(QStringLiteral("DbName")), QStringLiteral("H1"));
    EXPECT_EQ(blocks[1].Value(QStringLiteral("RefName")), QStringLiteral("H2"));
    ASSERT_EQ(ws.methods.size(), 1u);
    EXPECT_EQ(ws.methods[0].first, QStringLiteral("CopyLiqToLiq1"));
    EXPECT_EQ(ws.methods[0].second, ws.WritesOf(QStringLiteral("Stream"))[0].oidAnswered);
}

// A refused case must not end the run: the error is reported with OID -1, as the case never got a
// number, and the completion stamp is still the last write.
TEST_F(ImportPipelineTest, AFailedCaseSaveLeavesNoActiveCaseAndSaysSo) {
    reader->AddStream(QStringLiteral("FEED"));
    ws.failSaveCase = true;
    Run();
    EXPECT_EQ(main->ActiveSimCase(), nullptr);
    EXPECT_TRUE(lastReport.contains(QStringLiteral(
        "<Association OID=\"-1\" Name=\"Sim A\"><KelvoError Desc=\"Failed to create association "
        "with UO objects\"/>case table is locked</Association>")))
        << lastReport.toStdString();
    EXPECT_EQ(ws.writes.back().Names(), Strings({"TransferComplete"}));
}

TEST_F(ImportPipelineTest, ReportDialogGetsTheResultsFileAfterTheReaderClosed) {
    frmMain window(session);  // shows the report the session hands over
    main->setShowReportDialog(true);
    reader->AddStream(QStringLiteral("FEED"));
    // Set inside the dialog script and checked after the run, since the checks in the script would
    // be skipped unnoticed if no dialog came up.
    bool shown = false;
    modal->dialogScripts.push_back([&](QDialog& dialog) {
        // Casting to a reference throws std::bad_cast if some other dialog is shown, so the wrong
        // dialog can't pass for the report.
        auto& report = dynamic_cast<frmReport&>(dialog);
        EXPECT_EQ(report.ReportFile(), QStringLiteral("/plant/demo.run"));
        EXPECT_FALSE(main->ReaderConnected());
        shown = true;
        return int(QDialog::Accepted);
    });
    Run();
    EXPECT_TRUE(shown);
    // Counted on the script, which outlives the wrapper the window held, and exactly one so that a
    // second close is noticed too.
    EXPECT_EQ(reader->closed, 1);
    // The collected error text is emptied once it has been sent out; the copy taken from the
    // signal still holds the full document, which is framed even when nothing failed.
    EXPECT_TRUE(main->ErrorXML().Text().isEmpty());
    EXPECT_TRUE(lastReport.startsWith(QStringLiteral("<?xml version=\"1.0\"?><Errors>")));
    EXPECT_TRUE(lastReport.endsWith(QStringLiteral("</Errors>")));
}

TEST_F(ImportPipelineTest, EchoTraceFramesTheRunAndListsNewObjectsWithTheirClass) {
    const QString path = EnableEcho();
    reader->AddStream(QStringLiteral("FEED"),
                      {Result(QStringLiteral("TEMP"), QStringLiteral("300"))});
    Run();
    // The run itself must close the echo, so that the file is complete when it is read below.
    EXPECT_FALSE(main->Echo().IsOpen());
    const QStringList lines = EchoLines(path);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("<BatchData>"));
    // The blank second line is part of the trace; EchoLines drops only the empty piece after the
    // last line end.
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("  <!-- Results file /plant/demo.run -->"));
    EXPECT_EQ(lines[3], QStringLiteral("  <!-- Results for object 1 -->"));
    EXPECT_EQ(lines.last(), QStringLiteral("</BatchData>"));
    const qsizetype stream =
        lines.indexOf(QStringLiteral("  <!-- Creating new object of type Stream -->"));
    // indexOf gives -1 when the line is absent, so the test has to stop here before the positions
    // relative to it are used.
    ASSERT_GT(stream, 0);
    EXPECT_EQ(lines[stream + 1],
              QStringLiteral("  <Stream Name=\"FEED\" ClassView=\"\" Application=\"Brantel\" "
                             "Usage=\"Stream\" ApplicationClass=\"Stream\" CaseName=\"Design\">"));
    // The extra DbName pair is traced first.
    EXPECT_EQ(lines[stream + 6], QStringLiteral("<!-- objResults: DbName = FEED -->"));
}

// Echo is left off, so a plain run has no reason to open any dialog, neither for a file nor for a
// message.
TEST_F(ImportPipelineTest, EchoOffWritesNothingAndAskedNothing) {
    reader->AddStream(QStringLiteral("FEED"));
    Run();
    EXPECT_TRUE(modal->shown.empty());
}

// Results with a component id get that component's position in brackets; those without one keep
// their plain name.
TEST(ImportAttributes, ComponentResultsTakeTheComponentsPosition) {
    ImportPipeline::ComponentObjects components;
    int i = 0;
    for (const char* name : {"WATER", "METHANE", "ETHANE"}) {
        auto object = std::make_shared<CDbObject>();
        object->setDatabaseName(QString::fromLatin1(name));
        object->setDbIndex(++i);
        components.Add(object, QString::fromLatin1(name));
    }
    // The list alternates names and values. TEMP has no component and stays as it is. "ethane"
    // finds ETHANE, third in the set, in spite of its letter case, giving "COMPFLOW(3)". The unit
    // "!DbName" swaps the value "x" for the component's database name. CO2 is not in the set, so
    // its result is dropped.
    QStringList list;
    ImportPipeline::AddResultAttributes(
        {Result(QStringLiteral("TEMP"), QStringLiteral("300")),
         Result(QStringLiteral("COMPFLOW"), QStringLiteral("1.5"), QStringLiteral("kmol/h"),
                QStringLiteral("ethane")),
         Result(QStringLiteral("COMPNAME"), QStringLiteral("x"), QStringLiteral("!DbName"),
                QStringLiteral("ETHANE")),
         Result(QStringLiteral("COMPFLOW"), QStringLiteral("2"), QString(), QStringLiteral("CO2"))},
        components, list);
    EXPECT_EQ(list, Strings({"TEMP", "300", "COMPFLOW(3)", "1.5", "COMPNAME(3)", "ETHANE"}));
}

// Escaping depends on both the attribute and the place: only text between quotation marks is
// changed, and only for names such as RefName or DbName, with or without a position in brackets.
TEST(ImportAttributes, ValuesOfNameAttributesHaveTheirQuotedPartEscaped) {
    struct Row {
        const char* name;
        const char* value;
        const char* stored;
    };
    // In the first row the "&" inside the quotes becomes "&amp;", while "<x>" after them stays.
    // The second row has the same quoted text under an attribute that is not a name, and is stored
    // unchanged.
    const Row rows[] = {
        {"RefName", "Pump \"A&B\" <x>", "Pump \"A&amp;B\" <x>"},
        {"RunDescription", "Pump \"A&B\"", "Pump \"A&B\""},
        {"DbName(2)", "\"<\"", "\"&lt;\""},
        {"refname", "\"&\"", "\"&\""},  // letter case counts
    };
    for (const Row& row : rows) {
        QStringList list;
        ImportPipeline::AddAttribute(list, QString::fromLatin1(row.name),
                                     QString::fromLatin1(row.value));
        ASSERT_EQ(list.size(), 2) << row.name;
        EXPECT_EQ(list[1], QString::fromLatin1(row.stored)) << row.name;
    }
    // An empty name adds neither name nor value; a lone value would shift every later pair in the
    // list.
    QStringList list;
    ImportPipeline::AddAttribute(list, QString(), QStringLiteral("x"));
    EXPECT_TRUE(list.isEmpty());
}

// The first call creates the object with its simulator reference; the second finds it by name and
// updates it in place.
TEST(ImportAttributes, RecordTransferredObjectAddsOrMarks) {
    DbObjectSet set;
    ImportPipeline::RecordTransferredObject(set, 12, QStringLiteral("FEED"),
                                            QStringLiteral("FEED"));
    ASSERT_EQ(set.Count(), 1);
    // Holds the shared pointer itself, so the checks after the second call look at this very
    // object and not at a replacement.
    const DbObjectPtr feed = *set.Find(QStringLiteral("feed"));
    EXPECT_EQ(feed->OID(), 12);
    EXPECT_TRUE(feed->Transferred());
    ASSERT_TRUE(feed->SimulatorReference());
    // The reference must point back to the object that owns it, not to a copy.
    EXPECT_EQ(feed->SimulatorReference()->Association(), feed.get());

    // Cleared by hand, so that the flag seen after the second call can only come from that call.
    feed->setTransferred(false);
    ImportPipeline::RecordTransferredObject(set, 0, QStringLiteral("FEED"), QStringLiteral("F2"));
    EXPECT_EQ(feed->OID(), 12);  // an OID below 1 does not replace it
    EXPECT_TRUE(feed->Transferred());
    EXPECT_EQ(feed->SimulatorReference()->SimulatorName(), QStringLiteral("F2"));
}

}  // namespace

// Calls the case update directly, first with the workspace refusing and then accepting, on the
// same set of cases. The case starts with member 40, and both calls ask for 41 instead.
TEST_F(ImportPipelineTest, AnExistingCaseTheWorkspaceRefusedIsNoActiveCase) {
    SimCaseSet cases;
    cases.Add(DbConnection::MakeSimCase(9, QStringLiteral("Sim A"), {40}), QStringLiteral("Sim A"));
    // No run is under way to begin the error document, so the test starts it before provoking the
    // error.
    main->ErrorXML().Start();
    ws.failSaveCase = true;
    EXPECT_EQ(ImportPipeline::UpdateSimulationCase(*main, &cases, 9, QStringLiteral("Sim A"), {41}),
              nullptr);
    EXPECT_EQ((*cases.Find("Sim A"))->AssociationCount(),
              1);  // memory keeps what the workspace has
    // The report carries the existing case's number 9, where a refused new case shows -1.
    EXPECT_TRUE(main->ErrorXML().Text().contains("<Association OID=\"9\""));

    // The same call is repeated with the switch off, to show that the refusal left the set usable.
    // The saved case is now returned, and its member is found under the OID written as text.
    ws.failSaveCase = false;
    const SimCasePtr saved =
        ImportPipeline::UpdateSimulationCase(*main, &cases, 9, QStringLiteral("Sim A"), {41});
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->AssociationItem("41"), 41);
}
