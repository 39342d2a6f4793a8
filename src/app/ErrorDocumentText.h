#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <vector>

class QIODevice;

// The growing text of an error document, held compactly: runs of Latin-1
// characters one byte each, any other run as its UTF-16 units, in blocks
// that are never copied as the text grows; each full mebibyte block is kept
// compressed (a large run's replies repeat much). The text read back is the
// one appended, unit for unit (a lone surrogate included).
class ErrorDocumentText {
public:
    void Append(QStringView text);
    void Clear();
    qsizetype Size() const { return m_Chars; }
    bool IsEmpty() const { return m_Chars == 0; }
    QString ToString() const { return Mid(0, m_Chars); }
    // length characters from start; both within the text.
    QString Mid(qsizetype start, qsizetype length) const;
    // Writes the text as UTF-8, the bytes QString::toUtf8 gives, a piece at
    // a time; false when the device takes less than it is given.
    bool WriteUtf8(QIODevice& device) const;

private:
    struct Run {
        qsizetype chars;
        bool wide;  // two bytes a character
    };
    struct FreeBytes {
        void operator()(char* bytes) const;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;  // null once compressed
        std::unique_ptr<char, FreeBytes> compressed;
        size_t compressedSize = 0;
        size_t size = 0;
        size_t used = 0;
    };
    // The block last uncompressed by a read.
    struct Opened {
        size_t block = size_t(-1);
        std::unique_ptr<char[]> bytes;
    };

    // The last block, a new one when it is full (a full largest block is
    // compressed first, and its bytes hold the next one).
    Block& RoomyBlock();
    // The block's bytes, once they are kept compressed; null otherwise.
    static std::unique_ptr<char[]> Compress(Block& full);
    void Write(const char* bytes, size_t size);
    // Latin-1 characters, one byte each.
    void WriteNarrow(const char16_t* units, size_t size);
    const char* BytesOf(size_t block, Opened& opened) const;
    QString Mid(qsizetype start, qsizetype length, Opened& opened) const;
    // Copies chars characters stored from byte at, one or two bytes each,
    // to out as UTF-16.
    void Copy(size_t at, qsizetype chars, bool wide, char16_t* out, Opened& opened) const;

    std::vector<Block> m_Blocks;
    std::vector<Run> m_Runs;
    qsizetype m_Chars = 0;
};

// A closed error document as a report carries it on: held once, compactly,
// shared by the copies of the report, made a QString only where one is read.
class ErrorReportText {
public:
    ErrorReportText() = default;
    explicit ErrorReportText(const QString& text);
    explicit ErrorReportText(ErrorDocumentText&& text);

    QString ToString() const { return m_Text ? m_Text->ToString() : QString(); }
    bool WriteUtf8(QIODevice& device) const;
    bool IsEmpty() const { return !m_Text || m_Text->IsEmpty(); }
    qsizetype Size() const { return m_Text ? m_Text->Size() : 0; }

private:
    std::shared_ptr<const ErrorDocumentText> m_Text;
};
