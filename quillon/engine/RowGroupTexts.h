#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace quillon {

// The texts of one statement for 1 to maxRows rows, so a group of rows goes
// in as one statement: entry n repeats the first `row` of `one` n times,
// separated by ", " (entry 0 is empty). Every value stays a bound mark.
std::vector<QString> RowGroupTexts(const QString& one, const QString& row, size_t maxRows);

}  // namespace quillon
