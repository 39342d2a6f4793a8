/*
 * Decides whether a text value fits the type its attribute definition names, and turns numeric
 * text into a double. CheckAttributeValue has KindOf map the type name to a TypeKind, runs the
 * test for that kind and answers either nullopt or a message for the caller. A Real passes a quick
 * character scan first and goes through the full parse in NumberValue when the scan says no. No
 * state is kept between calls apart from a fixed list of words.
 */
#include "quillon/engine/AttributeTypes.h"

#include "quillon/engine/ClassCatalog.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace quillon {

// Parses with from_chars, which ignores the locale, so the decimal sign is "." on every machine.
// The text " 2.5 " gives 2.5, while "2,5" stops at the comma and gives nullopt.
std::optional<double> NumberValue(const QString& value) {
    // A view: this runs for every number of every write.
    const QStringView text = QStringView(value).trimmed();
    if (text.isEmpty() || text.size() > 64) return std::nullopt;
    // The length limit of 64 keeps the copy inside this buffer. No terminating zero is needed,
    // since from_chars is given the end.
    char buffer[65];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Must come before the cast, which would cut a wider character to its low byte: U+0135
        // would turn into the digit 5.
        if (c > 0x7F) return std::nullopt;
        buffer[i] = static_cast<char>(c);
    }
    const char* begin = buffer;
    const char* end = buffer + text.size();
    if (*begin == '+') ++begin;  // from_chars takes no plus sign
    double number = 0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // Three ways to fail: the number is out of range (1e999), text is left over (12abc), or
    // from_chars has accepted "inf" or "nan", which only isfinite catches.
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
    // 16 is the length of 2026-12-24T14:05, the shortest form with a time, and index 10 is its
    // separator. The size test has to stand first so that at(10) exists.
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

// Such a number stays far inside a double's range; anything else is left to
// NumberValue itself.
bool IsPlainFiniteNumber(const QString& value) {
    // The cursor c moves over the text once, and digits() advances it and returns how many digits
    // it passed. Nothing is trimmed, so " 5" answers false here and is left to NumberValue.
    const char16_t* c = reinterpret_cast<const char16_t*>(value.constData());
    const char16_t* end = c + value.size();
    if (value.size() > 64) return false;
    const auto digits = [&] {
        const char16_t* start = c;
        while (c != end && *c >= u'0' && *c <= u'9') ++c;
        return c - start;
    };
    if (c != end && *c == u'-') ++c;
    if (digits() == 0) return false;
    if (c != end && *c == u'.') {
        ++c;
        if (digits() == 0) return false;
    }
    if (c != end && (*c == u'e' || *c == u'E')) {
        ++c;
        if (c != end && (*c == u'-' || *c == u'+')) ++c;
        const auto exponent = digits();
        // With at most 64 characters and an exponent of at most 99 the value stays below 1e163, so
        // no overflow check is needed. 1e100 has three exponent digits and answers false.
        if (exponent < 1 || exponent > 2) return false;
    }
    return c == end;
}

namespace {
enum class TypeKind { String, Integer, Real, Boolean, Date, Enum, Unknown };

// The length picks the few names worth comparing. The comparison is exact, so "real" is Unknown.
TypeKind KindOf(const QString& type) {
    // The six names differ in length or first letter.
    switch (type.size()) {
        case 4:
            if (type == QLatin1String("Real")) return TypeKind::Real;
            if (type == QLatin1String("Date")) return TypeKind::Date;
            if (type == QLatin1String("Enum")) return TypeKind::Enum;
            break;
        case 6:
            if (type == QLatin1String("String")) return TypeKind::String;
            break;
        case 7:
            if (type == QLatin1String("Integer")) return TypeKind::Integer;
            if (type == QLatin1String("Boolean")) return TypeKind::Boolean;
            break;
    }
    return TypeKind::Unknown;
}
}  // namespace

std::optional<QString> CheckAttributeValue(const AttributeDef& def, const QString& value) {
    switch (KindOf(def.Type)) {
        case TypeKind::String:
            return std::nullopt;
        case TypeKind::Integer: {
            bool ok = false;
            // Takes signed 64-bit values only: "1.0", "1e3" and 9223372036854775808 all fail.
            value.trimmed().toLongLong(&ok);
            // Both texts go into one arg call, which fills the places in a single pass; with
            // chained calls a "%2" inside the value would be replaced too.
            if (!ok)
                return QStringLiteral("%1 is not a whole number, as attribute %2 needs")
                    .arg(value, def.Name);
            return std::nullopt;
        }
        case TypeKind::Real:
            if (!IsPlainFiniteNumber(value) && !NumberValue(value))
                return QStringLiteral("%1 is not a number, as attribute %2 needs")
                    .arg(value, def.Name);
            return std::nullopt;
        case TypeKind::Boolean:
            if (!IsBoolean(value))
                return QStringLiteral("%1 is not True or False, as attribute %2 needs")
                    .arg(value, def.Name);
            return std::nullopt;
        case TypeKind::Date:
            if (!IsDate(value))
                return QStringLiteral("%1 is not a date, as attribute %2 needs")
                    .arg(value, def.Name);
            return std::nullopt;
        case TypeKind::Enum:
            // Compared as it stands, without trimming or folding case. A definition with no values
            // refuses every text.
            if (!def.EnumValues.contains(value))
                return QStringLiteral("%1 is not one of the values of attribute %2 (%3)")
                    .arg(value, def.Name, def.EnumValues.join(QStringLiteral(", ")));
            return std::nullopt;
        case TypeKind::Unknown:
            break;
    }
    // Reached only for Unknown, as each other kind returns inside the switch.
    return QStringLiteral("Attribute %1 has the unknown type %2").arg(def.Name, def.Type);
}

}  // namespace quillon
