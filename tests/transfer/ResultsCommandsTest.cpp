// Results > Transfer and Results > Create... in the mapper window: the
// commands run the logic on the window's model and show the report dialog
// with its caption.

#include "app/frmReport.h"
#include "external/DataService.h"
#include "external/ObjectService.h"
#include "external/WorkspaceConnection.h"
#include "mapping/MappingActions.h"
#include "mapping/frmMapper.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "support/StrictReporter.h"
#include "transfer/WindowTransferCommands.h"
#include "transfer/frmEquipment.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Database and display name are the same text here, and the object is editable because locked
// objects are left out of the mapper's lists.
DbObjectPtr Obj(qint32 oid, const QString& name, const QString& cls) {
    auto object = std::make_shared<CDbObject>();
    object->setOID(oid);
    object->setDatabaseName(name);
    object->setDisplayName(name);
    object->setClass(cls);
    object->setCanEdit(true);
    return object;
}

class ResultsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = FakeDataService(world.World());
        connection = FakeOpenConnection(world.World());
        objects = External().CreateObjectService();
        // These are raw pointers into the fixture's unique_ptr members, so services is valid only
        // as long as the fixture lives. The last value, 2, is the process case.
        services = {connection.get(), data.get(), objects.get(), nullptr, 2};
        world->transferReply =
            "<WriteView OID=\"20\" Name=\"P1\"><Att Name=\"TEMP\" "
            "Type=\"Real\">300</Att></WriteView>";
        // The callbacks capture the fixture. The report goes out by reference because a Qt widget
        // cannot be copied, so the commands work on this one dialog.
        ConnectResultsCommands(
            window, [this] { return services; }, [] { return MapperLoadSource{}; },
            [this]() -> frmReport& { return report; });
        window.EnableResultsMenu(true);
        MapperModel& model = window.Model();
        // Drum can be created as Vessel. This entry is what turns U1, a source of class Drum, into
        // the Vessel that the create test expects.
        model.QuillonClasses = std::make_unique<QuillonClassSet>();
        auto drum = std::make_shared<CQuillonClass>("Drum", false, "Drum");
        drum->AddMappableClass("Vessel", false, "Vessel");
        model.QuillonClasses->Add(drum, "Drum");
        TabModel& streams = model.Tab(TabKind::Stream);
        auto sources = std::make_unique<DbObjectSet>();
        sources->Add(Obj(10, "S1", "Simulation Stream"), "S1");
        streams.SetSources(std::move(sources));
        auto targets = std::make_unique<DbObjectSet>();
        targets->Add(Obj(20, "P1", "Process Stream"), "P1");
        streams.SetTargets(std::move(targets));
        TabModel& blocks = model.Tab(TabKind::Block);
        auto units = std::make_unique<DbObjectSet>();
        units->Add(Obj(30, "U1", "Drum"), "U1");
        blocks.SetSources(std::move(units));
        // The list is filled by hand because this setup does not run FillTab. It holds one entry,
        // and so does the create dialog.
        blocks.SourceList().SetEntries(QStringList{"U1"});
        MappingActions::AddPair(streams, "S1", "P1", 0);
    }

    // ASSERT_NE leaves only this helper, so with a wrong action name the test body still runs on
    // with nothing triggered.
    void Trigger(const char* action) {
        QAction* found = window.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr);
        found->trigger();
    }

    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    std::unique_ptr<DataService> data;
    std::unique_ptr<WorkspaceConnection> connection;
    std::unique_ptr<ObjectService> objects;
    TransferServices services;
    StrictReporter reporter;
    // The window is given the reporter's address, so the reporter has to be declared before it and
    // is destroyed after it.
    frmMapper window{MapperStartup{}, &reporter};
    frmReport report;
};

TEST_F(ResultsCommandsTest, TransferShowsTheReportWithItsCaption) {
    window.SetOptions(2 | 32);
    QString caption;
    // The caption is read inside the script because that is where the test has the dialog in hand.
    // The returned code stands for the dialog's result.
    modal->dialogScripts.push_back([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        return int(QDialog::Accepted);
    });
    Trigger("mnuResultsTransfer");
    ASSERT_EQ(world->transfers.size(), 1u);
    EXPECT_EQ(caption, "Equipment results transferred");
    EXPECT_FALSE(window.MappingsModified());
}

TEST_F(ResultsCommandsTest, WithoutTheReportOptionNothingIsShown) {
    window.SetOptions(2);
    Trigger("mnuResultsTransfer");
    EXPECT_EQ(world->transfers.size(), 1u);
    EXPECT_TRUE(modal->shown.empty());
}

TEST_F(ResultsCommandsTest, CreateRunsTheEquipmentDialogAndCreatesWhatOkAccepts) {
    window.SetOptions(32);
    modal->dialogScripts.push_back([](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast if a different dialog comes up, so the test
        // cannot pass on the wrong one.
        auto& equipment = dynamic_cast<frmEquipment&>(dialog);
        EXPECT_EQ(equipment.Items().size(), 1u);
        equipment.findChild<QPushButton*>("btnOK")->click();
        return int(QDialog::Accepted);
    });
    Trigger("mnuResultsCreate");
    ASSERT_EQ(world->createdObjects.size(), 1u);
    EXPECT_EQ(world->createdObjects[0], std::make_pair(QString("Vessel"), QString("U1")));
    TabModel& blocks = window.Model().Tab(TabKind::Block);
    // Data rows start at 1, so a value above 0 means that U1 has left the source list for a table
    // row.
    EXPECT_GT(blocks.Table().FindKeyRow("U1", 0), 0);
    EXPECT_EQ(blocks.SourceList().ListCount(), 0);
    // Nothing failed: no report.
    EXPECT_EQ(modal->shown.size(), 1u);
}

TEST_F(ResultsCommandsTest, CancelledCreateChangesNothing) {
    modal->dialogScripts.push_back([](QDialog&) { return int(QDialog::Rejected); });
    Trigger("mnuResultsCreate");
    // Rejecting the dialog has to end the command before its first workspace call, and U1 stays
    // listed.
    EXPECT_TRUE(world->calls.isEmpty());
    EXPECT_EQ(window.Model().Tab(TabKind::Block).SourceList().ListCount(), 1);
}

}  // namespace
