#include "quillon/engine/AttributeTypes.h"

#include "quillon/engine/ClassCatalog.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace quillon {

std::optional<double> NumberValue(const QString& value) {
    // A view: this runs for every number of every write.
    const QStringView text = QStringView(value).trimmed();
    if (text.isEmpty() || text.size() > 64) return std::nullopt;
    char buffer[65];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7F) return std::nullopt;
        buffer[i] = static_cast<char>(c);
    }
    const char* begin = buffer;
    const char* end = buffer + text.size();
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    double number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

namespace {
// ISO 8601 only, so a value means the same on every machine: a date
// (2026-12-24), or a date and time with "T" or one blank between
// (2026-12-24T14:05, 2026-12-24 14:05:30), optionally with seconds,
// fractions and a zone (Z, +01:00).
bool IsDate(const QString& value) {
    const QString text = value.trimmed();
    if (text.size() == 10) return QDate::fromString(text, Qt::ISODate).isValid();
    if (text.size() < 16 || (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char(' ')))
        return false;
    QString iso = text;
    iso[10] = QLatin1Char('T');
    return QDateTime::fromString(iso, Qt::ISODateWithMs).isValid();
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
