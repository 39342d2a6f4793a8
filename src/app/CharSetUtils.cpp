/*
 * Adds Japanese font families to a window and its child widgets when the locale ID is 1041; for
 * other IDs the fonts stay as they are.
 */
#include "app/CharSetUtils.h"

#include <QLocale>
#include <QWidget>

namespace {
constexpr int kJapaneseLocale = 1041;
// The Shift-JIS character set of the fonts, as families that carry it here.
const QStringList kJapaneseFamilies = {QStringLiteral("Noto Sans CJK JP"),
                                       QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic")};
}  // namespace

int DefaultLocaleId() {
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Japanese) return kJapaneseLocale;
    return 0;
}

void ApplyFontCharset(QWidget& window) {
    ApplyFontCharset(window, DefaultLocaleId());
}

void ApplyFontCharset(QWidget& window, int localeId) {
    if (localeId != kJapaneseLocale) return;
    auto apply = [](QWidget& w) {
        QFont font = w.font();
        QStringList families = font.families();
        // setFamilies replaces the list, so the present family has to be in it.
        if (families.isEmpty()) families << font.family();
        // Appended last, they serve as fallbacks after the widget's own font; a repeated call adds
        // none twice.
        for (const QString& f : kJapaneseFamilies)
            if (!families.contains(f)) families << f;
        font.setFamilies(families);
        w.setFont(font);
    };
    apply(window);
    for (QWidget* child : window.findChildren<QWidget*>()) apply(*child);
}
