#pragma once

#include <QByteArray>
#include <QString>

// Where a byte offset of a JSON text stands: its line and column, and the
// JSON path of the value being read there ("$.streams[3].results"), so a
// syntax error can be reported like any other fault of the file.
namespace pellora {

struct JsonLocation {
    int line = 1;    // from 1
    int column = 1;  // from 1, in bytes
    QString path;    // "$" at the top
};

JsonLocation LocateJsonOffset(const QByteArray& text, qsizetype offset);

// "$.streams[3]" + key / index.
QString JsonChild(const QString& path, QStringView key);
QString JsonChild(const QString& path, qsizetype index);

}  // namespace pellora
