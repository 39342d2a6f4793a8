#pragma once

#include <QListWidget>
#include <QString>

// A list box with extended selection whose entries carry an integer item
// datum, and a current entry.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void AddItem(const QString& text, int itemData = 0);
    int ListCount() const { return count(); }
    QString ListText(int index) const;
    int ItemData(int index) const;
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    // 0-based index of the current entry, -1 when none.
    int ListIndex() const { return currentRow(); }
    void SetListIndex(int index) { setCurrentRow(index); }
    int SelCount() const { return static_cast<int>(selectedItems().size()); }
    void RemoveItem(int index);
};
