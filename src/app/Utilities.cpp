/*
 * Gives layout code the room a scrolling control loses to its vertical bar; controls that are not
 * scroll areas count as having none.
 */
#include "app/Utilities.h"

#include "ui/Twips.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

int ScrollBarWidth(const QWidget& control) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(&control);
    // isVisible() is also false while the control's window is hidden, so the answer is 0 before it
    // is shown.
    if (!area || !area->verticalScrollBar() || !area->verticalScrollBar()->isVisible()) return 0;
    const int pixels = control.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &control);
    return PixelsToTwips(pixels);
}
