#include "app/ErrorDocumentText.h"

#include <algorithm>
#include <cstring>

namespace {

// A small document takes little; a large one grows a mebibyte at a time.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = size_t(1) << 20;

bool IsLatin1(QStringView text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

}  // namespace

void ErrorDocumentText::Append(QStringView text) {
    if (text.isEmpty()) return;
    const bool wide = !IsLatin1(text);
    if (wide)
        Write(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * 2);
    else
        WriteLatin1(text);
    if (!m_Runs.empty() && m_Runs.back().wide == wide)
        m_Runs.back().chars += text.size();
    else
        m_Runs.push_back({text.size(), wide});
    m_Chars += text.size();
}

void ErrorDocumentText::Clear() {
    m_Blocks.clear();
    m_Runs.clear();
    m_Chars = 0;
}

void ErrorDocumentText::Write(const char* bytes, size_t size) {
    while (size > 0) {
        if (m_Blocks.empty() || m_Blocks.back().used == m_Blocks.back().size) {
            const size_t next =
                m_Blocks.empty() ? kFirstBlock : std::min(m_Blocks.back().size * 2, kLargestBlock);
            m_Blocks.push_back({std::make_unique<char[]>(next), next, 0});
        }
        Block& block = m_Blocks.back();
        const size_t n = std::min(size, block.size - block.used);
        std::memcpy(block.bytes.get() + block.used, bytes, n);
        block.used += n;
        bytes += n;
        size -= n;
    }
}

void ErrorDocumentText::WriteLatin1(QStringView text) {
    char buffer[1024];
    while (!text.isEmpty()) {
        const qsizetype n = std::min<qsizetype>(text.size(), qsizetype(sizeof buffer));
        for (qsizetype i = 0; i < n; ++i) buffer[i] = char(text[i].unicode());
        Write(buffer, size_t(n));
        text = text.mid(n);
    }
}

QString ErrorDocumentText::ToString() const {
    return const_cast<ErrorDocumentText*>(this)->Read(false);
}

QString ErrorDocumentText::Take() {
    QString text = Read(true);
    Clear();
    return text;
}

QString ErrorDocumentText::Read(bool release) {
    QString text(m_Chars, Qt::Uninitialized);
    // Bytes, as a wide character may lie across two blocks.
    char* out = reinterpret_cast<char*>(text.data());
    size_t block = 0, at = 0;
    // The next byte of the stored text, across the blocks.
    const auto advance = [&] {
        while (block < m_Blocks.size() && at == m_Blocks[block].used) {
            if (release) m_Blocks[block] = Block();
            ++block;
            at = 0;
        }
    };
    for (const Run& run : m_Runs) {
        size_t bytes = size_t(run.chars) * (run.wide ? 2 : 1);
        while (bytes > 0) {
            advance();
            const Block& from = m_Blocks[block];
            const size_t n = std::min(bytes, from.used - at);
            const char* in = from.bytes.get() + at;
            if (run.wide) {
                std::memcpy(out, in, n);
                out += n;
            } else {
                // Between wide runs the place is always a whole character.
                char16_t* chars = reinterpret_cast<char16_t*>(out);
                for (size_t i = 0; i < n; ++i)
                    chars[i] = char16_t(static_cast<unsigned char>(in[i]));
                out += 2 * n;
            }
            at += n;
            bytes -= n;
        }
    }
    advance();
    return text;
}
