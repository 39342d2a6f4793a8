/*
 * Works out where a help file lies and loads a help book from its folder. The path functions only
 * build a path, and just the installed location is tested for existence. HelpBook::Open then reads
 * book.json and passes each file name through PagePath; one bad entry rejects the whole book, so a
 * HelpBook it returns has at least one page and absolute page paths.
 */
#include "app/HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString HelpFilePathBesideBin(const QString& programFolder, const QString& name) {
    QString folder = QDir::fromNativeSeparators(programFolder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    // For "/opt/kelvo/bin" the match is at 10, and left(11) keeps the slash: "/opt/kelvo/Help/"
    // plus the name.
    const qsizetype at = folder.indexOf(QLatin1String("/bin"));
    const QString base = at < 0 ? QString() : folder.left(at + 1);
    return base + QStringLiteral("Help/") + name;
}

QString HelpFilePath(const QString& name, const QString& programFolder) {
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/../share/simimport/Help/") + name);
    if (QFileInfo::exists(installed)) return installed;
    return HelpFilePathBesideBin(programFolder, name);
}

QString HelpFilePath(const QString& name) {
    return HelpFilePath(name, QCoreApplication::applicationDirPath());
}

namespace {

// A page of the book: a plain relative path that stays inside its folder.
std::optional<QString> PagePath(const QDir& book, const QString& file) {
    if (file.isEmpty() || QDir::isAbsolutePath(file)) return std::nullopt;
    // The path is cleaned before the comparison, so "a/../index.md" passes and "../index.md" does
    // not. The added slash stops a sibling folder such as "book2" from matching "book".
    const QString path = QDir::cleanPath(book.absoluteFilePath(file));
    if (!path.startsWith(book.absolutePath() + QLatin1Char('/'))) return std::nullopt;
    return path;
}

}  // namespace

std::optional<HelpBook> HelpBook::Open(const QString& path) {
    const QDir dir(path);
    QFile file(dir.filePath(QStringLiteral("book.json")));
    if (!QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonObject root = json.object();

    HelpBook book;
    book.m_Path = dir.absolutePath();
    book.m_Title = root.value(QLatin1String("title")).toString();
    for (const auto& entry : root.value(QLatin1String("pages")).toArray()) {
        const QJsonObject page = entry.toObject();
        const auto pagePath = PagePath(dir, page.value(QLatin1String("file")).toString());
        if (!pagePath) return std::nullopt;
        book.m_Pages.push_back({page.value(QLatin1String("title")).toString(), *pagePath});
    }
    // Contents() takes the first page unchecked, so an empty book must not get out. A missing
    // "pages" entry also ends here, as it reads as an empty array.
    if (book.m_Pages.empty()) return std::nullopt;
    const QJsonObject contexts = root.value(QLatin1String("contexts")).toObject();
    // JSON keys are strings, so "2" is converted to 2 and a key that is no number rejects the
    // book. Without "contexts" the loop has nothing to do.
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
        bool ok = false;
        const int number = it.key().toInt(&ok);
        const auto pagePath = PagePath(dir, it.value().toString());
        if (!ok || !pagePath) return std::nullopt;
        book.m_Contexts.emplace_back(number, *pagePath);
    }
    return book;
}

// If two keys give the same number, such as "2" and "02", the one stored first wins.
std::optional<QString> HelpBook::ContextPage(int context) const {
    for (const auto& [number, page] : m_Contexts)
        if (number == context) return page;
    return std::nullopt;
}
