/*
 * Sets up a table whose first column acts as fixed labels and whose second column holds the
 * current cell. Cells are table items: text, background and an integer tag all live on them, so a
 * row without items reads as empty text, no colour and tag 0. Typed characters are not handled
 * here but go out as a signal, and the measuring methods give an owner what it needs to lay its
 * own editor over a cell.
 */
#include "ui/TwoColumnGrid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace {

// The tag sits on the first column's item under its own role, so it does not disturb the text or
// colour.
constexpr int kTagRole = Qt::UserRole + 1;

QTableWidgetItem* NewItem(const QString& text, bool fixed) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsSelectable keeps first-column cells from being highlighted; neither kind
    // carries ItemIsEditable.
    item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

TwoColumnGrid::TwoColumnGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(MinimumRowHeight());
    verticalHeader()->setDefaultSectionSize(MinimumRowHeight());
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The second column fills what the first leaves, clear of the vertical
    // scroll bar whenever it shows: no text hides under it.
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The first column is fixed: a click or a move there lands in the second.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The call raises this signal again with column 1, which fails the test, so the recursion
        // ends after one step. Row -1 means there is no current cell.
        if (row >= 0 && column == 0) setCurrentCell(row, 1);
    });
}

void TwoColumnGrid::SetHeaders(const QString& first, const QString& second,
                               const QColor& background) {
    setHorizontalHeaderLabels({first, second});
    QFont bold = font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; font-weight: bold; "
                       "border: 0px; border-right: 1px solid gray; border-bottom: 1px solid "
                       "gray; padding-left: 3px; }")
            .arg(background.name()));
}

void TwoColumnGrid::InsertTextRow(int row, const QString& first, const QString& second) {
    insertRow(row);
    setItem(row, 0, NewItem(first, true));
    setItem(row, 1, NewItem(second, false));
    setRowHeight(row, MinimumRowHeight());
}

QString TwoColumnGrid::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TwoColumnGrid::SetCellText(int row, int column, const QString& text) {
    // An existing item keeps its flags, background and tag; a new one gets the flags of its
    // column.
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
    else
        setItem(row, column, NewItem(text, column == 0));
}

QColor TwoColumnGrid::CellBackground(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    if (!cell) return {};
    const QBrush brush = cell->background();
    // An unset brush still reports black as its colour, so its style has to be checked to tell "no
    // colour" from black.
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

void TwoColumnGrid::SetRowBackground(int row, const QColor& color) {
    for (int column = 0; column < columnCount(); ++column)
        if (QTableWidgetItem* cell = item(row, column)) cell->setBackground(color);
}

int TwoColumnGrid::RowTag(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    // An unset tag also converts to 0, so 0 cannot be told apart from no tag.
    return cell ? cell->data(kTagRole).toInt() : 0;
}

void TwoColumnGrid::SetRowTag(int row, int tag) {
    // Without a first-column item the tag is dropped, so insert the row's texts before tagging it.
    if (QTableWidgetItem* cell = item(row, 0)) cell->setData(kTagRole, tag);
}

int TwoColumnGrid::MinimumRowHeight() const {
    return fontMetrics().height() + 6;
}

int TwoColumnGrid::TextWidthOfColumn(int column) const {
    // The item delegate keeps a margin on either side of the text.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3, a column 100 pixels wide leaves 94 for text. The floor of 1 keeps very
    // narrow columns from giving zero or a negative width.
    return std::max(1, columnWidth(column) - 2 * margin);
}

int TwoColumnGrid::TextWidth(const QString& text) const {
    return fontMetrics().horizontalAdvance(text);
}

QRect TwoColumnGrid::CellRectIn(const QWidget& ancestor, int row, int column) const {
    // visualRect answers in viewport coordinates, so the mapping must start from the viewport and
    // not from the grid, whose origin lies above the header.
    const QRect cell = visualRect(model()->index(row, column));
    return {viewport()->mapTo(&ancestor, cell.topLeft()), cell.size()};
}

void TwoColumnGrid::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Tab carries a text of its own and would otherwise be reported as typed; arrow keys have no
    // text and reach the base class for navigation.
    const bool focusKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!text.isEmpty() && !focusKey) {
        emit keyTyped(text.front().unicode());
        // Escape does nothing here; the dialog may still take it as Cancel.
        if (event->key() == Qt::Key_Escape) {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TwoColumnGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    emit focusEntered();
}
