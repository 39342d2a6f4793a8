/*
 * Carries out the Help menu's commands for whichever window owns the menu. Help topics go through
 * ShowHelp, which opens a book and passes it to a viewer window; training and web support go
 * through RunTrainingCommand with a reporter made for that one call; the About box comes from the
 * suite services. ConnectHelpMenu ties a window's actions to these functions.
 */
#include "app/WindowHelpCommands.h"

#include "app/HelpFile.h"
#include "app/ShowError.h"
#include "app/TrainingCommand.h"
#include "app/WindowReporter.h"
#include "app/frmHelpViewer.h"
#include "external/ComponentRegistry.h"
#include "external/ExternalFactory.h"
#include "external/SuiteServices.h"

#include <QAction>

QWidget* ShowHelp(QWidget* owner, const QString& name, int command, int data) {
    const auto book = HelpBook::Open(HelpFilePath(name));
    if (!book) {
        qWarning("No help file %s", qUtf8Printable(HelpFilePath(name)));
        return nullptr;
    }
    frmHelpViewer* viewer = frmHelpViewer::ForBook(*book, owner);
    // Every command other than kHelpContext shows the contents, and data is then ignored.
    if (command == kHelpContext)
        viewer->ShowContext(data);
    else
        viewer->ShowContents();
    // ForBook may answer a viewer that is already open behind other windows; show() alone would
    // not bring it to the front.
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

void ShowHelpContents(QWidget* owner) {
    ShowHelp(owner, kProgramHelpFile, kHelpDisplayContents, 0);
}

void ShowContactSupport(QWidget* owner) {
    ShowHelp(owner, kSuiteHelpFile, kHelpContext, kContactSupportContext);
}

void ShowTraining(QWidget* owner) {
    // The empty status function means that status text from the command is dropped.
    WindowReporter reporter(owner, {});
    RunTrainingCommand(TrainingMember::OpenTraining, ComponentRegistry::Installed(), reporter);
}

void ShowProductSupport(QWidget* owner) {
    WindowReporter reporter(owner, {});
    RunTrainingCommand(TrainingMember::OpenSupport, ComponentRegistry::Installed(), reporter);
}

void ShowAboutBox(QWidget* owner) {
    try {
        External().CreateSuiteServices()->ShowAbout(owner);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void ConnectHelpMenu(QWidget* owner, QAction* contents, QAction* training, QAction* support,
                     QAction* contact, QAction* about) {
    // The owner is also the context object of the connections, so Qt removes them when it is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(contents, &QAction::triggered, owner, [owner] { ShowHelpContents(owner); });
    QObject::connect(training, &QAction::triggered, owner, [owner] { ShowTraining(owner); });
    QObject::connect(support, &QAction::triggered, owner, [owner] { ShowProductSupport(owner); });
    QObject::connect(contact, &QAction::triggered, owner, [owner] { ShowContactSupport(owner); });
    QObject::connect(about, &QAction::triggered, owner, [owner] { ShowAboutBox(owner); });
}
