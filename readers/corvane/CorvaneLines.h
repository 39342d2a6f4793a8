#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Walks the meaningful lines of a Corvane text file: trimmed, without blank
// lines and "#" comments, each with its 1-based line number. Refuses binary
// content and text that is not UTF-8 with the line where it starts.
class CorvaneLines {
public:
    struct Line {
        int number;
        QString text;
    };

    CorvaneLines(const QByteArray& bytes, QString fileName);

    std::optional<Line> Next();
    [[noreturn]] void Fail(int line, const QString& what) const;

private:
    const QByteArray& m_Bytes;
    QString m_File;
    qsizetype m_Pos = 0;
    int m_Number = 0;
};
