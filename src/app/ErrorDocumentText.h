#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// The growing text of an error document, held compactly: runs of Latin-1
// characters one byte each, any other run as its UTF-16 units, in blocks
// that are never copied as the text grows. The text read back is the one
// appended, unit for unit (a lone surrogate included).
class ErrorDocumentText {
public:
    void Append(QStringView text);
    void Clear();
    qsizetype Size() const { return m_Chars; }
    bool IsEmpty() const { return m_Chars == 0; }
    QString ToString() const;
    // The text, letting go of each block once it is read, so that the
    // text is never held twice over.
    QString Take();

private:
    struct Run {
        qsizetype chars;
        bool wide;  // two bytes a character
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };

    void Write(const char* bytes, size_t size);
    void WriteLatin1(QStringView text);
    QString Read(bool release);

    std::vector<Block> m_Blocks;
    std::vector<Run> m_Runs;
    qsizetype m_Chars = 0;
};
