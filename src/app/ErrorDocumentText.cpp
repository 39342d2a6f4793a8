/*
 * Stores appended text as a single stream of bytes cut into blocks, and rebuilds any stretch of it
 * as UTF-16. Append picks the width for each text and writes its bytes, while m_Runs records how
 * many characters in a row share a width. Neither list holds offsets, so reads find a position by
 * adding up runs and then block sizes; runs and bytes must therefore stay in the same order. Reads
 * go through Mid, Copy and BytesOf, which decompresses a packed block into a buffer the caller
 * lends. ErrorReportText wraps a finished text for sharing.
 */
#include "app/ErrorDocumentText.h"

#include <QByteArray>
#include <QIODevice>

#include <lz4.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// A small document takes little; a large one grows a mebibyte at a time.
constexpr size_t kFirstBlock = 4096;
// Also the size of the buffer BytesOf decompresses into, so no block may grow beyond it.
constexpr size_t kLargestBlock = size_t(1) << 20;
constexpr qsizetype kWritePiece = qsizetype(1) << 16;

}  // namespace

// The width is chosen for the whole text, not per character: 100 characters with a single one
// above 255 take 200 bytes.
void ErrorDocumentText::Append(QStringView text) {
    if (text.isEmpty()) return;
    // Qt's own vectorised test and conversion: a run's every character
    // passes through here.
    const bool wide = !QtPrivate::isLatin1(text);
    if (wide)
        Write(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * 2);
    else
        WriteNarrow(text.utf16(), size_t(text.size()));
    // Neighbouring texts of equal width become one run, so "ab" then "cd" is one run of 4 and
    // m_Runs stays short for Mid to walk.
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

// These bytes come from malloc and realloc, so delete[] would be the wrong way to release them.
void ErrorDocumentText::FreeBytes::operator()(char* bytes) const {
    std::free(bytes);
}

// The block returned has at least one free byte, which is what lets the write loops advance. The
// reference holds only until the next call, since adding a block can move the vector's elements.
ErrorDocumentText::Block& ErrorDocumentText::RoomyBlock() {
    if (m_Blocks.empty() || m_Blocks.back().used == m_Blocks.back().size) {
        std::unique_ptr<char[]> spare;
        if (!m_Blocks.empty() && m_Blocks.back().size == kLargestBlock)
            spare = Compress(m_Blocks.back());
        // Sizes run 4096, 8192 and so on, reaching a mebibyte at the ninth block. A spare exists
        // only when the last block was of the largest size, so its length then equals next.
        const size_t next =
            m_Blocks.empty() ? kFirstBlock : std::min(m_Blocks.back().size * 2, kLargestBlock);
        if (!spare) spare = std::make_unique_for_overwrite<char[]>(next);
        m_Blocks.push_back({std::move(spare), nullptr, 0, next, 0});
    }
    return m_Blocks.back();
}

// LZ4 rather than zlib: a large import appends tens of mebibytes of replies,
// and zlib's fastest level cost it several percent of its time. The packed
// bytes are written where they stay, the room left over handed back: no
// mebibyte is freed and taken again for each block, which a thread's own
// heap would keep.
std::unique_ptr<char[]> ErrorDocumentText::Compress(Block& full) {
    const int bound = LZ4_compressBound(int(full.used));
    std::unique_ptr<char, FreeBytes> packed(static_cast<char*>(std::malloc(size_t(bound))));
    if (!packed) return nullptr;  // kept as it is
    // A block holds at most a mebibyte, so its length fits the int LZ4 takes. When packing fails
    // the block keeps its plain bytes, and RoomyBlock allocates a new buffer instead.
    const int size = LZ4_compress_default(full.bytes.get(), packed.get(), int(full.used), bound);
    if (size <= 0) return nullptr;
    // If realloc fails, the old allocation is still valid and packed goes on owning it. If it
    // succeeds, the old pointer is dead and must be released without being freed again.
    if (char* fitted = static_cast<char*>(std::realloc(packed.get(), size_t(size)))) {
        (void)packed.release();
        packed.reset(fitted);
    }
    full.compressed = std::move(packed);
    full.compressedSize = size_t(size);
    // Moving the bytes out leaves the pointer null, which is how BytesOf recognises a compressed
    // block.
    return std::move(full.bytes);
}

void ErrorDocumentText::Write(const char* bytes, size_t size) {
    while (size > 0) {
        Block& block = RoomyBlock();
        const size_t n = std::min(size, block.size - block.used);
        std::memcpy(block.bytes.get() + block.used, bytes, n);
        block.used += n;
        bytes += n;
        size -= n;
    }
}

void ErrorDocumentText::WriteNarrow(const char16_t* units, size_t size) {
    while (size > 0) {
        Block& block = RoomyBlock();
        const size_t n = std::min(size, block.size - block.used);
        char* to = block.bytes.get() + block.used;
        size_t i = 0;
#if defined(__SSE2__)
        // Every unit is below 256 here, so packing with saturation is exact.
        for (; i + 16 <= n; i += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
        }
#endif
        // Takes the units left over from the groups of 16, or all of them without SSE2: with n at
        // 40, the last 8.
        for (; i < n; ++i) to[i] = char(units[i]);
        block.used += n;
        units += n;
        size -= n;
    }
}

// For a compressed block the pointer refers to the opened buffer, so it is good only until another
// compressed block is opened through the same Opened.
const char* ErrorDocumentText::BytesOf(size_t block, Opened& opened) const {
    const Block& from = m_Blocks[block];
    if (from.bytes) return from.bytes.get();
    if (opened.block != block) {
        if (!opened.bytes) opened.bytes = std::make_unique_for_overwrite<char[]>(kLargestBlock);
        const int size = LZ4_decompress_safe(from.compressed.get(), opened.bytes.get(),
                                             int(from.compressedSize), int(kLargestBlock));
        if (size != int(from.used)) throw std::runtime_error("error document block damaged");
        opened.block = block;
    }
    return opened.bytes.get();
}

void ErrorDocumentText::Copy(size_t at, qsizetype chars, bool wide, char16_t* out,
                             Opened& opened) const {
    size_t block = 0;
    while (at >= m_Blocks[block].used) at -= m_Blocks[block++].used;
    // Bytes, as a wide character may lie across two blocks.
    char* to = reinterpret_cast<char*>(out);
    size_t bytes = size_t(chars) * (wide ? 2 : 1);
    // A wide character after 4095 narrow ones has one byte at the end of the first block and one
    // at the start of the second; n is 1 in both rounds and the two bytes meet in out.
    while (bytes > 0) {
        const Block& from = m_Blocks[block];
        const size_t n = std::min(bytes, from.used - at);
        const char* in = BytesOf(block, opened) + at;
        if (wide) {
            std::memcpy(to, in, n);
            to += n;
        } else {
            char16_t* units = reinterpret_cast<char16_t*>(to);
            // Going through unsigned char keeps 0xE9 as U+00E9; a signed char would be
            // sign-extended to U+FFE9.
            for (size_t i = 0; i < n; ++i) units[i] = char16_t(static_cast<unsigned char>(in[i]));
            to += 2 * n;
        }
        bytes -= n;
        ++block;
        at = 0;
    }
}

QString ErrorDocumentText::Mid(qsizetype start, qsizetype length) const {
    Opened opened;
    return Mid(start, length, opened);
}

QString ErrorDocumentText::Mid(qsizetype start, qsizetype length, Opened& opened) const {
    if (length == 0) return QString();
    QString text(length, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype runStart = 0;
    size_t runByte = 0;
    const qsizetype end = start + length;
    // With runs of 10 narrow and 5 wide characters, Mid(8, 4) copies 2 characters from byte 8,
    // then 2 wide ones from byte 10.
    for (const Run& run : m_Runs) {
        const qsizetype runEnd = runStart + run.chars;
        const int width = run.wide ? 2 : 1;
        if (runEnd > start && runStart < end) {
            const qsizetype from = std::max(start, runStart);
            const qsizetype to = std::min(end, runEnd);
            Copy(runByte + size_t(from - runStart) * width, to - from, run.wide, out, opened);
            out += to - from;
        }
        if (runEnd >= end) break;
        runStart = runEnd;
        runByte += size_t(run.chars) * width;
    }
    return text;
}

bool ErrorDocumentText::WriteUtf8(QIODevice& device) const {
    // Shared by all pieces, so successive pieces from one compressed block decompress it once.
    Opened opened;
    for (qsizetype at = 0; at < m_Chars;) {
        qsizetype n = std::min(kWritePiece, m_Chars - at);
        // Reads one character more than the piece needs, to see whether a pair straddles the end.
        // If it does, the piece keeps 65537 characters, and at advances by that actual size.
        QString piece = Mid(at, std::min(n + 1, m_Chars - at), opened);
        // A surrogate pair is encoded whole, never cut between two pieces.
        if (piece.size() > n && !(piece[n - 1].isHighSurrogate() && piece[n].isLowSurrogate()))
            piece.truncate(n);
        const QByteArray bytes = piece.toUtf8();
        if (device.write(bytes) != bytes.size()) return false;
        at += piece.size();
    }
    return true;
}

ErrorReportText::ErrorReportText(const QString& text) {
    auto held = std::make_shared<ErrorDocumentText>();
    held->Append(text);
    m_Text = std::move(held);
}

// The blocks change owner without being copied, but the source keeps its character count, so it
// must be cleared before it is used again, as ErrorDocumentAppender::Take does.
ErrorReportText::ErrorReportText(ErrorDocumentText&& text)
    : m_Text(std::make_shared<const ErrorDocumentText>(std::move(text))) {}

// A report that holds no text writes nothing and counts as success.
bool ErrorReportText::WriteUtf8(QIODevice& device) const {
    return !m_Text || m_Text->WriteUtf8(device);
}
