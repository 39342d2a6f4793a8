/*
 * Keeps two columns filling the grid and makes rows tall enough for their wrapped texts. Signals
 * of the model lead to FitRows, which reads the measured text widths, sets heights as multiples of
 * the header height and then lets FitTargetColumn make room for the scroll bar. Column widths must
 * be set before rows are fitted, because the line count depends on them. Row numbers passed
 * between these methods start at 1, while the model's start at 0.
 */
#include "ui/MapGrid.h"

#include "ui/Twips.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

MapGrid::MapGrid(int textWidthRole, QWidget* parent)
    : QTableView(parent), m_TextWidthRole(textWidthRole) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
}

void MapGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    verticalHeader()->setDefaultSectionSize(HeaderHeight());
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                FitRows(topLeft.row() + 1, bottomRight.row() + 1);
            });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { FitRows(first + 1, last + 1); });
    // The remaining rows keep their heights, but the scroll bar may have gone and left space for
    // column 1.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { FitTargetColumn(); });
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { FitRows(1, this->model()->rowCount()); });
    InitMapGrid();
}

// A text of 2500 in a column of 1000 has ratio 2.5, so 3 extra lines and 4 in all. At 900 the row
// has 1 line, at exactly 1000 it has 2. A column without width counts as one extra line.
int MapGrid::RowLines(int textWidth0, int textWidth1, int columnWidth0, int columnWidth1) {
    auto extra = [](int text, int column) {
        if (text <= 0) return 0;
        if (column <= 0) return 1;
        const double r = static_cast<double>(text) / column;
        return r < 1 ? 0 : static_cast<int>(std::ceil(r));
    };
    return std::max(extra(textWidth0, columnWidth0), extra(textWidth1, columnWidth1)) + 1;
}

std::pair<int, int> MapGrid::HalfWidths(int gridWidth) {
    // A width of 5 gives 2 and 3, a width of 7 gives 4 and 3; taking the rest for column 1 keeps
    // the sum exact.
    const int half = static_cast<int>(std::nearbyint(gridWidth / 2.0));  // halves to even
    return {half, gridWidth - half};
}

int MapGrid::GridWidth() const {
    // Leaves out the frame but not the scroll bar, which FitTargetColumn subtracts itself.
    return PixelsToTwips(width() - 2 * frameWidth());
}

int MapGrid::ColumnWidth(int column) const {
    return column == 0 || column == 1 ? m_Width[column] : 0;
}

void MapGrid::SetColumnWidth(int column, int twips) {
    if (column != 0 && column != 1) return;
    // The exact twips are kept because FitTargetColumn compares them for equality, which a value
    // read back from pixels could fail.
    m_Width[column] = twips;
    setColumnWidth(column, TwipsToPixels(twips));
}

int MapGrid::HeaderHeight() const {
    const int shown = horizontalHeader()->height();
    // While the header has no real height yet, its size hint is used, so rows do not collapse to
    // nothing.
    return shown > 1 ? shown : horizontalHeader()->sizeHint().height();
}

int MapGrid::RowLinesShown(int row) const {
    const int header = HeaderHeight();
    return header > 0 ? rowHeight(row - 1) / header : 0;
}

int MapGrid::ScrollBarWidth() const {
    if (!model()) return 0;
    const int available = height() - 2 * frameWidth() - horizontalHeader()->height();
    // Decided from the total row height and not from the scroll bar's own state, so it holds right
    // after a height change.
    if (verticalHeader()->length() <= available) return 0;
    return PixelsToTwips(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
}

void MapGrid::InitMapGrid() {
    const auto [first, second] = HalfWidths(GridWidth());
    SetColumnWidth(0, first);
    SetColumnWidth(1, second);
    verticalHeader()->setDefaultSectionSize(HeaderHeight());
    if (model() && model()->rowCount() > 0) setRowHeight(0, HeaderHeight());
}

void MapGrid::FitGridRowHeight(int row) {
    if (!model() || row < 1 || row > model()->rowCount()) return;
    const int w0 = model()->index(row - 1, 0).data(m_TextWidthRole).toInt();
    const int w1 = model()->index(row - 1, 1).data(m_TextWidthRole).toInt();
    const int height = HeaderHeight() * RowLines(w0, w1, m_Width[0], m_Width[1]);
    if (rowHeight(row - 1) != height) setRowHeight(row - 1, height);
    FitTargetColumn();
}

void MapGrid::FitRows(int first, int last) {
    if (!model()) return;
    // Cuts the range to the rows the model has now.
    last = std::min(last, model()->rowCount());
    const int header = HeaderHeight();
    for (int row = first; row <= last; ++row) {
        const int w0 = model()->index(row - 1, 0).data(m_TextWidthRole).toInt();
        const int w1 = model()->index(row - 1, 1).data(m_TextWidthRole).toInt();
        const int height = header * RowLines(w0, w1, m_Width[0], m_Width[1]);
        if (rowHeight(row - 1) != height) setRowHeight(row - 1, height);
    }
    FitTargetColumn();
}

void MapGrid::FitTargetColumn() {
    // With a grid of 6000 and column 0 at 3000, a is 3000. A bar of 255 takes column 1 from 3000
    // to 2745; a second call finds 2745, not 3000, and subtracts nothing more. Once the bar is
    // gone, 2745 is below 3000 and the column grows back.
    const int a = GridWidth() - m_Width[0];
    const int s = ScrollBarWidth();
    if (s == 0) {
        if (m_Width[1] < a) SetColumnWidth(1, a);
    } else if (m_Width[1] == a) {
        SetColumnWidth(1, a - s);
    }
}

void MapGrid::ResizeGridColumns() {
    const auto [first, second] = HalfWidths(GridWidth());
    SetColumnWidth(0, first);
    SetColumnWidth(1, second);
    if (model()) FitRows(1, model()->rowCount());
}

void MapGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A move within one row is not reported. Without a previous cell previous.row() is -1, so the
    // first row entered does count.
    if (current.isValid() && current.row() != previous.row()) emit rowEntered(current.row() + 1);
}
