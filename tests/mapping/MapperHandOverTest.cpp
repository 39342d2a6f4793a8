/*
 * Opens a workspace through the main window and checks what the mapper window takes over: the
 * window and case texts, the option flags, the startup data, and the session's window and
 * reporter. It ends by closing the mapper, which must also close the workspace.
 */
#include "app/RunSession.h"
#include "app/frmMain.h"
#include "mapping/frmMapper.h"
#include "mapping/frmMapperHandOver.h"
#include "support/FakeWorkspace.h"
#include "support/ScriptedModal.h"
#include "ui/StatusPanels.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {
const QString kSims = QStringLiteral("Software\\Tarnwell\\Simulators");
}

TEST(MapperHandOver, OpenHidesTheMainWindowAndShowsTheMapperForTheChosenCases) {
    ScopedFakeWorkspace world;
    ScopedScriptedModal modal;
    world->settings->Set(2, kSims + "\\Corvane", "EXTENSION", "crv");
    world->settings->Set(2, kSims + "\\Corvane", "SERVER", "Corvane.Results");
    world->settings->Set(1, kSims, "EquipmentFlags", "12");
    // The flags and this case share the number 12, so the two checks further down must not be
    // confused.
    world->simulationCases.Add({12, "Base", WorkspaceList<qint32>({3, 4})});
    world->processCases.Add({2, "Design"});
    world->derivedClasses.insert("Pump>Rotating");
    RunSession session;
    frmMain main(session);
    ConnectMapperHandOver(main);
    main.Load("ws");
    main.show();
    // The texts match the two cases added above and are set before the open command runs.
    main.SetCaseTexts("Base", "Design");
    main.OpenCommand();

    auto* mapper = main.findChild<frmMapper*>();
    ASSERT_NE(mapper, nullptr);
    EXPECT_TRUE(mapper->isVisible());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(mapper->windowTitle(), main.windowTitle());
    EXPECT_EQ(mapper->StatusBar().PanelText(2), "Base");
    EXPECT_EQ(mapper->StatusBar().PanelText(3), "Design");
    EXPECT_EQ(mapper->StatusBar().PanelText(4), "Design");
    EXPECT_EQ(mapper->StatusBar().PanelText(5), "Server: demo-plant ");
    EXPECT_EQ(mapper->Options().OptionFlags, 12);
    // 2 is the id of the process case "Design", not that of the simulation case.
    EXPECT_EQ(mapper->Startup().ImportCaseID, 2);
    // The workspace answers the class-derivation test.
    EXPECT_TRUE(mapper->Startup().IsDerivedClass("Pump", "Rotating"));
    EXPECT_FALSE(mapper->Startup().IsDerivedClass("Pump", "Vessel"));
    // The session now speaks over the mapper window.
    EXPECT_EQ(session.WindowHandle(), mapper);
    EXPECT_EQ(session.InstalledReporter(), &mapper->Model().Report());

    // The count is taken here, so closes made while opening do not matter.
    const int closes = world->closes;
    mapper->close();
    EXPECT_EQ(world->closes, closes + 1);
    EXPECT_FALSE(session.IsWorkspaceOpen());
}
