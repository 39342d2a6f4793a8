#pragma once

#include <QByteArray>
#include <QString>

// Reads one of the reader's settings files whole; raises Failure naming the
// setting and the path when it cannot be read.
QByteArray ReadSettingsFile(const QString& path, const QString& settingName);
