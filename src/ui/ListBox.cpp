/*
 * Wraps QListWidget with index-based access, keeping each entry's integer under Qt::UserRole;
 * reads outside the list give an empty text, 0 or false.
 */
#include "ui/ListBox.h"

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void ListBox::AddItem(const QString& text, int itemData) {
    // Passing this as parent appends the entry and makes the list its owner.
    auto* entry = new QListWidgetItem(text, this);
    entry->setData(Qt::UserRole, itemData);
}

QString ListBox::ListText(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

int ListBox::ItemData(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::UserRole).toInt() : 0;
}

bool ListBox::Selected(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry && entry->isSelected();
}

void ListBox::SetSelected(int index, bool selected) {
    if (QListWidgetItem* entry = item(index)) entry->setSelected(selected);
}

void ListBox::RemoveItem(int index) {
    // takeItem gives up ownership, so the entry must be deleted here; an index outside the list
    // yields null, which delete ignores.
    delete takeItem(index);
}
