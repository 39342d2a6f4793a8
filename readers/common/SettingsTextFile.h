#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The data files the readers' settings name (units, properties, models,
// schema). The line-based ones are UTF-8, "#" starts a comment, blank lines
// are skipped.
namespace simreaders {

// Data files are small: anything larger is not one.
constexpr qint64 kSettingsFileLimit = 16 * 1024 * 1024;

struct SettingsLine {
    int number = 0;  // from 1
    QString text;    // comment removed, trimmed, never empty
};

// The whole file; raises Failure naming the setting (its role, e.g.
// "Units") and the path when the path is not a regular file (a folder, a
// FIFO, a device), is larger than kSettingsFileLimit or cannot be read.
QByteArray ReadSettingsData(const QString& path, const QString& role);
// The same, as UTF-8 text.
QString ReadSettingsText(const QString& path, const QString& role);
std::vector<SettingsLine> SplitSettingsLines(const QString& text);

}  // namespace simreaders
