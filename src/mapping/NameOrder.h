#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>
#include <vector>

// The one order in which the program shows names: natural, so that runs of
// digits compare by their value (P-9 before P-10), upper case before lower
// case, names starting with a digit after all others, an empty name first.

// Sorts the names in place into ascending name order. bRemovePrefixes is
// the mapper's flag, which is always false: names are compared whole.
void SortStrings(std::span<QString> names, bool bRemovePrefixes = false);
void SortStrings(QStringList& names, bool bRemovePrefixes = false);
void SortStrings(std::vector<QString>& names, bool bRemovePrefixes = false);
// The positions of the names in the order SortStrings would put them, for a
// caller that sorts things by their names.
std::vector<int> SortedPositions(std::span<const QString> names);

// True when x sorts after y. Equal texts never sort after each other.
bool NameGreater(QStringView x, QStringView y);
// NameGreater for two non-empty texts.
bool NaturalGreater(QStringView x, QStringView y);

// The parts of the sort, on the inclusive index range low..high.
// Quicksort on the middle element that hands ranges of at most 61 names to
// the insertion sort and recurses only into the smaller part.
void QuickSortRange(std::span<QString> names, int low, int high);
// Puts the middle element of the range at its final place and answers that index.
int PartitionRange(std::span<QString> names, int low, int high);
// Stable: equal names keep their order.
void InsertionSortRange(std::span<QString> names, int low, int high);

// How a name's leading number is read and written back for comparison:
// the value of the leading run (digits, one decimal point, an E or D
// exponent, blanks passed over) and its standard text (15 significant
// digits, exponent form beyond). Exposed for tests.
double LeadingNumber(QStringView text);
QString NumberText(double value);
