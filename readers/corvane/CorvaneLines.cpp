#include "CorvaneLines.h"

#include "InputFailure.h"

#include <QStringDecoder>

namespace {
constexpr qsizetype kMaxLineLength = 1 << 20;
}

CorvaneLines::CorvaneLines(const QByteArray& bytes, QString fileName)
    : m_Bytes(bytes), m_File(std::move(fileName)) {}

void CorvaneLines::Fail(int line, const QString& what) const {
    throw simreaders::InputFailure(m_File, simreaders::LineWhere(line), what);
}

std::optional<CorvaneLines::Line> CorvaneLines::Next() {
    while (m_Pos < m_Bytes.size()) {
        qsizetype end = m_Bytes.indexOf('\n', m_Pos);
        if (end < 0) end = m_Bytes.size();
        const QByteArrayView raw(m_Bytes.constData() + m_Pos, end - m_Pos);
        m_Pos = end + 1;
        ++m_Number;
        if (raw.size() > kMaxLineLength)
            Fail(m_Number, QStringLiteral("line is longer than 1 MiB"));
        if (raw.contains('\0'))
            Fail(m_Number, QStringLiteral("binary content, expected a Corvane text file"));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(raw);
        if (decoder.hasError()) Fail(m_Number, QStringLiteral("not UTF-8 text (binary content?)"));
        if (m_Number == 1 && text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        text = text.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        for (const QChar c : text)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
                Fail(m_Number,
                     QStringLiteral("control character in a text line (binary content?)"));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return Line{m_Number, text};
    }
    return std::nullopt;
}
