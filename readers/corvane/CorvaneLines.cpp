#include "CorvaneLines.h"

#include "InputFailure.h"

#include <QStringDecoder>
#include <QtAlgorithms>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kMaxLineLength = 1 << 20;

bool IsAscii(QByteArrayView bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    std::uint64_t high = 0;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        high |= word;
    }
    for (; at < end; ++at) high |= std::uint8_t(*at);
    return (high & 0x8080808080808080u) == 0;
}

// A byte of a plain line: printable ASCII, space to DEL.
bool IsPrintableAscii(char c) {
    return std::uint8_t(c - 0x20) <= 0x5F;
}

}  // namespace

qsizetype CorvaneLines::WidenPlainLine(qsizetype& next) {
    const char* const line = m_Bytes.constData() + m_Pos;
    const qsizetype left = m_End - m_Pos;
    // Lines near the limit take the long way, which names the fault.
    const qsizetype most = std::min(left, kMaxLineLength - 32);
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: widened as they are, stopped at the first
    // byte below a space or above 0x7F (both compare below 0x20 as signed).
    const __m128i zero = _mm_setzero_si128();
    const __m128i space = _mm_set1_epi8(0x20);
    for (; i + 16 <= most; i += 16) {
        if (m_Line.size() < i + 16) m_Line.resize(std::max(2 * m_Line.size(), i + 256));
        auto* to = reinterpret_cast<__m128i*>(m_Line.data() + i);
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        _mm_storeu_si128(to, _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi8(bytes, zero));
        if (const int stops = _mm_movemask_epi8(_mm_cmplt_epi8(bytes, space))) {
            i += qCountTrailingZeroBits(unsigned(stops));
            break;
        }
    }
#endif
    char16_t* to = reinterpret_cast<char16_t*>(m_Line.data());
    for (; i < most && IsPrintableAscii(line[i]); ++i) {
        if (i >= m_Line.size()) {
            m_Line.resize(std::max(2 * m_Line.size(), i + 256));
            to = reinterpret_cast<char16_t*>(m_Line.data());
        }
        to[i] = char16_t(std::uint8_t(line[i]));
    }
    if (i == left || line[i] == '\n') {
        next = m_Pos + i + 1;
        return i;
    }
    // A carriage return before the line feed is trimmed off like a space.
    if (line[i] == '\r' && i + 1 < left && line[i + 1] == '\n') {
        next = m_Pos + i + 2;
        return i;
    }
    return -1;
}

CorvaneLines::CorvaneLines(const QByteArray& bytes, QString fileName)
    : CorvaneLines(bytes, std::move(fileName), 0, bytes.size()) {}

CorvaneLines::CorvaneLines(const QByteArray& bytes, QString fileName, qsizetype begin,
                           qsizetype end)
    : m_Bytes(bytes),
      m_Begin(begin),
      m_End(end),
      m_File(std::move(fileName)),
      m_Decoder(QStringDecoder::Utf8,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom),
      m_Pos(begin) {
    CheckUtf8();
    // A later piece is past the file's start: its decoder takes no byte
    // order mark off a line, as the one that walked there would not.
    if (begin > 0) {
        char16_t primed[4];
        (void)m_Decoder.appendToBuffer(reinterpret_cast<QChar*>(primed), QByteArrayView("   "));
        m_Decoded = 3;
        m_DecoderPassedStart = true;
    }
}

void CorvaneLines::CheckUtf8() const {
    // The whole text is checked first, a piece at a time, so that text that
    // is not UTF-8 is refused before anything else; only a bad file is
    // walked again to find the line it goes wrong on. A piece ends after a
    // line break, where no character can be cut.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QString scratch;
    for (qsizetype pos = m_Begin; pos < m_End;) {
        qsizetype end = pos + kPiece < m_End ? m_Bytes.indexOf('\n', pos + kPiece) : -1;
        end = end < 0 || end >= m_End ? m_End : end + 1;
        const QByteArrayView piece(m_Bytes.constData() + pos, end - pos);
        // Most files are ASCII throughout: nothing there to decode.
        if (IsAscii(piece)) {
            pos = end;
            continue;
        }
        QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        scratch.resize(check.requiredSpace(piece.size()));
        (void)check.appendToBuffer(scratch.data(), piece);
        if (check.hasError()) FailOnBadUtf8();
        pos = end;
    }
}

