#pragma once

#include <QString>

#include <optional>

namespace quillon {

struct AttributeDef;

// Why a value does not fit the attribute's type, or nullopt when it does.
// Integer: a whole number; Real: a finite number ("." decimal point);
// Boolean: True/False, Yes/No or 1/0 in any letter case; Date: ISO 8601 or
// the system's short date-time text; Enum: one of the defined values.
std::optional<QString> CheckAttributeValue(const AttributeDef& def, const QString& value);

// True when the text is plainly a finite number (an optional minus, digits,
// optionally a point and digits and an exponent of one or two digits, at most
// 64 characters): a Real takes it. False says nothing either way.
bool IsPlainFiniteNumber(const QString& value);

// A Real or Integer value as a number; nullopt when it is not one.
std::optional<double> NumberValue(const QString& value);

}  // namespace quillon
