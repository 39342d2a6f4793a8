#pragma once

#include <QByteArray>
#include <QString>

// DWSIM's saved flowsheets: a .dwxmz file is a zip archive holding one XML
// document (named after the flowsheet's id), a .dwxml file is the document
// itself. The archive is read with libzip; a member is inflated only when
// the size its entry declares is within the limit, and the inflating stops
// at the limit whatever the entry declared.
namespace dwsim {

// The largest document the reader inflates: real flowsheets are a few MB,
// the biggest generated ones a few hundred.
constexpr qint64 kDocumentLimit = qint64(1) << 30;

struct DwsimDocument {
    QByteArray text;
    QString member;  // the zip member it came from; empty for a plain file
};

// Reads the document from the file at path (a zip archive when the data
// starts as one, else plain XML). Raises Failure naming the file, the
// member and the limit.
DwsimDocument ReadDwsimDocument(const QString& path, qint64 limit = kDocumentLimit);
// The same from bytes already read; file names them in messages.
DwsimDocument DwsimDocumentFromBytes(const QByteArray& data, const QString& file,
                                     qint64 limit = kDocumentLimit);

bool LooksLikeZip(const QByteArray& data);

}  // namespace dwsim
