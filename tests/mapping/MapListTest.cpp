/*
 * Drives MapList and MapTable through edits and checks them against plainer ways to the same
 * answer. The list cases fill a MapList, then append and sort, remove, or select, and compare with
 * a whole sort or with the entries' texts. The table cases count rows from 1, begin with the one
 * blank row of an empty table, and look rows up by key text and key column. Two of them run
 * thousands of random edits beside a walk of the table or a plain vector of rows; their seeds are
 * fixed, so a failing step comes back on the next run.
 */
#include "mapping/MapList.h"
#include "mapping/MapTable.h"
#include "mapping/NameOrder.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

std::vector<QString> RandomNames(int count, unsigned seed) {
    std::mt19937 random(seed);
    // The four shapes vary letter case and the place of the digits, as in A-12, a12, 12A and
    // A12.345; the last ends in its index and so does not repeat.
    std::uniform_int_distribution<int> letter(0, 5), number(0, 120), shape(0, 3);
    std::vector<QString> names;
    for (int i = 0; i < count; ++i) {
        const QString prefix = QString(QChar(u'A' + letter(random)));
        switch (shape(random)) {
            case 0:
                names.push_back(prefix + QStringLiteral("-%1").arg(number(random)));
                break;
            case 1:
                names.push_back(prefix.toLower() + QString::number(number(random)));
                break;
            case 2:
                names.push_back(QString::number(number(random)) + prefix);
                break;
            default:
                names.push_back(prefix + QStringLiteral("%1.%2").arg(number(random)).arg(i));
                break;
        }
    }
    return names;
}

}  // namespace

TEST(MapListTest, SortingAfterAFewReturnedEntriesGivesTheOrderOfAWholeSort) {
    for (int returned : {1, 5, 32, 33, 200}) {
        MapList list;
        // Fatal mode stops the program at the first breach of the item model rules, so the signals
        // sent by the edits below are checked along with the results.
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<QString> names = RandomNames(600, 7u + static_cast<unsigned>(returned));
        // With 5 returned, the first 595 names go in already sorted and the last 5 are appended
        // behind them in random order.
        std::vector<QString> sorted(names.begin(), names.end() - returned);
        SortStrings(sorted);
        list.SetEntries(sorted);
        std::vector<QString> back(names.end() - returned, names.end());
        list.Append(back);
        list.Sort();
        std::vector<QString> expected = names;
        SortStrings(expected);
        EXPECT_EQ(list.Entries(), QStringList(expected.begin(), expected.end())) << returned;
    }
}

TEST(MapListTest, RemovalKeepsTheSelectionOfTheOtherEntries) {
    for (int step : {1, 3}) {  // few ranges are signalled one by one, many as a reset
        MapList list;
        QAbstractItemModelTester tester(&list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<QString> names;
        for (int i = 0; i < 100; ++i) names.push_back(QStringLiteral("N%1").arg(i));
        list.SetEntries(names);
        list.SelectRows({10, 11, 50, 99});
        std::vector<int> removed;
        // Step 1 removes rows 0 to 4, a single range; step 3 removes 0, 3, 6 and so on to 57,
        // twenty separate rows.
        for (int i = 0; i < (step == 1 ? 5 : 60); i += step) removed.push_back(i);
        removed.erase(std::remove_if(removed.begin(), removed.end(),
                                     [](int r) { return r == 10 || r == 11 || r == 50; }),
                      removed.end());
        list.RemoveRows(removed);
        // Compared by text because the rows move: once rows 0 to 4 are gone, N10 stands in row 5.
        QStringList selected;
        for (int row : list.SelectedRows()) selected << list.ListText(row);
        EXPECT_EQ(selected, (QStringList{"N10", "N11", "N50", "N99"})) << step;
        EXPECT_EQ(list.ListCount(), 100 - static_cast<int>(removed.size()));
        EXPECT_EQ(list.FindText("N53"), list.FindText("N52") + 1);
        EXPECT_EQ(list.FindText("N0"), -1);
    }
}

TEST(MapListTest, SelectAllCountsEveryEntryOnce) {
    MapList list;
    std::vector<QString> names(50000);
    for (int i = 0; i < 50000; ++i) names[static_cast<size_t>(i)] = QString::number(i);
    list.SetEntries(names);
    // The counter is connected after the filling, so it sees just the signals of SelectAll; a
    // signal for each entry would give 50000.
    int changes = 0;
    QObject::connect(&list.Selection(), &QItemSelectionModel::selectionChanged, [&] { ++changes; });
    list.SelectAll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list.SelCount(), 50000);
}

