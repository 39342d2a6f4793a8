#pragma once

#include <QString>

class QAction;
class QWidget;

// The Help menu's commands, the same in every window; the owner is the
// window whose menu was used.

// The help commands of the suite's help calls.
constexpr int kHelpDisplayContents = 1;
constexpr int kHelpContext = 15;
// The support contact page of the workspace product's help.
constexpr int kContactSupportContext = 2;

// Shows a help file in the program's help viewer: its contents for
// kHelpDisplayContents, the topic of help context data for kHelpContext.
// A missing or unreadable help file shows nothing; answers the viewer or
// nullptr.
QWidget* ShowHelp(QWidget* owner, const QString& name, int command, int data);

// "Simulation Importer Help" (F1): the program's help, contents.
void ShowHelpContents(QWidget* owner);
// "Contacting Support": the support page of the workspace product's help.
void ShowContactSupport(QWidget* owner);
// "Training" and "Product Support on the Web": the suite's training and
// support component, from the program's plugin folder.
void ShowTraining(QWidget* owner);
void ShowProductSupport(QWidget* owner);
// "About Tarnwell": the suite's About box.
void ShowAboutBox(QWidget* owner);

// Connects a window's Help menu entries to the commands above.
void ConnectHelpMenu(QWidget* owner, QAction* contents, QAction* training, QAction* support,
                     QAction* contact, QAction* about);
