#pragma once

#include "diagram/FlowsheetItems.h"

#include <QGraphicsScene>
#include <QLineF>

#include <gtest/gtest.h>

#include <vector>

// The scene's items of one kind, and the one drawing an object.
template <typename Item>
std::vector<Item*> ItemsOf(QGraphicsScene& scene) {
    std::vector<Item*> found;
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder))
        if (item->type() == Item::Type) found.push_back(static_cast<Item*>(item));
    return found;
}

template <typename Item>
Item* ItemFor(QGraphicsScene& scene, qint32 oid) {
    for (Item* item : ItemsOf<Item>(scene))
        if (flowsheet::ObjectOf(*item) == oid) return item;
    return nullptr;
}

// The arrow's tip lies on the outline of the symbol the stream enters: just
// before it is outside, just after it inside.
inline void ExpectTipOnOutline(const flowsheet::ConnectorItem& line,
                               const flowsheet::SymbolItem& target) {
    const QPolygonF& arrow = line.ArrowHead();
    ASSERT_EQ(arrow.size(), 3);
    const QPointF tip = arrow[0];
    const QPointF back = (arrow[1] + arrow[2]) / 2;
    const QPointF along = (tip - back) / QLineF(back, tip).length();
    const double step = target.SceneOutline().boundingRect().width() * 1e-3;
    const QPainterPath outline = target.SceneOutline();
    EXPECT_FALSE(outline.contains(tip - along * step)) << flowsheet::ObjectOf(line);
    EXPECT_TRUE(outline.contains(tip + along * step)) << flowsheet::ObjectOf(line);
}
