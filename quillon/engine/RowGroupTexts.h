#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace quillon {

// The texts of one statement for 1 to maxRows rows, so a group of rows goes
// in as one statement: entry n repeats the first `row` of `one` n times,
// separated by ", " (entry 0 is empty). Every value stays a bound mark.
std::vector<QString> RowGroupTexts(const QString& one, const QString& row, size_t maxRows);

// The same where every row starts with the same `shared` values, bound once
// per statement: the marks are numbered (mark(n) gives the engine's mark of
// parameter n), the shared ones first, then each row's own in turn. `row`
// holds plain marks, one per column.
std::vector<QString> RowGroupTextsSharing(const QString& one, const QString& row, int shared,
                                          size_t maxRows, const std::function<QString(int)>& mark);

}  // namespace quillon
