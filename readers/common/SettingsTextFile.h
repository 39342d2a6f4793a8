#pragma once

#include <QString>

#include <vector>

// The small line-based text files the readers' settings name (units,
// properties): UTF-8, "#" starts a comment, blank lines are skipped.
namespace simreaders {

struct SettingsLine {
    int number = 0;  // from 1
    QString text;    // comment removed, trimmed, never empty
};

// The whole file as text; raises Failure naming the file (and its role,
// e.g. "Units") when it cannot be read.
QString ReadSettingsText(const QString& path, const QString& role);
std::vector<SettingsLine> SplitSettingsLines(const QString& text);

}  // namespace simreaders
