#include "app/ErrorDocumentText.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// A small document takes little; a large one grows a mebibyte at a time.
constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargestBlock = size_t(1) << 20;
constexpr qsizetype kWritePiece = qsizetype(1) << 16;

}  // namespace

void ErrorDocumentText::Append(QStringView text) {
    if (text.isEmpty()) return;
    // Qt's own vectorised test and conversion: a run's every character
    // passes through here.
    const bool wide = !QtPrivate::isLatin1(text);
    if (wide) {
        Write(reinterpret_cast<const char*>(text.utf16()), size_t(text.size()) * 2);
    } else {
        const QByteArray narrow = text.toLatin1();
        Write(narrow.constData(), size_t(narrow.size()));
    }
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
            if (!m_Blocks.empty() && m_Blocks.back().size == kLargestBlock) {
                Block& full = m_Blocks.back();
                full.compressed = qCompress(reinterpret_cast<const uchar*>(full.bytes.get()),
                                            qsizetype(full.used), 1);
                full.compressed.squeeze();  // the room zlib was given is let go
                full.bytes.reset();
            }
            const size_t next =
                m_Blocks.empty() ? kFirstBlock : std::min(m_Blocks.back().size * 2, kLargestBlock);
            m_Blocks.push_back({std::make_unique<char[]>(next), QByteArray(), next, 0});
        }
        Block& block = m_Blocks.back();
        const size_t n = std::min(size, block.size - block.used);
        std::memcpy(block.bytes.get() + block.used, bytes, n);
        block.used += n;
        bytes += n;
        size -= n;
    }
}

const char* ErrorDocumentText::BytesOf(size_t block, Opened& opened) const {
    const Block& from = m_Blocks[block];
    if (from.bytes) return from.bytes.get();
    if (opened.block != block) {
        opened.bytes = qUncompress(from.compressed);
        opened.block = block;
    }
    return opened.bytes.constData();
}

void ErrorDocumentText::Copy(size_t at, qsizetype chars, bool wide, char16_t* out,
                             Opened& opened) const {
    size_t block = 0;
    while (at >= m_Blocks[block].used) at -= m_Blocks[block++].used;
    // Bytes, as a wide character may lie across two blocks.
    char* to = reinterpret_cast<char*>(out);
    size_t bytes = size_t(chars) * (wide ? 2 : 1);
    while (bytes > 0) {
        const Block& from = m_Blocks[block];
        const size_t n = std::min(bytes, from.used - at);
        const char* in = BytesOf(block, opened) + at;
        if (wide) {
            std::memcpy(to, in, n);
            to += n;
        } else {
            char16_t* units = reinterpret_cast<char16_t*>(to);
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
    Opened opened;
    for (qsizetype at = 0; at < m_Chars;) {
        qsizetype n = std::min(kWritePiece, m_Chars - at);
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

ErrorReportText::ErrorReportText(ErrorDocumentText&& text)
    : m_Text(std::make_shared<const ErrorDocumentText>(std::move(text))) {}

bool ErrorReportText::WriteUtf8(QIODevice& device) const {
    return !m_Text || m_Text->WriteUtf8(device);
}
