/*
 * Computes where the mapper window's controls go for a given window size. DesignLayout gives the
 * starting rectangles, CaptureLayout reduces them to fixed margins and widths, and ResizedLayout
 * applies those to a new size. Metrics and start layout must belong together, since values not
 * recomputed are copied from start.
 */
#include "mapping/MapperLayout.h"

#include <algorithm>
#include <cmath>

// Ties go to the even number under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

MapperLayout DesignLayout() {
    MapperLayout l;
    l.Width = 8925;
    l.Height = 6285;
    l.TabControl = {60, 0, 8805, 5925};
    l.StatusBar = {60, 5970, 8835, 285};
    MapperTabLayout& t = l.Tab;
    t.Label1 = {150, 510, 1695, 255};
    t.Label2 = {1950, 510, 1695, 255};
    t.SourceList = {150, 780, 1695, 4935};
    t.TargetList = {1950, 780, 1695, 4935};
    t.Buttons[0] = {3900, 780, 1125, 360};
    t.Buttons[1] = {3900, 1230, 1125, 360};
    t.Buttons[2] = {3900, 1680, 1125, 360};
    t.Buttons[3] = {3900, 2280, 1125, 360};
    t.Buttons[4] = {3900, 5355, 1125, 360};
    t.RemoveList = {3780, 2820, 1350, 2400};
    t.Grid = {5280, 780, 3375, 4935};
    return l;
}

MapperLayoutMetrics CaptureLayout(const MapperLayout& start) {
    MapperLayoutMetrics m;
    m.W0 = start.Width;
    m.H0 = start.Height;
    // A margin is the window's size less the control's size or position, here 8925 - 8805 = 120 in
    // the design layout.
    m.TabWidthMargin = m.W0 - start.TabControl.Width;
    m.TabHeightMargin = m.H0 - start.TabControl.Height;
    m.ListWidth = start.Tab.SourceList.Width;
    m.ListHeightMargin = m.H0 - start.Tab.SourceList.Height;
    m.TargetLeft = start.Tab.TargetList.Left;
    m.ButtonWidth = start.Tab.Buttons[0].Width;
    m.RemoveButtonTopMargin = m.H0 - start.Tab.Buttons[4].Top;
    m.RemoveListWidth = start.Tab.RemoveList.Width;
    m.RemoveListLeftMargin = m.W0 - start.Tab.RemoveList.Left;
    m.RemoveListHeightMargin = m.H0 - start.Tab.RemoveList.Height;
    m.GridWidth = start.Tab.Grid.Width;
    m.GridLeftMargin = m.W0 - start.Tab.Grid.Left;
    m.GridHeightMargin = m.H0 - start.Tab.Grid.Height;
    m.StatusWidthMargin = m.W0 - start.StatusBar.Width;
    m.StatusTopMargin = m.H0 - start.StatusBar.Top;
    return m;
}

MapperLayout ResizedLayout(const MapperLayout& start, const MapperLayoutMetrics& m, int nWidth,
                           int nHeight) {
    MapperLayout l = start;
    // Below the starting size the layout stops shrinking.
    const int w = std::max(nWidth, m.W0);
    const int h = std::max(nHeight, m.H0);
    l.Width = w;
    l.Height = h;
    l.TabControl.Width = w - m.TabWidthMargin;
    l.TabControl.Height = h - m.TabHeightMargin;
    // Four columns share the extra width: both lists, the removable list and the grid. At width
    // 9325 the extra 400 gives d = 100, and each column shifts by the growth of those to its left.
    const int d = RoundHalfEven((w - m.W0) / 4.0);
    MapperTabLayout& t = l.Tab;
    for (LayoutRect* list : {&t.SourceList, &t.TargetList}) {
        list->Width = m.ListWidth + d;
        list->Height = h - m.ListHeightMargin;
    }
    t.TargetList.Left = m.TargetLeft + d;
    t.Label2.Left = t.TargetList.Left;
    t.RemoveList.Left = w - m.RemoveListLeftMargin - 2 * d;
    t.RemoveList.Width = m.RemoveListWidth + d;
    t.RemoveList.Height = h - m.RemoveListHeightMargin;
    // Centres the buttons on the removable list. In the design layout this is 3780 + 675 - 562.5 =
    // 3892.5, rounded to 3892.
    const int buttonLeft =
        RoundHalfEven(t.RemoveList.Left + t.RemoveList.Width / 2.0 - m.ButtonWidth / 2.0);
    for (LayoutRect& button : t.Buttons) button.Left = buttonLeft;
    t.Buttons[4].Top = h - m.RemoveButtonTopMargin;
    // Left loses d and Width gains it, so the grid's right edge keeps its distance from the window
    // edge however d was rounded.
    t.Grid.Left = w - m.GridLeftMargin - d;
    t.Grid.Height = h - m.GridHeightMargin;
    t.Grid.Width = m.GridWidth + d;
    l.StatusBar.Width = w - m.StatusWidthMargin;
    l.StatusBar.Top = h - m.StatusTopMargin;
    return l;
}
