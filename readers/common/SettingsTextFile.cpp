/*
 * Reads a settings data file whole into memory, refusing what is not a regular file or is over the
 * size limit, and cuts text into numbered lines. Each refusal is thrown as a Failure carrying role
 * and path.
 */
#include "SettingsTextFile.h"

#include "FileKind.h"

#include "external/Failure.h"

#include <QFile>

namespace simreaders {

namespace {

Failure NotADataFile(const QString& path, const QString& role, const QString& kind) {
    return Failure(QStringLiteral("The %1 setting names %2, which is %3, not a regular file")
                       .arg(role, path, kind));
}

Failure TooLarge(const QString& path, const QString& role) {
    return Failure(QStringLiteral("The %1 file %2 is larger than %3 MiB: it is not a %1 file")
                       .arg(role, path)
                       .arg(kSettingsFileLimit / (1024 * 1024)));
}

}  // namespace

QByteArray ReadSettingsData(const QString& path, const QString& role) {
    QFile file;
    QString error;
    const FileKind kind = OpenRegularFile(path, file, error);
    if (kind == FileKind::Missing)
        throw Failure(QStringLiteral("The %1 file %2 cannot be read: %3").arg(role, path, error));
    if (kind != FileKind::Regular) throw NotADataFile(path, role, FileKindText(kind));
    if (file.size() > kSettingsFileLimit) throw TooLarge(path, role);
    // The size may grow while it is read: never more than the limit.
    QByteArray data = file.read(kSettingsFileLimit + 1);
    // The read asks for 16777217 bytes, one over the limit, so a file grown since the size check
    // is refused here, not silently cut short.
    if (data.size() > kSettingsFileLimit) throw TooLarge(path, role);
    return data;
}

QString ReadSettingsText(const QString& path, const QString& role) {
    // Invalid UTF-8 raises nothing: it becomes replacement characters.
    return QString::fromUtf8(ReadSettingsData(path, role));
}

std::vector<SettingsLine> SplitSettingsLines(const QString& text) {
    std::vector<SettingsLine> lines;
    int number = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Counted before blanks are dropped, so numbers match the file: "a\n\n b # c" gives {1,
        // "a"} and {3, "b"}.
        ++number;
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line = line.left(hash);
        // Also takes off the "\r" of CRLF files.
        line = line.trimmed();
        if (!line.isEmpty()) lines.push_back({number, line.toString()});
    }
    return lines;
}

}  // namespace simreaders
