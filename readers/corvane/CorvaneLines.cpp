#include "CorvaneLines.h"

#include "InputFailure.h"

#include <QStringDecoder>

#include <algorithm>

namespace {
constexpr qsizetype kMaxLineLength = 1 << 20;
}

CorvaneLines::CorvaneLines(const QByteArray& bytes, QString fileName)
    : m_Bytes(bytes),
      m_File(std::move(fileName)),
      m_Decoder(QStringDecoder::Utf8,
                QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom) {
    // The whole file is checked first, a piece at a time, so that text that
    // is not UTF-8 is refused before anything else; only a bad file is
    // walked again to find the line it goes wrong on. A piece ends after a
    // line break, where no character can be cut.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QString scratch;
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype end = pos + kPiece < bytes.size() ? bytes.indexOf('\n', pos + kPiece) : -1;
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView piece(bytes.constData() + pos, end - pos);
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
    qsizetype pos = 0;
    int number = 0;
    while (pos < m_Bytes.size()) {
        qsizetype end = m_Bytes.indexOf('\n', pos);
        if (end < 0) end = m_Bytes.size();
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
    while (m_Pos < m_Bytes.size()) {
        qsizetype end = m_Bytes.indexOf('\n', m_Pos);
        if (end < 0) end = m_Bytes.size();
        const QByteArrayView raw(m_Bytes.constData() + m_Pos, end - m_Pos);
        const bool first = m_Pos == 0;
        m_Pos = end + 1;
        ++m_Number;
        // A byte gives at most one UTF-16 unit.
        if (m_Line.size() < raw.size() + 1) m_Line.resize(std::max(raw.size() + 1, qsizetype(256)));
        QChar* begin = m_Line.data();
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
