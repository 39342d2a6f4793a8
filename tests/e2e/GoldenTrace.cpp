/*
 * Turns a run's echo file into lines that are stable between runs and machines, and compares them
 * with a stored fixture. The echo is split at CRLF while the fixture uses plain LF, so both are
 * compared as lists of lines without their endings.
 */
#include "GoldenTrace.h"

#include <QFile>
#include <QRegularExpression>

QStringList MaskedTrace(const QString& echoPath, const QString& plantFolder) {
    QFile file(echoPath);
    // The message stands in as the only line, so a missing echo shows up as a readable difference.
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<no echo file %1>").arg(echoPath)};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // Matches a time up to the closing quote, so ` -9:05 AM"` becomes ` -<time>"`.
    static const QRegularExpression diagramTime(
        QStringLiteral(" -\\d{1,2}[:.]\\d{2}(:\\d{2})?( ?[AaPp][Mm])?\""));
    static const QRegularExpression stampValue(
        QStringLiteral("(Name=\"TransferComplete\" Value=\")[^\"]*(\")"));
    static const QRegularExpression stampComment(
        QStringLiteral("(<!-- objResults: TransferComplete = ).*( -->)"));
    for (QString& line : lines) {
        line.replace(plantFolder, QStringLiteral("<plant>"));
        line.replace(diagramTime, QStringLiteral(" -<time>\""));
        line.replace(stampValue, QStringLiteral("\\1<time>\\2"));
        line.replace(stampComment, QStringLiteral("\\1<time>\\2"));
    }
    return lines;
}

QString CompareWithGolden(const QStringList& lines, const QString& goldenPath) {
    // Any non-empty value switches to rewriting, even "0".
    if (!qEnvironmentVariableIsEmpty("SIMIMPORT_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + goldenPath;
        out.write((lines.join(QStringLiteral("\n")) + QStringLiteral("\n")).toUtf8());
        return {};
    }
    QFile file(goldenPath);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("no golden trace ") + goldenPath;
    QStringList golden = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!golden.isEmpty() && golden.last().isEmpty()) golden.removeLast();
    const qsizetype n = qMin(golden.size(), lines.size());
    for (qsizetype i = 0; i < n; ++i)
        if (golden[i] != lines[i])
            return QStringLiteral("line %1:\n  expected: %2\n  actual:   %3")
                .arg(i + 1)
                .arg(golden[i], lines[i]);
    // Reached when the shared part is equal, so one list is a prefix of the other.
    if (golden.size() != lines.size())
        return QStringLiteral("%1 lines expected, %2 written").arg(golden.size()).arg(lines.size());
    return {};
}
