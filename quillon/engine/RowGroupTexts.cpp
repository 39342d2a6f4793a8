/*
 * Builds multi-row statement texts by finding the first row of marks in a one-row statement and
 * writing it out again for the further rows. The plain forms cut the statement in two once and put
 * the extra rows between the halves, either for every count up front or on first request under a
 * lock. The sharing form numbers its marks and grows one list of rows from count to count.
 */
#include "quillon/engine/RowGroupTexts.h"

#include <tuple>
#include <utility>

namespace quillon {

namespace {

// one up to and with its first row of marks, and what follows them.
std::pair<QString, QString> SplitAfterRow(const QString& one, const QString& row) {
    const qsizetype at = one.indexOf(row);
    Q_ASSERT(at >= 0);
    return {one.left(at + row.size()), one.mid(at + row.size())};
}

// The head already ends with row one, so count - 1 copies are added: for count 3 the row follows
// the head twice.
QString GroupText(const QString& head, const QString& row, const QString& tail, size_t count) {
    QString made;
    made.reserve(head.size() + qsizetype(count - 1) * (row.size() + 2) + tail.size());
    made += head;
    for (size_t i = 1; i < count; ++i) {
        made += QLatin1String(", ");
        made += row;
    }
    made += tail;
    return made;
}

}  // namespace

std::vector<QString> RowGroupTexts(const QString& one, const QString& row, size_t maxRows) {
    std::vector<QString> texts(maxRows + 1);
    const auto [head, tail] = SplitAfterRow(one, row);
    for (size_t count = 1; count <= maxRows; ++count)
        texts[count] = GroupText(head, row, tail, count);
    return texts;
}

RowGroupText::RowGroupText(const QString& one, const QString& row, size_t maxRows)
    : m_Row(row), m_Texts(maxRows + 1) {
    std::tie(m_Head, m_Tail) = SplitAfterRow(one, row);
}

const QString& RowGroupText::For(size_t count) {
    Q_ASSERT(count >= 1 && count < m_Texts.size());
    const std::lock_guard<std::mutex> lock(m_Making);
    QString& text = m_Texts[count];
    // Null means not made yet. The vector keeps its size after construction, so the returned
    // reference stays good once the lock is released.
    if (text.isNull()) text = GroupText(m_Head, m_Row, m_Tail, count);
    return text;
}

std::vector<QString> RowGroupTextsSharing(const QString& one, const QString& row, int shared,
                                          size_t maxRows, const std::function<QString(int)>& mark) {
    std::vector<QString> texts(maxRows + 1);
    const qsizetype at = one.indexOf(row);
    Q_ASSERT(at >= 0);
    const int columns = static_cast<int>(row.count(QLatin1Char('?')));
    Q_ASSERT(columns > shared);
    // Every mark must be the row's: a plain one elsewhere would go unnumbered.
    Q_ASSERT(one.count(QLatin1Char('?')) == columns);
    QString rows;
    // Own marks go on counting across rows: with shared 1 and three columns, two rows are numbered
    // (1, 2, 3), (1, 4, 5).
    int next = shared + 1;
    for (size_t count = 1; count <= maxRows; ++count) {
        if (count > 1) rows += QLatin1String(", ");
        rows += QLatin1Char('(');
        for (int column = 0; column < columns; ++column) {
            if (column > 0) rows += QLatin1String(", ");
            rows += mark(column < shared ? column + 1 : next++);
        }
        rows += QLatin1Char(')');
        // Replacing in a fresh copy keeps the position found in the one-row text valid for each
        // count.
        texts[count] = QString(one).replace(at, row.size(), rows);
    }
    return texts;
}

}  // namespace quillon
