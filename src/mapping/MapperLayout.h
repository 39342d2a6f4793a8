#pragma once

// The mapper window's layout in twips: the design positions of its controls,
// the margins recorded from them at start-up and the resize rules that share
// extra width equally among a tab's four columns and give extra height to
// the lists and grids. Control positions are those inside the tab control.
struct LayoutRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const LayoutRect&) const = default;
};

// Where the controls of one tab are (all three tabs alike).
struct MapperTabLayout {
    LayoutRect Label1, Label2, SourceList, TargetList, RemoveList, Grid;
    // Map, UnMap, Auto Map, Add, Remove, in that order.
    LayoutRect Buttons[5];
    bool operator==(const MapperTabLayout&) const = default;
};

struct MapperLayout {
    int Width = 0;  // the window's inner area
    int Height = 0;
    LayoutRect TabControl;
    LayoutRect StatusBar;
    MapperTabLayout Tab;
};

// What CaptureLayout records.
struct MapperLayoutMetrics {
    int W0 = 0, H0 = 0;
    int TabWidthMargin = 0, TabHeightMargin = 0;
    int ListWidth = 0, ListHeightMargin = 0;
    int TargetLeft = 0;
    int ButtonWidth = 0;
    int RemoveButtonTopMargin = 0;
    int RemoveListWidth = 0, RemoveListLeftMargin = 0, RemoveListHeightMargin = 0;
    int GridWidth = 0, GridLeftMargin = 0, GridHeightMargin = 0;
    int StatusWidthMargin = 0, StatusTopMargin = 0;
};

// The design layout at the design size 8925 x 6285.
MapperLayout DesignLayout();
MapperLayoutMetrics CaptureLayout(const MapperLayout& start);
// The layout for a new size; a size below the start size is raised to it.
MapperLayout ResizedLayout(const MapperLayout& start, const MapperLayoutMetrics& metrics,
                           int nWidth, int nHeight);
// Half of an odd number of twips goes to the even neighbour, as the layout rounds.
int RoundHalfEven(double value);
