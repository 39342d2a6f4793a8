#include "BrantelTestSupport.h"

#include "brantel/BrantelFileRead.h"
#include "common/FileKind.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// Bytes that tell every place from its neighbours: a part read into the
// wrong place shows.
QByteArray Numbered(qint64 size) {
    QByteArray data(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) data[i] = char((i * 7919 + i / 4096) & 0xff);
    return data;
}

QString Written(const TempDir& dir, const QString& name, const QByteArray& data) {
    QFile file(dir.File(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(data), data.size());
    return file.fileName();
}

}  // namespace

// Small and large files, the large ones read in parts side by side: the
// same bytes as one read of the whole file.
TEST(BrantelFileRead, ReadsEveryByteInItsPlace) {
    TempDir dir;
    for (const qint64 size : {qint64(0), qint64(1), qint64(100000), (qint64(4) << 20) - 1,
                              qint64(4) << 20, (qint64(9) << 20) + 3}) {
        const QByteArray data = Numbered(size);
        const QString path = Written(dir, QStringLiteral("case.bxml"), data);
        const QByteArray read = brantel::ReadCaseFile(path);
        EXPECT_EQ(read.size(), size);
        EXPECT_TRUE(read == data) << size;
    }
}

// What cannot be read fails as any results file does.
TEST(BrantelFileRead, FailsAsAResultsFileDoes) {
    TempDir dir;
    const QString folder = dir.File(QStringLiteral("folder.bxml"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& path : {dir.File(QStringLiteral("missing.bxml")), folder}) {
        const QString expected =
            brantel_test::FailureOf([&] { simreaders::ReadResultsFile(path); });
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(brantel_test::FailureOf([&] { brantel::ReadCaseFile(path); }).toStdString(),
                  expected.toStdString());
    }
}
