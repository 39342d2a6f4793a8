#include "diagram/DiagramSheet.h"

QString DiagramSheet(const QString& diagramName, const QString& runDescription) {
    QString base = diagramName;
    // The time text holds no " -", so the last one starts it.
    const qsizetype time = base.lastIndexOf(QLatin1String(" -"));
    if (time >= 0) base.truncate(time);
    const QString prefix =
        runDescription.isEmpty() ? QStringLiteral("Norvik Import") : runDescription;
    if (base == prefix) return QStringLiteral("Main");
    if (base.startsWith(prefix + QLatin1Char('.'))) return base.mid(prefix.size() + 1);
    // A description changed by a later import: the part after the last dot.
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && dot + 1 < base.size()) return base.mid(dot + 1);
    return QStringLiteral("Main");
}

bool DrawsYDownwards(const QString& application) {
    return application.compare(QLatin1String("DWSIM"), Qt::CaseInsensitive) == 0;
}