TEST(MapTableTest, RowsKeysAndCellsThroughManyEdits) {
    MapTable table;
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(table.Rows(), 1);
    EXPECT_TRUE(table.IsBlankRow(1));
    EXPECT_EQ(table.Cell(0, 0), "Source");
    EXPECT_EQ(table.Cell(0, 1), "Target");
    table.SetRow(1, "K1", "I1", 0);
    for (int i = 2; i <= 300; ++i) {
        MapTable::Change change(table);
        // The last argument is the key column, and the key text is put in that column: even
        // numbers are keyed in column 0, odd ones in column 1.
        EXPECT_EQ(table.AppendRow(QStringLiteral("K%1").arg(i), "I", i % 2), i);
    }
    {
        // Many removals in one change: one reset.
        MapTable::Change change(table);
        // Working from the bottom keeps the rows still to be removed at their numbers. Rows 299,
        // 297 and so on down to 3 go, 149 in all, which leaves K1 and the even keys: 151 rows.
        for (int row = 299; row >= 2; row -= 2) table.RemoveRow(row);
    }
    EXPECT_EQ(table.Rows(), 151);
    EXPECT_EQ(table.FindKeyRow("K1", 0), 1);
    // An even key Kn now stands in row n / 2 + 1: K2 in row 2, K4 in row 3, K300 in row 151. A
    // result of 0 means not found, as K3 is gone and K4 is not keyed in column 1.
    EXPECT_EQ(table.FindKeyRow("K2", 0), 2);
    EXPECT_EQ(table.FindKeyRow("K3", 1), 0);
    EXPECT_EQ(table.FindKeyRow("K4", 0), 3);
    EXPECT_EQ(table.FindKeyRow("K4", 1), 0);
    EXPECT_EQ(table.FindKeyRow("k4", 0), 0);  // exact text
    EXPECT_EQ(table.Cell(151, 0), "K300");
    // Remove almost all, one by one, so that the slots are compacted.
    while (table.Rows() > 3) table.RemoveRow(2);
    EXPECT_EQ(table.Rows(), 3);
    EXPECT_EQ(table.FindKeyRow("K298", 0), 2);
    EXPECT_EQ(table.FindKeyRow("K300", 0), 3);
    table.Clear();
    EXPECT_EQ(table.Rows(), 1);
    EXPECT_TRUE(table.IsBlankRow(1));
    EXPECT_EQ(table.FindKeyRow("K300", 0), 0);
}

TEST(MapTableTest, EachChangedCellIsMeasuredOnce) {
    MapTable table;
    int measured = 0;
    // The width is 100 per character, so a result tells which text was measured, and the counter
    // tells whether a stored width was used instead.
    table.SetTextMeasure([&](const QString& text) {
        ++measured;
        return static_cast<int>(text.size()) * 100;
    });
    table.SetRow(1, "K", "abc", 0);
    EXPECT_EQ(table.TextWidth(1, 1), 300);
    EXPECT_EQ(table.TextWidth(1, 1), 300);
    EXPECT_EQ(table.TextWidth(1, 0), 100);
    EXPECT_EQ(measured, 2);
    // This cell's stored width no longer holds: "abc; d" has six characters and is measured anew,
    // while column 0 keeps its 100.
    table.AppendToCell(1, 1, "; d");
    EXPECT_EQ(table.TextWidth(1, 1), 600);
    EXPECT_EQ(table.TextWidth(1, 0), 100);
    EXPECT_EQ(measured, 3);
}

// Several rows keyed by one text on either side, rows removed from anywhere,
// key cells rewritten and lists appended to: the key row found is always the
// first row keyed by the text on that side, as a walk of the table finds it.
TEST(MapTableTest, KeyRowsMatchAWalkUnderRandomEdits) {
    std::mt19937 random(21);
    // With 41 keys over thousands of edits, rows sharing a key are common, and that is where
    // finding the first one matters.
    std::uniform_int_distribution<int> key(0, 40), op(0, 9), side(0, 1);
    MapTable table;
    auto walk = [&](const QString& text, int column) {
        for (int row = 1; row <= table.Rows(); ++row)
            if (table.RowKeyColumn(row) == column && table.Cell(row, column) == text) return row;
        return 0;
    };
    for (int step = 0; step < 6000; ++step) {
        const QString text = QStringLiteral("K%1").arg(key(random));
        const int column = side(random);
        // Still open when the keys are looked up at the end of the step, so lookups have to be
        // right in the middle of a change as well.
        MapTable::Change change(table);
        switch (op(random)) {
            case 0:
            case 1:
                if (table.Rows() > 1)
                    table.RemoveRow(1 + static_cast<int>(random() % table.Rows()));
                break;
            case 2: {
                // A rewritten key can put a new row ahead of the one found so far: if row 4 is
                // keyed K5 and row 2 becomes K5, a lookup must now give 2.
                const int row = 1 + static_cast<int>(random() % table.Rows());
                if (const auto keyColumn = table.RowKeyColumn(row))
                    table.SetCell(row, *keyColumn, text);
                break;
            }
            case 3:
                table.AppendRow(text, QStringLiteral("I"), column);
                break;
            default:
                // The blank row is filled directly, because AddToKeyRow goes by keys and a blank
                // row has none.
                if (table.IsBlankRow(1))
                    table.SetRow(1, text, QStringLiteral("I"), column);
                else
                    table.AddToKeyRow(text, QStringLiteral("J"), column);
        }
        if (step % 37 == 0) {
            for (int k = 0; k <= 40; ++k)
                for (int c = 0; c <= 1; ++c) {
                    const QString probe = QStringLiteral("K%1").arg(k);
                    ASSERT_EQ(table.FindKeyRow(probe, c), walk(probe, c)) << step;
                }
        }
    }
}

