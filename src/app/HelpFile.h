#pragma once

#include <QString>

#include <optional>
#include <vector>

// The two help files: this program's and the workspace product's (which
// holds the support contact page as help context 2).
inline const QString kProgramHelpFile = QStringLiteral("tovaSimulationImport.chm");
inline const QString kSuiteHelpFile = QStringLiteral("Quillon.chm");

// The help file's path by the suite's rule: the Help folder beside the bin
// folder that holds the program (the first "/bin" of the program's folder;
// "/binaries" counts too), or Help relative to the current folder when the
// program's folder has no "/bin".
QString HelpFilePathBesideBin(const QString& programFolder, const QString& name);

// Where the program finds a help file: in the install's share folder
// (<program folder>/../share/simimport/Help) when it is there, else by the
// suite's rule.
QString HelpFilePath(const QString& name);
QString HelpFilePath(const QString& name, const QString& programFolder);

// A help file of this platform: a folder of that name holding book.json
// and the book's pages (Markdown or HTML). book.json gives the title, the
// pages in contents order (the first is the contents page) and the pages of
// the help contexts:
//   {"title": "...", "pages": [{"title": "...", "file": "index.md"}, ...],
//    "contexts": {"2": "support.md"}}
class HelpBook {
public:
    struct Page {
        QString title;
        QString path;  // absolute
    };

    // nullopt when the book is missing, unreadable or names a page outside itself.
    static std::optional<HelpBook> Open(const QString& path);

    const QString& Path() const { return m_Path; }
    const QString& Title() const { return m_Title; }
    const std::vector<Page>& Pages() const { return m_Pages; }
    // The contents page: the first page.
    const Page& Contents() const { return m_Pages.front(); }
    // The page of a help context number; nullopt when the book maps none.
    std::optional<QString> ContextPage(int context) const;

private:
    QString m_Path;
    QString m_Title;
    std::vector<Page> m_Pages;
    std::vector<std::pair<int, QString>> m_Contexts;
};
