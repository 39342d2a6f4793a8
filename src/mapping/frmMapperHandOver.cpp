/*
 * Passes control from the main window to the mapper once opening completes. MapperStartupFrom
 * packs plain values copied from the session together with callbacks that consult the session when
 * they are called. ShowMapperWindow then creates the window, points the session's reporter and
 * window handle at it, connects the Results commands, loads and shows it. Destroying the mapper
 * puts the earlier reporter and handle back.
 */
#include "mapping/frmMapperHandOver.h"

#include "app/RunSession.h"
#include "app/SimulatorRegistry.h"
#include "app/frmMain.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/SettingsKey.h"
#include "import/DbConnection.h"
#include "mapping/MapperFlowsheet.h"
#include "mapping/frmMapper.h"
#include "transfer/MappingDataLoad.h"
#include "transfer/WindowTransferCommands.h"

#include <QScreen>

namespace {

// The session's workspace and cases as the mapper reads them; the simulation
// case is the session's (it outlives the mapper window).
MapperLoadSource LoadSourceOf(RunSession& session) {
    // Connection and Data are filled in only while a workspace is open; the case fields are set
    // regardless.
    MapperLoadSource source;
    if (DbConnection::IsWorkspaceOpen(session)) {
        source.Connection = session.Connection();
        source.Data = session.Data();
    }
    source.SimCase = session.ActiveSimCase().get();
    source.SimCaseName = session.SimCaseName();
    source.ProcessCaseID = session.ImportCaseID();
    return source;
}

}  // namespace

MapperStartup MapperStartupFrom(frmMain& main) {
    RunSession& session = main.Session();
    MapperStartup startup;
    startup.Caption = main.windowTitle();
    startup.SimCaseName = session.SimCaseName();
    startup.ImportCaseName = session.ImportCaseName();
    startup.WorkspaceName = session.WorkspaceName();
    startup.ImportCaseID = session.ImportCaseID();
    startup.ActiveSimCase = session.ActiveSimCase();
    // This and the later callbacks hold the session by reference, so it must outlive the startup
    // record and the window keeping it.
    startup.IsWorkspaceOpen = [&session] { return DbConnection::IsWorkspaceOpen(session); };
    // Raises a Failure when there is no data service or connection, so callers must be ready for
    // one; DisconnectWorkspace below simply does nothing when no workspace is open.
    startup.IsDerivedClass = [&session](const QString& className, const QString& baseClassName) {
        if (!session.Data() || !session.Connection())
            throw Failure(QStringLiteral("No workspace is open"));
        return session.Data()->IsDerivedClass(*session.Connection(), className, baseClassName);
    };
    startup.OpenSimulatorsKey = [] { return OpenSimulatorsKey(); };
    startup.DisconnectWorkspace = [&session] {
        if (DbConnection::IsWorkspaceOpen(session)) DbConnection::DisconnectWorkspace(session);
    };
    startup.ReadDiagrams = [&session] { return ReadSimCaseDiagrams(session); };
    // The window arrives as an argument because it does not exist yet when this record is built.
    startup.LoadDatabaseObjects = [&session](frmMapper& window) {
        LoadDatabaseObjects(window.Model(), LoadSourceOf(session));
    };
    return startup;
}

frmMapper* ShowMapperWindow(frmMain& main) {
    RunSession& session = main.Session();
    // Owned by the main window, which stays loaded and hidden until the end.
    auto* mapper = new frmMapper(MapperStartupFrom(main), nullptr, &main);
    // Keeps the mapper a top-level window despite its parent, so hiding the main window does not
    // hide it. Changing window flags hides a widget, so this comes before show.
    mapper->setWindowFlag(Qt::Window);
    // The old values are saved before being replaced, and the swap precedes Load so that failures
    // reported through the session during loading reach the mapper's reporter.
    Reporter* previous = session.InstalledReporter();
    QWidget* previousWindow = session.WindowHandle();
    session.SetReporter(&mapper->Model().Report());
    session.SetWindowHandle(mapper);
    // By the time destroyed is emitted the frmMapper part is gone, so the handler uses just the
    // captured session and saved pointers. With the session as context, it is dropped if the
    // session goes first.
    QObject::connect(mapper, &QObject::destroyed, &session, [&session, previous, previousWindow] {
        session.SetReporter(previous);
        session.SetWindowHandle(previousWindow);
    });
    ConnectResultsCommands(
        *mapper,
        [&session] {
            // Built afresh on each call, so a transfer sees the session's workspace as it is then.
            TransferServices services;
            if (DbConnection::IsWorkspaceOpen(session)) {
                services.Connection = session.Connection();
                services.Data = session.Data();
                services.Objects = session.Objects();
            }
            services.Window = session.WindowHandle();
            services.ProcessCaseID = session.ImportCaseID();
            return services;
        },
        [&session] { return LoadSourceOf(session); },
        [&main]() -> frmReport& { return main.ReportDialog(); });
    main.hide();
    mapper->Load();
    if (const QScreen* screen = main.screen()) {
        QRect frame = mapper->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mapper->move(frame.topLeft());
    }
    mapper->show();
    return mapper;
}

// The returned pointer can be dropped because the main window owns the mapper.
void ConnectMapperHandOver(frmMain& main) {
    QObject::connect(&main, &frmMain::openCompleted, &main, [&main] { ShowMapperWindow(main); });
}
