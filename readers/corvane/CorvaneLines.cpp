#include "CorvaneLines.h"

#include "InputFailure.h"

#include <QStringDecoder>

namespace {
constexpr qsizetype kMaxLineLength = 1 << 20;
}

CorvaneLines::CorvaneLines(const QByteArray& bytes, QString fileName)
    : m_Bytes(bytes), m_File(std::move(fileName)) {
    // One decode for the whole file; only a bad file is walked again to
    // find the line it goes wrong on.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_Text = decoder(bytes);
    if (decoder.hasError()) FailOnBadUtf8();
    if (m_Text.startsWith(QChar(0xFEFF))) m_Pos = 1;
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
    const QStringView all(m_Text);
    while (m_Pos < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), m_Pos);
        if (end < 0) end = all.size();
        QStringView text = all.mid(m_Pos, end - m_Pos);
        m_Pos = end + 1;
        ++m_Number;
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
