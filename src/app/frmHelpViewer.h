#pragma once

#include "app/HelpFile.h"

#include <QWidget>

class QListWidget;
class QTextBrowser;
class QToolButton;

// The program's help viewer: one window per help book and owner, with the
// book's contents beside the page shown and Back, Forward and Contents
// buttons. Pages are Markdown or HTML; links between them are followed.
class frmHelpViewer : public QWidget {
    Q_OBJECT
public:
    frmHelpViewer(HelpBook book, QWidget* owner);

    // The viewer already open on that book for that owner, or a new one.
    static frmHelpViewer* ForBook(const HelpBook& book, QWidget* owner);

    void ShowContents();
    // The context's page; a book without it shows a note in the viewer.
    void ShowContext(int context);
    void ShowPage(const QString& path);

    const HelpBook& Book() const { return m_Book; }
    // The page shown (absolute path), "" for the viewer's own note.
    QString CurrentPage() const;
    QTextBrowser& Browser() const { return *txtTopic; }

private:
    void BuildControls();
    void MarkCurrentPage();
    // Selects the page's entry of the contents.
    void MarkPage(const QString& path);

    HelpBook m_Book;
    bool m_ShowingNote = false;
    QListWidget* lstContents = nullptr;
    QTextBrowser* txtTopic = nullptr;
    QToolButton* btnBack = nullptr;
    QToolButton* btnForward = nullptr;
    QToolButton* btnContents = nullptr;
};
