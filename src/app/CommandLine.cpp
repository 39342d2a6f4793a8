/*
 * Joins the arguments into one line, quoting those that are empty or hold a blank or a double
 * quote: a"b becomes "a\"b".
 */
#include "app/CommandLine.h"

QString CommandLineText(const QStringList& arguments) {
    QStringList parts;
    for (QString a : arguments) {
        if (!a.isEmpty() && !a.contains(QLatin1Char(' ')) && !a.contains(QLatin1Char('"'))) {
            parts << a;
            continue;
        }
        a.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        parts << QLatin1Char('"') + a + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}
