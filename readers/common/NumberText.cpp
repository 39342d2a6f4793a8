#include "NumberText.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace simreaders {

QString NumberText(double value) {
    // std::to_chars gives the shortest text that reads back the same, as
    // QString::number(value, 'g', QLocale::FloatingPointShortest) does, in
    // a fraction of the time; big files hold hundreds of thousands.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    if (end.ec != std::errc()) return QString::number(value, 'g', QLocale::FloatingPointShortest);
    return QString::fromLatin1(text, end.ptr - text);
}

std::optional<double> ParseNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace simreaders
