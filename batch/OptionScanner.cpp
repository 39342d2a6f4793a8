/*
 * Walks the argument list once with a single cursor that Next and TakeValue both advance, so an
 * argument taken as a value is not offered as an option. A stored problem ends the walk, because
 * Next then answers false.
 */
#include "OptionScanner.h"

OptionScanner::OptionScanner(const QStringList& arguments, qsizetype first)
    : m_Arguments(arguments), m_Next(first) {}

bool OptionScanner::Next() {
    if (!m_Problem.isEmpty() || m_Next >= m_Arguments.size()) return false;
    m_Raw = m_Arguments[m_Next++];
    m_Name = m_Raw;
    m_Inline.reset();
    // "--flags=3" splits into "--flags" and "3"; a word without the leading dashes keeps its "=".
    if (const qsizetype eq = m_Name.indexOf(QLatin1Char('='));
        m_Name.startsWith(QLatin1String("--")) && eq > 0) {
        m_Inline = m_Name.mid(eq + 1);
        m_Name = m_Name.left(eq);
    }
    return true;
}

bool OptionScanner::TakeValue(QString& value) {
    if (m_Inline) {
        value = *m_Inline;
    } else if (m_Next < m_Arguments.size()) {
        value = m_Arguments[m_Next++];
    } else {
        m_Problem = QStringLiteral("Option %1 needs a value.").arg(m_Name);
        return false;
    }
    return true;
}

void OptionScanner::Unknown() {
    m_Problem = QStringLiteral("Unknown option \"%1\".").arg(m_Raw);
}
