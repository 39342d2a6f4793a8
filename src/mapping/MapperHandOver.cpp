/*
 * Builds the mapper window from the state of the main window and swaps the two when an Open
 * completes. ConnectMapperHandOver ties the signal to ShowMapperWindow, which passes on the
 * MapperStartup filled by MapperStartupFrom: plain values copied at that moment, and callbacks
 * that ask the workspace connection afresh at each call.
 */
#include "mapping/MapperHandOver.h"

#include "app/SimulatorRegistry.h"
#include "app/frmMain.h"
#include "external/DataService.h"
#include "external/ExternalFactory.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "external/SuiteServices.h"
#include "import/DbConnection.h"
#include "mapping/frmMapper.h"

#include <QScreen>

MapperStartup MapperStartupFrom(frmMain& main) {
    MapperStartup startup;
    startup.Caption = main.windowTitle();
    startup.SimCaseName = main.SimCaseName();
    startup.ImportCaseName = main.ImportCaseName();
    startup.WorkspaceName = main.WorkspaceName();
    startup.ImportCaseID = main.ImportCaseID();
    startup.ActiveSimCase = main.ActiveSimCase();
    startup.IsWorkspaceOpen = [] { return DbConnection::IsWorkspaceOpen(); };
    startup.IsDerivedClass = [](const QString& className, const QString& baseClassName) {
        DataService* data = DbConnection::Data();
        WorkspaceConnection* connection = DbConnection::Connection();
        if (!data || !connection) throw Failure(QStringLiteral("No workspace is open"));
        return data->IsDerivedClass(*connection, className, baseClassName);
    };
    startup.OpenSimulatorsKey = [] { return OpenSimulatorsKey(); };
    // Holds main by reference, so main must outlive every copy of this callback.
    startup.DisconnectWorkspace = [&main] {
        if (DbConnection::IsWorkspaceOpen()) DbConnection::DisconnectWorkspace(main);
    };
    startup.ShowAbout = [](QWidget* window) {
        External().CreateSuiteServices()->ShowAbout(window);
    };
    return startup;
}

frmMapper* ShowMapperWindow(frmMain& main) {
    // Lives, like the main window, until the program ends.
    auto* mapper = new frmMapper(MapperStartupFrom(main));
    // Closing must not delete the window, as callers hold the returned pointer.
    mapper->setAttribute(Qt::WA_DeleteOnClose, false);
    main.hide();
    mapper->Load();
    // Without a screen the window stays where it is. Otherwise its frame, borders included, is
    // centred in the area free of taskbars.
    if (const QScreen* screen = main.screen()) {
        QRect frame = mapper->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mapper->move(frame.topLeft());
    }
    mapper->show();
    return mapper;
}

void ConnectMapperHandOver(frmMain& main) {
    // Passing main as the context drops the connection when main is destroyed, so the captured
    // reference cannot dangle.
    QObject::connect(&main, &frmMain::openCompleted, &main, [&main] { ShowMapperWindow(main); });
}
