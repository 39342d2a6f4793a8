#include "SettingsTextFile.h"

#include "external/Failure.h"

#include <QFile>

namespace simreaders {

QString ReadSettingsText(const QString& path, const QString& role) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The %1 file %2 cannot be read: %3")
                          .arg(role, path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

std::vector<SettingsLine> SplitSettingsLines(const QString& text) {
    std::vector<SettingsLine> lines;
    int number = 0;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        ++number;
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0) line = line.left(hash);
        line = line.trimmed();
        if (!line.isEmpty()) lines.push_back({number, line.toString()});
    }
    return lines;
}

}  // namespace simreaders