// Bursts of appended rows, then removals anywhere (often among the rows just
// appended), key cells rewritten, lists grown and the table cleared: every
// row's cells and key column stay those of a plain list of rows, and each
// key's row is the first of a walk.
TEST(MapTableTest, RowsMatchAPlainListUnderAppendBurstsAndRemovals) {
    struct Row {
        QString cells[2];
        // -1 marks a blank row and matches the empty optional that the table gives for it.
        int keyColumn = -1;
    };
    std::mt19937 random(43);
    std::uniform_int_distribution<int> key(0, 30), op(0, 11), side(0, 1), burst(1, 40);
    MapTable table;
    std::vector<Row> model(1);
    auto firstKeyed = [&](const QString& text, int column) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].keyColumn == column && model[i].cells[column] == text)
                return static_cast<int>(i) + 1;
        return 0;
    };
    for (int step = 0; step < 4000; ++step) {
        const int column = side(random);
        // One step in three wraps its edits in a change; in the others each edit stands alone, so
        // both ways are mixed on the same table.
        const bool grouped = step % 3 == 0;
        std::optional<MapTable::Change> change;
        if (grouped) change.emplace(table);
        switch (op(random)) {
            case 0:
            case 1: {
                for (int n = burst(random); n > 0; --n) {
                    const QString text = QStringLiteral("K%1").arg(key(random));
                    // AppendRow leaves a blank row in place and adds after it, so the returned
                    // number is the old count plus one even on an empty table.
                    ASSERT_EQ(table.AppendRow(text, QStringLiteral("I"), column),
                              static_cast<int>(model.size()) + 1);
                    Row row;
                    row.cells[column] = text;
                    row.cells[1 - column] = QStringLiteral("I");
                    row.keyColumn = column;
                    model.push_back(row);
                }
                break;
            }
            case 2:
            case 3:
            case 4: {
                // The first form below stays in range for short tables: with 3 rows it takes 0 to
                // 2 off 3 and gives rows 1 to 3, with 100 rows it gives 93 to 100.
                const int rows = static_cast<int>(model.size());
                // Half the time among the last rows, which may not be counted yet.
                const int row = random() % 2 ? rows - static_cast<int>(random() % std::min(rows, 8))
                                             : 1 + static_cast<int>(random() % rows);
                table.RemoveRow(row);
                // Removing the sole row blanks it, so the table keeps at least one row.
                if (rows == 1)
                    model[0] = Row{};
                else
                    model.erase(model.begin() + (row - 1));
                break;
            }
            case 5: {
                const int row = 1 + static_cast<int>(random() % model.size());
                Row& r = model[static_cast<size_t>(row - 1)];
                if (r.keyColumn >= 0) {
                    const QString text = QStringLiteral("K%1").arg(key(random));
                    table.SetCell(row, r.keyColumn, text);
                    r.cells[r.keyColumn] = text;
                }
                break;
            }
            case 6:
                // Clearing happens in about one step of 120, which gives the table time to grow
                // between clears.
                if (step % 10 == 0) {
                    table.Clear();
                    model.assign(1, Row{});
                }
                break;
            default: {
                const QString text = QStringLiteral("K%1").arg(key(random));
                // Looked up in the model before the table is changed, so it foretells whether a
                // row is extended or a new one appended.
                const int found = firstKeyed(text, column);
                ASSERT_EQ(table.AddToKeyRow(text, QStringLiteral("J"), column),
                          found ? found : static_cast<int>(model.size()) + 1);
                if (found) {
                    QString& list = model[static_cast<size_t>(found - 1)].cells[1 - column];
                    list = list.isEmpty() ? QStringLiteral("J") : list + QStringLiteral("; J");
                } else {
                    Row row;
                    row.cells[column] = text;
                    row.cells[1 - column] = QStringLiteral("J");
                    row.keyColumn = column;
                    model.push_back(row);
                }
            }
        }
        // Ends the change, if one is open, so that rowCount and the cells are compared with the
        // step's edits closed off.
        change.reset();
        ASSERT_EQ(table.Rows(), static_cast<int>(model.size())) << step;
        ASSERT_EQ(table.rowCount(), static_cast<int>(model.size())) << step;
        for (size_t i = 0; i < model.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            ASSERT_EQ(table.Cell(row, 0), model[i].cells[0]) << step << " row " << row;
            ASSERT_EQ(table.Cell(row, 1), model[i].cells[1]) << step << " row " << row;
            ASSERT_EQ(table.RowKeyColumn(row).value_or(-1), model[i].keyColumn) << step;
        }
        if (step % 7 == 0)
            for (int k = 0; k <= 30; ++k)
                for (int c = 0; c <= 1; ++c) {
                    const QString probe = QStringLiteral("K%1").arg(k);
                    ASSERT_EQ(table.FindKeyRow(probe, c), firstKeyed(probe, c)) << step;
                }
    }
}
