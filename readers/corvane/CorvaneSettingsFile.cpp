/*
 * Loads a settings file into memory with a cap on its size.
 */
#include "CorvaneSettingsFile.h"

#include "external/Failure.h"

#include <QFile>

QByteArray ReadSettingsFile(const QString& path, const QString& settingName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Cannot read the Corvane %1 file %2: %3")
                          .arg(settingName, path, file.errorString()));
    constexpr qint64 kLimit = 4 * 1024 * 1024;
    // Asking for one byte past the limit separates a file of exactly 4194304 bytes, which passes,
    // from a longer one.
    QByteArray data = file.read(kLimit + 1);
    if (data.size() > kLimit)
        throw Failure(QStringLiteral("The Corvane %1 file %2 is larger than 4 MiB").arg(settingName, path));
    return data;
}
