/*
 * Gets the XML text of a flowsheet out of either a plain file or a zip archive, within a size
 * limit. ReadDwsimDocument opens the path and hands its bytes to DwsimDocumentFromBytes, which
 * looks at the first bytes to choose between returning them as they are and unpacking the one .xml
 * member. The limit concerns the document's size, not the archive's, and is tested on the declared
 * size and again while inflating. Smart pointers release the libzip handles when a check throws.
 */
#include "DwsimArchive.h"

#include "common/FileKind.h"
#include "common/InputFailure.h"

#include <QFile>

#include <zip.h>

#include <memory>

namespace dwsim {

namespace {

struct ArchiveDeleter {
    // zip_discard closes the archive without writing changes, which suits one opened only for
    // reading.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberDeleter {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};

QString MemberWhere(const QString& member) {
    return QStringLiteral("member %1").arg(simreaders::Quoted(member));
}

QString ZipErrorText(zip_error_t& error) {
    return QString::fromUtf8(zip_error_strerror(&error));
}

}  // namespace

bool LooksLikeZip(const QByteArray& data) {
    // A local file header, or the end record of an empty archive.
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

DwsimDocument DwsimDocumentFromBytes(const QByteArray& data, const QString& file, qint64 limit) {
    if (!LooksLikeZip(data)) {
        if (data.size() > limit)
            throw simreaders::InputFailure(
                file, QString(),
                QStringLiteral("the document is %1 bytes, more than the limit of %2 bytes")
                    .arg(data.size())
                    .arg(limit));
        // The data is not checked to be XML here; whatever does not start as a zip is passed on
        // with an empty member name.
        return {data, QString()};
    }

    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from data and does not free
    // it, so data has to outlive the archive, as it does within this call.
    zip_source_t* source =
        zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    if (!source) {
        // The text is copied before zip_error_fini, which may free the string that libzip
        // returned.
        const QString why = ZipErrorText(error);
        zip_error_fini(&error);
        throw simreaders::InputFailure(file, QString(),
                                       QStringLiteral("cannot read the zip archive: %1").arg(why));
    }
    std::unique_ptr<zip_t, ArchiveDeleter> archive(
        zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive) {
        // An opened archive takes over the source; after a failed open it still belongs to this
        // function and is freed here by hand.
        zip_source_free(source);
        const QString why = ZipErrorText(error);
        zip_error_fini(&error);
        throw simreaders::InputFailure(
            file, QString(),
            QStringLiteral("expected a zip archive holding a DWSIM document: %1").arg(why));
    }
    zip_error_fini(&error);

    // The document is the one member whose name ends in .xml; DWSIM may add
    // other members (attached files), which the reader does not need.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    // -1 means no document yet, as 0 is a valid entry index. The loop runs on after a match so
    // that a second document is noticed.
    zip_int64_t found = -1;
    QString member;
    for (zip_int64_t i = 0; i < count; ++i) {
        // libzip returns the name converted to UTF-8 with this flag, which fits the fromUtf8
        // below.
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw) continue;
        const QString name = QString::fromUtf8(raw);
        if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1Char('/')))
            continue;
        // Choosing one of two documents would be a guess, so the second ends the read, and the
        // message names both.
        if (found >= 0)
            throw simreaders::InputFailure(
                file, MemberWhere(name),
                QStringLiteral("expected one XML document in the archive, found a second after %1")
                    .arg(simreaders::Quoted(member)));
        found = i;
        member = name;
    }
    if (found < 0)
        throw simreaders::InputFailure(
            file, QString(),
            QStringLiteral("expected a DWSIM document (a member ending in .xml) in the archive, "
                           "found %1 other member(s)")
                .arg(count));

    // The size may be used only if its bit is set in valid, hence the test of both the return
    // value and the flag.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), zip_uint64_t(found), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        throw simreaders::InputFailure(file, MemberWhere(member),
                                       QStringLiteral("the member's size cannot be read"));
    // Refusing here saves inflating a member that already declares too much, and it bounds the
    // reserve() further down.
    if (stat.size > zip_uint64_t(limit))
        throw simreaders::InputFailure(
            file, MemberWhere(member),
            QStringLiteral("the document inflates to %1 bytes, more than the limit of %2 bytes")
                .arg(qulonglong(stat.size))
                .arg(limit));

    // Declared after the archive, so it is destroyed first: the member is closed before the
    // archive it belongs to.
    std::unique_ptr<zip_file_t, MemberDeleter> input(
        zip_fopen_index(archive.get(), zip_uint64_t(found), 0));
    if (!input)
        throw simreaders::InputFailure(file, MemberWhere(member),
                                       QStringLiteral("cannot inflate the member: %1")
                                           .arg(QString::fromUtf8(zip_strerror(archive.get()))));
    QByteArray text;
    text.reserve(qsizetype(stat.size));
    char buffer[1 << 16];
    for (;;) {
        // Reads up to 65536 bytes at a time. A negative count is an error and 0 is the end, so the
        // two must be told apart before anything is appended.
        const zip_int64_t got = zip_fread(input.get(), buffer, sizeof buffer);
        if (got < 0)
            throw simreaders::InputFailure(
                file, MemberWhere(member),
                QStringLiteral("cannot inflate the member: %1")
                    .arg(QString::fromUtf8(zip_file_strerror(input.get()))));
        if (got == 0) break;
        // The entry's size may lie: the limit holds for what really comes out.
        if (text.size() + got > limit)
            throw simreaders::InputFailure(
                file, MemberWhere(member),
                QStringLiteral("the document inflates to more than the limit of %1 bytes")
                    .arg(limit));
        text.append(buffer, qsizetype(got));
    }
    return {text, member};
}

DwsimDocument ReadDwsimDocument(const QString& path, qint64 limit) {
    QFile file(path);
    QString problem;
    // On success this leaves the file open, and the size, peek and read calls below rely on that.
    const simreaders::FileKind kind = simreaders::OpenRegularFile(path, file, problem);
    if (kind == simreaders::FileKind::Missing)
        throw Failure(QStringLiteral("%1 cannot be read: %2").arg(path, problem));
    if (kind != simreaders::FileKind::Regular)
        throw Failure(QStringLiteral("%1 is %2, not a results file")
                          .arg(path, simreaders::FileKindText(kind)));
    // A plain document larger than the limit is refused before it is read.
    if (file.size() > limit && !LooksLikeZip(file.peek(4)))
        throw simreaders::InputFailure(
            path, QString(),
            QStringLiteral("the document is %1 bytes, more than the limit of %2 bytes")
                .arg(file.size())
                .arg(limit));
    // peek() did not move the read position, so readAll() starts at the first byte. An archive is
    // read whole whatever its own size, since the limit is for what it inflates to.
    return DwsimDocumentFromBytes(file.readAll(), path, limit);
}

}  // namespace dwsim
