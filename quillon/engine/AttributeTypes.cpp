#include "quillon/engine/AttributeTypes.h"

#include "quillon/engine/ClassCatalog.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace quillon {

std::optional<double> NumberValue(const QString& value) {
    bool ok = false;
    const double number = QLocale::c().toDouble(value.trimmed(), &ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    return number;
}

namespace {
bool IsDate(const QString& value) {
    const QString text = value.trimmed();
    if (QDateTime::fromString(text, Qt::ISODate).isValid()) return true;
    if (QDate::fromString(text, Qt::ISODate).isValid()) return true;
    const QLocale system = QLocale::system();
    if (system.toDateTime(text, QLocale::ShortFormat).isValid()) return true;
    if (system.toDate(text, QLocale::ShortFormat).isValid()) return true;
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")).isValid();
}

bool IsBoolean(const QString& value) {
    static const QStringList words = {"true", "false", "yes", "no", "1", "0"};
    return words.contains(value.trimmed().toLower());
}
}  // namespace

std::optional<QString> CheckAttributeValue(const AttributeDef& def, const QString& value) {
    if (def.Type == QLatin1String("String")) return std::nullopt;
    if (def.Type == QLatin1String("Integer")) {
        bool ok = false;
        value.trimmed().toLongLong(&ok);
        if (!ok)
            return QStringLiteral("%1 is not a whole number, as attribute %2 needs")
                .arg(value, def.Name);
        return std::nullopt;
    }
    if (def.Type == QLatin1String("Real")) {
        if (!NumberValue(value))
            return QStringLiteral("%1 is not a number, as attribute %2 needs").arg(value, def.Name);
        return std::nullopt;
    }
    if (def.Type == QLatin1String("Boolean")) {
        if (!IsBoolean(value))
            return QStringLiteral("%1 is not True or False, as attribute %2 needs")
                .arg(value, def.Name);
        return std::nullopt;
    }
    if (def.Type == QLatin1String("Date")) {
        if (!IsDate(value))
            return QStringLiteral("%1 is not a date, as attribute %2 needs").arg(value, def.Name);
        return std::nullopt;
    }
    if (def.Type == QLatin1String("Enum")) {
        if (!def.EnumValues.contains(value))
            return QStringLiteral("%1 is not one of the values of attribute %2 (%3)")
                .arg(value, def.Name, def.EnumValues.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return QStringLiteral("Attribute %1 has the unknown type %2").arg(def.Name, def.Type);
}

}  // namespace quillon
