#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The format versions the reader accepts, read from its "Schema" file.
struct CorvaneSchema {
    QStringList runVersions;      // accepted "CORVANE RUN <version>" headers
    QStringList summaryVersions;  // accepted "CORVANE SUMMARY <version>" headers

    static CorvaneSchema Load(const QString& path);
    static CorvaneSchema FromJson(const QByteArray& json, const QString& fileName);
    static CorvaneSchema Builtin();
};
