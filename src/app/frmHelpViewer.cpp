/*
 * Shows the pages of one help book in a window, with the contents list kept in step with the page.
 * ForBook finds or creates the viewer; ShowContents and ShowContext then choose a page and pass it
 * to ShowPage, which sets the browser's source. Links, Back and Forward change the source inside
 * the browser, and its sourceChanged signal brings them to the same marking code. The
 * m_ShowingNote flag tells a page from the viewer's own text about a missing topic.
 */
#include "app/frmHelpViewer.h"

#include "ui/ProgramFont.h"
#include "ui/Twips.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Item data role under which a contents entry keeps its page's path; Qt leaves the roles from
// UserRole upwards to applications.
constexpr int kPageRole = Qt::UserRole + 1;

// The viewers made by ForBook, across all owners. The entries do not own the windows: a QPointer
// turns null when its viewer is destroyed, and ForBook removes such entries at its next call.
std::vector<QPointer<frmHelpViewer>>& OpenViewers() {
    static std::vector<QPointer<frmHelpViewer>> viewers;
    return viewers;
}

QToolButton* NewButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

}  // namespace

// Qt::Window makes this a window of its own although it has a parent; the owner still destroys it
// along with its other children.
frmHelpViewer::frmHelpViewer(HelpBook book, QWidget* owner)
    : QWidget(owner, Qt::Window), m_Book(std::move(book)) {
    setObjectName(QStringLiteral("frmHelpViewer"));
    // Closing destroys the viewer, so a pointer to it must not be kept beyond that without a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_Book.Title());
    BuildControls();
    resize(TwipsToPixels(11520), TwipsToPixels(8640));
}

void frmHelpViewer::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    btnContents = NewButton(QStringLiteral("&Contents"), "btnContents", this);
    btnBack = NewButton(QStringLiteral("&Back"), "btnBack", this);
    btnForward = NewButton(QStringLiteral("&Forward"), "btnForward", this);
    // There is no history yet; the browser's backwardAvailable and forwardAvailable signals switch
    // these buttons from here on.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    buttons->addWidget(btnContents);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnForward);
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    lstContents = new QListWidget(splitter);
    lstContents->setObjectName(QStringLiteral("lstContents"));
    // Long page titles wrap instead of hiding behind a scroll bar.
    lstContents->setWordWrap(true);
    lstContents->setTextElideMode(Qt::ElideNone);
    lstContents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstContents->setResizeMode(QListView::Adjust);
    for (const HelpBook::Page& page : m_Book.Pages()) {
        auto* item = new QListWidgetItem(page.title, lstContents);
        item->setData(kPageRole, page.path);
    }
    txtTopic = new QTextBrowser(splitter);
    txtTopic->setObjectName(QStringLiteral("txtTopic"));
    txtTopic->setOpenExternalLinks(true);
    // Images and other supporting content named by relative paths are also looked for under the
    // book's path.
    txtTopic->setSearchPaths({m_Book.Path()});
    splitter->addWidget(lstContents);
    splitter->addWidget(txtTopic);
    // Index 1 is the topic pane. With the list's factor left at 0, a wider window gives its extra
    // width to the topic.
    splitter->setStretchFactor(1, 1);
    // The two widths add up to the 11520 twips that the constructor gives the window.
    splitter->setSizes({TwipsToPixels(3600), TwipsToPixels(7920)});
    layout->addWidget(splitter, 1);

    connect(btnContents, &QToolButton::clicked, this, &frmHelpViewer::ShowContents);
    connect(btnBack, &QToolButton::clicked, txtTopic, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, txtTopic, &QTextBrowser::forward);
    connect(txtTopic, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(txtTopic, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    // The browser tells the new source before source() answers it.
    connect(txtTopic, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
        // Links, Back and Forward do not pass through ShowPage, so the note flag has to be cleared
        // here as well.
        m_ShowingNote = false;
        MarkPage(url.isLocalFile() ? url.toLocalFile() : QString());
    });
    // Activation covers the Enter key and itemClicked a single click; where a click does both, the
    // two handlers ask for the same page.
    connect(lstContents, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { ShowPage(item->data(kPageRole).toString()); });
    connect(lstContents, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowPage(item->data(kPageRole).toString()); });
}

frmHelpViewer* frmHelpViewer::ForBook(const HelpBook& book, QWidget* owner) {
    auto& viewers = OpenViewers();
    // Null entries must go first, because the loop below uses each pointer without a test.
    std::erase_if(viewers, [](const QPointer<frmHelpViewer>& v) { return v.isNull(); });
    // Owner and book must both match, so two windows reading the same book each have a viewer of
    // their own.
    for (const auto& viewer : viewers)
        if (viewer->parentWidget() == owner && viewer->Book().Path() == book.Path()) return viewer;
    auto* viewer = new frmHelpViewer(book, owner);
    viewers.emplace_back(viewer);
    return viewer;
}

void frmHelpViewer::ShowContents() {
    ShowPage(m_Book.Contents().path);
}

void frmHelpViewer::ShowContext(int context) {
    if (const auto page = m_Book.ContextPage(context)) {
        ShowPage(*page);
        return;
    }
    // As a help system does, the viewer itself says that the topic is missing.
    txtTopic->setHtml(QStringLiteral("<h3>%1</h3><p>This help file has no topic for the help "
                                     "context %2.</p>")
                          .arg(m_Book.Title().toHtmlEscaped())
                          .arg(context));
    // setHtml leaves source() at the page shown before. The flag makes CurrentPage answer an empty
    // string instead, so that no contents entry is marked for the note.
    m_ShowingNote = true;
    MarkCurrentPage();
}

void frmHelpViewer::ShowPage(const QString& path) {
    m_ShowingNote = false;
    txtTopic->setSource(QUrl::fromLocalFile(path));
    MarkCurrentPage();
}

// A source that is unset or not a local file also gives an empty string.
QString frmHelpViewer::CurrentPage() const {
    const QUrl source = txtTopic->source();
    return !m_ShowingNote && source.isLocalFile() ? source.toLocalFile() : QString();
}

void frmHelpViewer::MarkCurrentPage() {
    MarkPage(CurrentPage());
}

void frmHelpViewer::MarkPage(const QString& current) {
    // The marking follows the page and is not a choice by the user, so the list's signals are held
    // back until this method returns.
    const QSignalBlocker quiet(lstContents);
    // Cleared first, so that a page missing from the contents, or the empty path of a note, leaves
    // no entry selected.
    lstContents->clearSelection();
    for (int i = 0; i < lstContents->count(); ++i) {
        // An exact comparison: a page path in the book must be spelled as toLocalFile() gives it.
        // Of several entries with the same path the first is marked.
        if (lstContents->item(i)->data(kPageRole).toString() == current) {
            lstContents->setCurrentRow(i);
            return;
        }
    }
}
