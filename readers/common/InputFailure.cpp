/*
 * Builds the failure text for a bad input file from its parts, with small helpers that word a
 * place in the file and quote an offending value.
 */
#include "InputFailure.h"

namespace simreaders {

Failure InputFailure(const QString& file, const QString& where, const QString& message) {
    // The texts go in with one arg call, so a "%1" inside a file name or message is not itself
    // replaced.
    if (where.isEmpty()) return Failure(QStringLiteral("%1: %2").arg(file, message));
    return Failure(QStringLiteral("%1, %2: %3").arg(file, where, message));
}

QString LineWhere(int line) {
    return QStringLiteral("line %1").arg(line);
}

QString LineColumnWhere(int line, int column) {
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

QString Quoted(QStringView text) {
    constexpr qsizetype kLongest = 40;
    QString out = QStringLiteral("\"");
    const qsizetype shown = std::min(text.size(), kLongest);
    for (qsizetype i = 0; i < shown; ++i) {
        const QChar c = text[i];
        // A tab comes out as \x09 and U+FFFD as \xfffd.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0xfffd)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > kLongest) out += QStringLiteral("...");
    out += QLatin1Char('"');
    return out;
}

}  // namespace simreaders
