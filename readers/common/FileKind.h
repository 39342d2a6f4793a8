#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// What a path names, for messages that refuse anything but a regular file:
// a folder, a FIFO or a device is not a data file, and reading one either
// never ends or never starts.
namespace simreaders {

enum class FileKind { Missing, Regular, Folder, Fifo, Device, Socket, Other };

// Follows symbolic links, as opening the path would.
FileKind FileKindOf(const QString& path);
// "a folder", "a FIFO (named pipe)", "a device", ...; "" for a regular file.
QString FileKindText(FileKind kind);

// Opens a path for reading only when it is a regular file, checked on the
// open file and opened without blocking, so that a FIFO put in its place
// cannot hold the reader up. Answers Regular with file open; Missing with
// errorText set when it cannot be opened; else the kind it is.
FileKind OpenRegularFile(const QString& path, QFile& file, QString& errorText);

// A results file, whole. Raises Failure naming the path when it is not a
// regular file ("... is a folder, not a results file") or cannot be read.
QByteArray ReadResultsFile(const QString& path);

}  // namespace simreaders
