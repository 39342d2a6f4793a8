#include "quillon/engine/RowGroupTexts.h"

namespace quillon {

std::vector<QString> RowGroupTexts(const QString& one, const QString& row, size_t maxRows) {
    std::vector<QString> texts(maxRows + 1);
    const qsizetype at = one.indexOf(row);
    Q_ASSERT(at >= 0);
    QString rows = row;
    for (size_t count = 1; count <= maxRows; ++count) {
        if (count > 1) rows += QStringLiteral(", ") + row;
        texts[count] = QString(one).replace(at, row.size(), rows);
    }
    return texts;
}

}  // namespace quillon
