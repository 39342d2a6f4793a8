/*
 * Walks two plants in step and reports through GoogleTest where they differ. Items are matched by
 * position, so the same streams or blocks in another order count as a difference. Each list's size
 * is asserted before its loop, because the loop runs over the first plant's length and indexes
 * both. Differing fields use EXPECT, so one run can report several of them. Texts are compared
 * with ==, under which a null QString equals an empty one.
 */
#pragma once

#include "SimulationData.h"

#include <gtest/gtest.h>

// Field-by-field comparisons of parsed plants, for the writers' round trips.

inline void ExpectSameResults(const std::vector<SimResult>& a, const std::vector<SimResult>& b,
                              const QString& owner) {
    // A failed ASSERT returns from this function only: ExpectSamePlant carries on with its next
    // item. The owner is put in the message because an index alone would not tell whose results
    // differ.
    ASSERT_EQ(a.size(), b.size()) << owner.toStdString();
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Name, b[i].Name) << owner.toStdString();
        EXPECT_EQ(a[i].Value, b[i].Value) << owner.toStdString();
        EXPECT_EQ(a[i].Unit, b[i].Unit) << owner.toStdString();
        EXPECT_EQ(a[i].ComponentID, b[i].ComponentID) << owner.toStdString();
    }
}

inline void ExpectSamePlant(const simdata::Simulation& a, const simdata::Simulation& b) {
    EXPECT_EQ(a.runName, b.runName);
    EXPECT_EQ(a.runDate, b.runDate);
    EXPECT_EQ(a.runDescription, b.runDescription);
    EXPECT_EQ(a.diagramValue, b.diagramValue);
    EXPECT_EQ(a.sheets, b.sheets);
    ASSERT_EQ(a.components.size(), b.components.size());
    for (size_t i = 0; i < a.components.size(); ++i) {
        EXPECT_EQ(a.components[i].name, b.components[i].name);
        ExpectSameResults(a.components[i].results, b.components[i].results, a.components[i].name);
    }
    ASSERT_EQ(a.streams.size(), b.streams.size());
    for (size_t i = 0; i < a.streams.size(); ++i) {
        EXPECT_EQ(a.streams[i].id, b.streams[i].id);
        EXPECT_EQ(a.streams[i].name, b.streams[i].name);
        EXPECT_EQ(a.streams[i].sheet, b.streams[i].sheet);
        ExpectSameResults(a.streams[i].results, b.streams[i].results, a.streams[i].id);
    }
    ASSERT_EQ(a.blocks.size(), b.blocks.size());
    for (size_t i = 0; i < a.blocks.size(); ++i) {
        const simdata::Block &x = a.blocks[i], &y = b.blocks[i];
        EXPECT_EQ(x.id, y.id);
        EXPECT_EQ(x.subId, y.subId);
        EXPECT_EQ(x.type, y.type);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.sheet, y.sheet);
        EXPECT_EQ(x.errors, y.errors);
        ExpectSameResults(x.results, y.results, x.id);
        // Unlike a size mismatch inside ExpectSameResults, one here leaves ExpectSamePlant itself,
        // so later blocks and the links, symbols and lines go uncompared.
        ASSERT_EQ(x.ports.size(), y.ports.size());
        for (size_t p = 0; p < x.ports.size(); ++p) {
            EXPECT_EQ(x.ports[p].StreamName, y.ports[p].StreamName);
            EXPECT_EQ(x.ports[p].IsInlet, y.ports[p].IsInlet);
            EXPECT_EQ(x.ports[p].PortName, y.ports[p].PortName);
        }
    }
    ASSERT_EQ(a.links.size(), b.links.size());
    for (size_t i = 0; i < a.links.size(); ++i) {
        EXPECT_EQ(a.links[i].FirstStream, b.links[i].FirstStream);
        EXPECT_EQ(a.links[i].SecondStream, b.links[i].SecondStream);
        EXPECT_EQ(a.links[i].Kind, b.links[i].Kind);
    }
    ASSERT_EQ(a.symbols.size(), b.symbols.size());
    for (size_t i = 0; i < a.symbols.size(); ++i) {
        const BlockGraphic &x = a.symbols[i].graphic, &y = b.symbols[i].graphic;
        EXPECT_EQ(a.symbols[i].objectId, b.symbols[i].objectId);
        EXPECT_EQ(a.symbols[i].sheet, b.symbols[i].sheet);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.Symbol, y.Symbol);
        // Positions are compared with == and no tolerance: a writer has to put out numbers that
        // read back to the very same value.
        EXPECT_EQ(x.X, y.X);
        EXPECT_EQ(x.Y, y.Y);
        EXPECT_EQ(x.Scale, y.Scale);
        EXPECT_EQ(x.Rotate, y.Rotate);
        EXPECT_EQ(x.Flags, y.Flags);
        EXPECT_EQ(x.LabelX, y.LabelX);
        EXPECT_EQ(x.LabelY, y.LabelY);
    }
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i) {
        const StreamGraphic &x = a.lines[i].graphic, &y = b.lines[i].graphic;
        EXPECT_EQ(a.lines[i].objectId, b.lines[i].objectId);
        EXPECT_EQ(a.lines[i].sheet, b.lines[i].sheet);
        EXPECT_EQ(x.Name, y.Name);
        EXPECT_EQ(x.LabelX, y.LabelX);
        EXPECT_EQ(x.LabelY, y.LabelY);
        ASSERT_EQ(x.PointCount(), y.PointCount());
        for (size_t p = 0; p < x.Points.size(); ++p) {
            // Presence has to agree before either point is read: testing x alone below is then
            // enough to dereference both.
            ASSERT_EQ(x.Points[p].has_value(), y.Points[p].has_value());
            if (x.Points[p]) {
                EXPECT_EQ(x.Points[p]->X, y.Points[p]->X);
                EXPECT_EQ(x.Points[p]->Y, y.Points[p]->Y);
            }
        }
    }
}
