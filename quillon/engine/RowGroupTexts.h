#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace quillon {

// The texts of one statement for 1 to maxRows rows, so a group of rows goes
// in as one statement: entry n repeats the first `row` of `one` n times,
// separated by ", " (entry 0 is empty). Every value stays a bound mark.
std::vector<QString> RowGroupTexts(const QString& one, const QString& row, size_t maxRows);

// The same texts, each made the first time its row count is asked for: a
// statement of many rows then costs only the counts a run uses. Safe to
// share between threads; a text once made stays at its address.
class RowGroupText {
public:
    RowGroupText(const QString& one, const QString& row, size_t maxRows);
    RowGroupText(const RowGroupText&) = delete;
    RowGroupText& operator=(const RowGroupText&) = delete;

    size_t MaxRows() const { return m_Texts.size() - 1; }
    // The text for count rows, 1 <= count <= MaxRows().
    const QString& For(size_t count);

private:
    QString m_Head;  // up to and with the first row's marks
    QString m_Tail;  // after them
    QString m_Row;
    std::vector<QString> m_Texts;
    std::mutex m_Making;
};

// The same where every row starts with the same `shared` values, bound once
// per statement: the marks are numbered (mark(n) gives the engine's mark of
// parameter n), the shared ones first, then each row's own in turn. `row`
// holds plain marks, one per column.
std::vector<QString> RowGroupTextsSharing(const QString& one, const QString& row, int shared,
                                          size_t maxRows, const std::function<QString(int)>& mark);

}  // namespace quillon