void CorvaneLines::Fail(int line, const QString& what) const {
    throw simreaders::InputFailure(m_File, simreaders::LineWhere(line), what);
}

void CorvaneLines::FailOnBadUtf8() const {
    qsizetype pos = m_Begin;
    int number = 0;
    while (pos < m_End) {
        qsizetype end = m_Bytes.indexOf('\n', pos);
        if (end < 0 || end > m_End) end = m_End;
        ++number;
        const QByteArrayView raw(m_Bytes.constData() + pos, end - pos);
        if (raw.contains('\0'))
            Fail(number, QStringLiteral("binary content, expected a Corvane text file"));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(decoder(raw));
        if (decoder.hasError()) Fail(number, QStringLiteral("not UTF-8 text (binary content?)"));
        pos = end + 1;
    }
    Fail(number, QStringLiteral("not UTF-8 text (binary content?)"));
}

std::optional<CorvaneLines::Line> CorvaneLines::Next() {
    while (m_Pos < m_End) {
        // A line of printable ASCII is its own text: only spaces to trim. The
        // decoder sees the lines until it has passed the start of the file,
        // where it takes off a byte order mark.
        qsizetype next = 0, size = m_DecoderPassedStart ? WidenPlainLine(next) : -1;
        if (size >= 0) {
            m_Pos = next;
            ++m_Number;
            const QChar* begin = m_Line.constData();
            qsizetype from = 0;
            while (from < size && begin[from] == QLatin1Char(' ')) ++from;
            while (size > from && begin[size - 1] == QLatin1Char(' ')) --size;
            if (from == size || begin[from] == QLatin1Char('#')) continue;
            return Line{m_Number, QStringView(begin + from, size - from)};
        }
        qsizetype end = m_Bytes.indexOf('\n', m_Pos);
        if (end < 0 || end > m_End) end = m_End;
        const QByteArrayView raw(m_Bytes.constData() + m_Pos, end - m_Pos);
        const bool first = m_Pos == 0;
        m_Pos = end + 1;
        ++m_Number;
        // A byte gives at most one UTF-16 unit.
        if (m_Line.size() < raw.size() + 1) m_Line.resize(std::max(raw.size() + 1, qsizetype(256)));
        QChar* begin = m_Line.data();
        m_Decoded += raw.size();
        m_DecoderPassedStart = m_Decoded >= 3;
        QStringView text(begin, m_Decoder.appendToBuffer(begin, raw) - begin);
        // Byte order marks that open the file are not part of its text.
        for (int bom = 0; first && bom < 2 && text.startsWith(QChar(0xFEFF)); ++bom)
            text = text.mid(1);
        if (text.size() > kMaxLineLength)
            Fail(m_Number, QStringLiteral("line is longer than 1 MiB"));
        bool tabs = false;
        for (const QChar c : text) {
            if (c.unicode() >= 0x20) continue;
            if (c == QLatin1Char('\t')) {
                tabs = true;
            } else if (c.unicode() == 0) {
                Fail(m_Number, QStringLiteral("binary content, expected a Corvane text file"));
            } else if (c != QLatin1Char('\r')) {
                Fail(m_Number,
                     QStringLiteral("control character in a text line (binary content?)"));
            }
        }
        if (tabs) {
            m_Scratch = text.toString();
            m_Scratch.replace(QLatin1Char('\t'), QLatin1Char(' '));
            text = m_Scratch;
        }
        text = text.trimmed();
        if (text.contains(QLatin1Char('\r')))
            Fail(m_Number, QStringLiteral("control character in a text line (binary content?)"));
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        return Line{m_Number, text};
    }
    return std::nullopt;
}
