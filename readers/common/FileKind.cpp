/*
 * Tells what kind of thing a path names, and reads a results file only when it is a regular one.
 * ReadResultsFile goes through OpenRegularFile, which asks FileKindOf first and then checks the
 * descriptor it opened; the kind that comes back picks the message of the Failure.
 */
#include "FileKind.h"

#include "external/Failure.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace simreaders {

FileKind FileKindOf(const QString& path) {
    struct stat st {};
    // Any failure of stat counts as Missing, including a folder on the way that may not be
    // searched.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Folder;
    if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::Device;
    if (S_ISSOCK(st.st_mode)) return FileKind::Socket;
    return FileKind::Other;
}

QString FileKindText(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return QStringLiteral("nothing (it does not exist)");
        case FileKind::Regular:
            return QString();
        case FileKind::Folder:
            return QStringLiteral("a folder");
        case FileKind::Fifo:
            return QStringLiteral("a FIFO (named pipe)");
        case FileKind::Device:
            return QStringLiteral("a device");
        case FileKind::Socket:
            return QStringLiteral("a socket");
        case FileKind::Other:
            break;
    }
    return QStringLiteral("a special file");
}

FileKind OpenRegularFile(const QString& path, QFile& file, QString& errorText) {
    const FileKind kind = FileKindOf(path);
    // Missing goes on to open, whose errno supplies the reason for errorText.
    if (kind != FileKind::Regular && kind != FileKind::Missing) return kind;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText = qt_error_string(errno);
        return FileKind::Missing;
    }
    struct stat st {};
    // The path may name something else by now than when it was looked up, so the descriptor itself
    // is checked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileKind::Other;
    }
    // Once this open succeeds, file owns the descriptor and closes it; until then it has to be
    // closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errorText = file.errorString();
        return FileKind::Missing;
    }
    return FileKind::Regular;
}

QByteArray ReadResultsFile(const QString& path) {
    QFile file;
    QString error;
    const FileKind kind = OpenRegularFile(path, file, error);
    if (kind == FileKind::Missing)
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, error));
    if (kind != FileKind::Regular)
        throw Failure(QStringLiteral("%1 is %2, not a results file").arg(path, FileKindText(kind)));
    QByteArray data = file.readAll();
    // readAll returns what it has when a read fails, so error() is what tells a cut-off read from
    // a short file.
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return data;
}

}  // namespace simreaders
