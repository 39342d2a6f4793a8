#pragma once

#include <QByteArray>
#include <QString>

namespace brantel {

// A case file, whole, as simreaders::ReadResultsFile reads it and with its
// failures; a large one in parts read side by side, which takes a fraction
// of the time one read into fresh memory takes.
QByteArray ReadCaseFile(const QString& path);

}  // namespace brantel
