#pragma once

#include <QColor>
#include <QString>
#include <QTableWidget>

// A two-column grid of texts with a fixed header row and a fixed first
// column: only cells of the second column become current. Cells are edited
// by the window that owns the grid (the grid itself never opens an editor);
// it tells the window about typed keys, double-clicks and focus. The second
// column takes the width the first leaves. Rows are counted from 0 below
// the header.
class TwoColumnGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TwoColumnGrid(QWidget* parent = nullptr);

    // The header row's two captions, bold on the given background.
    void SetHeaders(const QString& first, const QString& second, const QColor& background);

    // Inserts a row with both cells set as given (no separator is parsed).
    void InsertTextRow(int row, const QString& first, const QString& second);
    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    QColor CellBackground(int row, int column) const;
    void SetRowBackground(int row, const QColor& color);
    // An integer kept with each row.
    int RowTag(int row) const;
    void SetRowTag(int row, int tag);

    // The height of one line of text in a cell, in pixels.
    int MinimumRowHeight() const;
    // The width a cell of the column has for its text, in pixels.
    int TextWidthOfColumn(int column) const;
    // The width of a text in the cells' font, in pixels.
    int TextWidth(const QString& text) const;
    // The cell's rectangle in the coordinates of the given ancestor widget.
    QRect CellRectIn(const QWidget& ancestor, int row, int column) const;

signals:
    // A key that makes a character (Escape, Enter and other control keys
    // included; Tab moves the focus as usual): its character code.
    void keyTyped(int code);
    void focusEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
