#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

// Walks the meaningful lines of a Corvane text file: trimmed, without blank
// lines and "#" comments, tabs read as spaces, each with its 1-based line
// number. Refuses binary content and text that is not UTF-8 with the line
// where it starts. A line's text stays valid until the next call.
class CorvaneLines {
public:
    struct Line {
        int number;
        QStringView text;
    };

    CorvaneLines(const QByteArray& bytes, QString fileName);
    // Only the bytes from begin to end, which start and end a line; lines
    // are numbered from 1 at begin. A piece after the first takes no byte
    // order mark off its first line.
    CorvaneLines(const QByteArray& bytes, QString fileName, qsizetype begin, qsizetype end);

    // The lines walked so far.
    int LinesRead() const { return m_Number; }

    std::optional<Line> Next();
    [[noreturn]] void Fail(int line, const QString& what) const;

private:
    [[noreturn]] void FailOnBadUtf8() const;
    // The line at m_Pos widened into m_Line when it is printable ASCII
    // (with at most a carriage return before its end): its size, and in
    // next where the line after it starts; -1 for any other line.
    qsizetype WidenPlainLine(qsizetype& next);

    void CheckUtf8() const;

    const QByteArray& m_Bytes;
    qsizetype m_Begin = 0;
    qsizetype m_End = 0;
    QString m_File;
    // Lines are decoded one at a time: the file's text is never held whole
    // beside its bytes.
    QStringDecoder m_Decoder;
    QString m_Line;
    QString m_Scratch;
    qsizetype m_Pos = 0;
    int m_Number = 0;
    // Bytes the decoder has seen; past the first three it takes no byte
    // order mark off a line, and plain ASCII lines can go around it.
    qsizetype m_Decoded = 0;
    bool m_DecoderPassedStart = false;
};
