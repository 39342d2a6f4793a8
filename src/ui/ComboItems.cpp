/*
 * Stores an integer with each combo box entry and reads it back by index or by the current text.
 */
#include "ui/ComboItems.h"

void AppendComboItem(QComboBox& box, const QString& text, int itemData) {
    box.addItem(text, itemData);
}

int ComboItemData(const QComboBox& box, int index) {
    if (index < 0 || index >= box.count()) return 0;
    return box.itemData(index).toInt();
}

int ComboIdOfText(const QComboBox& box) {
    const QString text = box.currentText();
    for (int i = 0; i < box.count(); ++i) {
        // Entries without a positive datum are passed over: with "A" as 0 and again as 7, the
        // result is 7.
        if (box.itemText(i) == text && ComboItemData(box, i) > 0) return ComboItemData(box, i);
    }
    return -1;
}

bool SelectFirstComboItem(QComboBox& box) {
    if (box.count() == 0) return false;
    box.setCurrentIndex(0);
    return true;
}
