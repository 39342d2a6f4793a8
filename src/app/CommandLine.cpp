#include "app/CommandLine.h"

QString CommandLineText(const QStringList& arguments) {
    QStringList parts;
    for (const QString& a : arguments)
        parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}
