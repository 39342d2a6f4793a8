#include "BrantelFileRead.h"

#include "common/FileKind.h"
#include "common/SideBySide.h"
#include "external/Failure.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <unistd.h>

namespace brantel {

namespace {

// Below this a file is read in one piece: threads would cost more than
// they save.
constexpr qint64 kPartsFrom = qint64(4) << 20;
constexpr int kParts = 4;

// Reads size bytes at offset into to; false (errno set, or 0 at the end of
// the file) when they could not all be read.
bool ReadAt(int fd, char* to, qint64 offset, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, to, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = 0;
            return false;
        }
        to += n;
        offset += n;
        size -= n;
    }
    return true;
}

}  // namespace

QByteArray ReadCaseFile(const QString& path) {
    QFile file;
    QString error;
    const simreaders::FileKind kind = simreaders::OpenRegularFile(path, file, error);
    if (kind != simreaders::FileKind::Regular || file.size() < kPartsFrom)
        return simreaders::ReadResultsFile(path);
    const qint64 size = file.size();
    QByteArray data(size, Qt::Uninitialized);
    const int fd = file.handle();
    std::vector<int> errors(kParts, -1);  // errno of each part; -1: read whole
    simreaders::RunSideBySide(size_t(kParts), [&](size_t k) {
        const qint64 begin = size * qint64(k) / kParts, end = size * qint64(k + 1) / kParts;
        errors[k] = ReadAt(fd, data.data() + begin, begin, end - begin) ? -1 : errno;
    });
    const auto failed = std::find_if(errors.begin(), errors.end(), [](int e) { return e > 0; });
    if (failed != errors.end())
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, qt_error_string(*failed)));
    // A file that changed size on the way is read again, whole, as it is now.
    char more = 0;
    if (std::any_of(errors.begin(), errors.end(), [](int e) { return e == 0; }) ||
        ::pread(fd, &more, 1, off_t(size)) != 0)
        return simreaders::ReadResultsFile(path);
    return data;
}

}  // namespace brantel
