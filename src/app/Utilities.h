#pragma once

class QWidget;

// The system's vertical scroll bar width in twips when the control shows a
// vertical scroll bar, else 0.
int ScrollBarWidth(const QWidget& control);
