/*
 * Sets Qt's wait cursor on construction and restores the previous one on destruction, so nested
 * instances unwind in order.
 */
#pragma once

#include <QApplication>
#include <QCursor>

// Shows the hourglass while alive.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    // A copy would restore once more than was set.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
