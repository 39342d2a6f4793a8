#include "NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace simreaders {

namespace {

// Plain decimal text: [-]digits[.digits][(e|E)[+|-]digits], no leading
// zero before further digits. Every such text reads the same through
// std::from_chars as through the C locale (both round correctly).
template <typename Text>
bool IsPlainDecimal(Text text) {
    const qsizetype size = qsizetype(text.size());
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype start = i;
        while (i < size && text[i] >= u'0' && text[i] <= u'9') ++i;
        return i - start;
    };
    if (i < size && text[i] == u'-') ++i;
    const qsizetype intStart = i;
    const qsizetype intDigits = digits();
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == u'0')) return false;
    if (i < size && text[i] == u'.') {
        ++i;
        if (digits() == 0) return false;
    }
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < size && (text[i] == u'+' || text[i] == u'-')) ++i;
        if (digits() == 0) return false;
    }
    return i == size;
}

std::optional<double> FastDecimal(QStringView text) {
    char latin[64];
    if (text.size() >= qsizetype(sizeof latin) || !IsPlainDecimal(text)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) latin[i] = char(text[i].unicode());
    double value = 0;
    const auto end = std::from_chars(latin, latin + text.size(), value);
    if (end.ec != std::errc() || end.ptr != latin + text.size() || !std::isfinite(value))
        return std::nullopt;
    // Underflow to zero is left to the locale's own rules.
    if (value == 0) {
        const qsizetype e = text.indexOf(u'e', 0, Qt::CaseInsensitive);
        for (const QChar c : text.left(e))
            if (c >= u'1' && c <= u'9') return std::nullopt;
    }
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

QString NumberText(double value) {
    // std::to_chars gives the shortest text that reads back the same, as
    // QString::number(value, 'g', QLocale::FloatingPointShortest) does, in
    // a fraction of the time; big files hold hundreds of thousands.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    if (end.ec != std::errc()) return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(text, end.ptr - text);
}

qsizetype NumberText(double value, char16_t* into) {
    char text[kNumberTextRoom];
    const auto end = std::to_chars(text, text + sizeof text, value);
    if (end.ec != std::errc()) return -1;
    const qsizetype size = end.ptr - text;
    for (qsizetype i = 0; i < size; ++i) into[i] = char16_t(static_cast<unsigned char>(text[i]));
    return size;
}

bool IsNumberText(std::string_view text) {
    const size_t size = text.size();
    size_t i = text.starts_with('-') ? 1 : 0;
    const size_t intStart = i;
    while (i < size && text[i] >= '0' && text[i] <= '9') ++i;
    const size_t intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0')) return false;
    size_t fracDigits = 0;
    if (i < size) {
        if (text[i] != '.') return false;
        const size_t fracStart = ++i;
        while (i < size && text[i] >= '0' && text[i] <= '9') ++i;
        fracDigits = i - fracStart;
        if (i != size || fracDigits == 0 || text[size - 1] == '0') return false;
    }
    if (intDigits > 15) return false;  // where a whole number need not be exact
    if (text[intStart] == '0' && fracDigits == 0) return intStart == 0;  // "0", not "-0"
    // The significant digits, from the first that is not 0 to the last.
    const bool whole = text[intStart] != '0';
    size_t first = whole ? intStart : intStart + 2;
    if (!whole) {
        while (first < size && text[first] == '0') ++first;
        if (first == size) return false;  // 0 is "0"; -0 reads as 0
    }
    size_t last = size - 1;
    while (text[last] == '0' || text[last] == '.') --last;
    const size_t digits =
        last + 1 - first - (whole && fracDigits > 0 && last > intStart + intDigits ? 1 : 0);
    if (digits > 15) return false;
    // The exponent of e-notation, and the length of that text.
    const long exponent = whole ? long(intDigits) - 1 : -long(first - intStart - 1);
    const long magnitude = exponent < 0 ? -exponent : exponent;
    const size_t exponentDigits = magnitude >= 100 ? 3 : 2;
    const size_t scientific = intStart + digits + (digits > 1 ? 1 : 0) + 2 + exponentDigits;
    return size <= scientific;
}

std::optional<double> ParseNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Most numbers in a results file are plain decimals: read them without
    // the locale machinery, the rest as before.
    if (const std::optional<double> fast = FastDecimal(trimmed)) return fast;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace simreaders

namespace simreaders {

std::optional<double> ParseNumber(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    if (text.size() < 64 && IsPlainDecimal(text)) {
        double value = 0;
        const auto end = std::from_chars(text.data(), text.data() + text.size(), value);
        if (end.ec == std::errc() && end.ptr == text.data() + text.size() && std::isfinite(value) &&
            value != 0)
            return value;
    }
    // Zero, underflow and the rarer notations: as the text form reads them.
    return ParseNumber(QStringView(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

}  // namespace simreaders

namespace simreaders {

bool IsSurelyFinite(QStringView text) {
    const qsizetype size = text.size();
    if (size == 0 || size >= 64) return false;
    qsizetype i = text[0] == u'-' ? 1 : 0;
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < size && text[i] >= u'0' && text[i] <= u'9') ++i;
        return i > start;
    };
    if (!digits()) return false;
    if (i < size && text[i] == u'.') {
        ++i;
        if (!digits()) return false;
    }
    return i == size;
}

}  // namespace simreaders
