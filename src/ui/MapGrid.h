#pragma once

#include <QTableView>

// The two-column mapping grid: a fixed header row, no fixed column, both
// columns left-aligned, rows as tall as their wrapped texts need. Widths are
// kept in twips. The model gives each cell's measured text width in twips
// under the role handed to the constructor, so that a text is measured once
// per change and a resize is only arithmetic.
class MapGrid : public QTableView {
    Q_OBJECT
public:
    explicit MapGrid(int textWidthRole, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Lines a row needs: one, plus for the wider-needing cell none when its
    // text is narrower than its column, else the ratio rounded up.
    static int RowLines(int textWidth0, int textWidth1, int columnWidth0, int columnWidth1);
    // Column 0 half the width (halves to even), column 1 the rest.
    static std::pair<int, int> HalfWidths(int gridWidth);

    // In twips: the width the two columns share, and each column's width.
    int GridWidth() const;
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int twips);
    // The header row's height in pixels; every row is a whole number of these.
    int HeaderHeight() const;
    // Lines of a data row (1-based), from its height.
    int RowLinesShown(int row) const;
    // The vertical scroll bar's width in twips when the rows overflow, else 0.
    int ScrollBarWidth() const;

    void InitMapGrid();
    void FitGridRowHeight(int row);
    void FitTargetColumn();
    void ResizeGridColumns();

signals:
    // A data row (1-based) became the current one by mouse or keyboard.
    void rowEntered(int row);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void FitRows(int first, int last);
    int m_TextWidthRole;
    int m_Width[2] = {0, 0};
};
