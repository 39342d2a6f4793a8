#pragma once

#include <QComboBox>
#include <QString>

// Drop-down lists whose entries carry an integer item datum.
void AppendComboItem(QComboBox& box, const QString& text, int itemData);
// The datum of the entry at a 0-based index; 0 when the index is outside the list.
int ComboItemData(const QComboBox& box, int index);
// The datum of the first entry whose text equals the box's current text
// exactly and whose datum is greater than 0; -1 when none does.
int ComboIdOfText(const QComboBox& box);
// Selects the first entry; false when the list is empty.
bool SelectFirstComboItem(QComboBox& box);
