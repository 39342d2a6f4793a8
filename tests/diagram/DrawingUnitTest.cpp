#include "diagram/DrawingUnit.h"

#include <gtest/gtest.h>

namespace {

FlowsheetDiagram Grid(int columns, int rows, double dx, double dy, double x0 = 0) {
    FlowsheetDiagram diagram;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            FlowsheetSymbol s;
            s.X = x0 + c * dx;
            s.Y = r * dy;
            diagram.Symbols.push_back(s);
        }
    return diagram;
}

TEST(RoundToPreferred, TakesTheNearestOfOneTwoAndFiveOnALogScale) {
    const std::pair<double, double> cases[] = {{0.1, 0.1},  {0.126, 0.1}, {0.15, 0.2}, {0.3, 0.2},
                                               {0.35, 0.5}, {0.8, 1.0},   {120, 100},  {160, 200},
                                               {7, 5},      {1e-6, 1e-6}};
    for (const auto& [length, unit] : cases)
        EXPECT_DOUBLE_EQ(RoundToPreferred(length), unit) << length;
    EXPECT_DOUBLE_EQ(RoundToPreferred(0), 0.1);
    EXPECT_DOUBLE_EQ(RoundToPreferred(-3), 0.1);
    EXPECT_DOUBLE_EQ(RoundToPreferred(std::numeric_limits<double>::infinity()), 0.1);
}

TEST(DrawingUnit, FollowsTheSpacingOfTheSymbols) {
    // The demo plant's blocks a tenth of a metre apart, a generated plant's
    // 160 by 120 units apart.
    EXPECT_DOUBLE_EQ(DrawingUnit(Grid(4, 2, 0.1, 0.12)), 0.1);
    EXPECT_DOUBLE_EQ(DrawingUnit(Grid(25, 40, 160, 120, 100)), 100);
    // A shift of the whole drawing changes nothing.
    EXPECT_DOUBLE_EQ(DrawingUnit(Grid(25, 40, 160, 120, 1e5)), 100);
}

TEST(DrawingUnit, IgnoresSymbolsOnOneSpotAndTakesTheMedian) {
    FlowsheetDiagram diagram = Grid(5, 1, 0.1, 0);
    // Stacked symbols and one far away move the typical spacing not at all.
    diagram.Symbols.push_back(diagram.Symbols.front());
    diagram.Symbols.push_back(diagram.Symbols.front());
    FlowsheetSymbol far;
    far.X = 50;
    diagram.Symbols.push_back(far);
    EXPECT_DOUBLE_EQ(DrawingUnit(diagram), 0.1);
}

TEST(DrawingUnit, WithoutTwoSymbolsFollowsTheExtentOrDefaults) {
    FlowsheetDiagram lines;
    FlowsheetConnector c;
    c.Points = {QPointF(0, 0), std::nullopt, QPointF(2, 0.5)};
    lines.Connectors.push_back(c);
    EXPECT_DOUBLE_EQ(DrawingUnit(lines), 0.5);  // a fifth of 2, rounded
    EXPECT_DOUBLE_EQ(DrawingUnit(FlowsheetDiagram{}), 0.1);
    EXPECT_DOUBLE_EQ(DrawingUnit(Grid(1, 1, 0, 0)), 0.1);
}

}  // namespace
