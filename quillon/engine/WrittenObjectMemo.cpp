#include "quillon/engine/WrittenObjectMemo.h"

namespace quillon {

bool ReadsBackExactly(const QString& text) {
    // Stored as UTF-8: a lone surrogate would come back replaced, and a
    // NUL is best not trusted to every path a text takes back.
    const QChar* units = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i].unicode();
        if (c >= 0x20 && c < 0x80) continue;
        if (c == 0) return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == size || !QChar::isLowSurrogate(units[i + 1].unicode())) return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace quillon
