#include "diagram/SymbolShapes.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <map>

namespace {

// Each shape is drawn about a size of 1, then scaled to its size.
SymbolShape Column() {
    SymbolShape shape;
    shape.Outline.addRoundedRect(QRectF(-0.25, -0.8, 0.5, 1.6), 0.25, 0.25);
    // Trays, alternating from either wall.
    for (int tray = 0; tray < 5; ++tray) {
        const double y = -0.5 + 0.25 * tray;
        shape.Detail.moveTo(tray % 2 ? -0.1 : -0.25, y);
        shape.Detail.lineTo(tray % 2 ? 0.25 : 0.1, y);
    }
    return shape;
}

SymbolShape Exchanger() {
    SymbolShape shape;
    shape.Outline.addEllipse(QPointF(0, 0), 0.5, 0.5);
    // The tube side: a line that zigzags through the shell.
    shape.Detail.moveTo(-0.5, 0);
    shape.Detail.lineTo(-0.25, 0);
    shape.Detail.lineTo(-0.1, -0.25);
    shape.Detail.lineTo(0.1, 0.25);
    shape.Detail.lineTo(0.25, 0);
    shape.Detail.lineTo(0.5, 0);
    return shape;
}

SymbolShape Drum() {
    SymbolShape shape;
    shape.Outline.addRoundedRect(QRectF(-0.7, -0.3, 1.4, 0.6), 0.3, 0.3);
    shape.Detail.moveTo(-0.45, -0.3);
    shape.Detail.lineTo(-0.45, 0.3);
    shape.Detail.moveTo(0.45, -0.3);
    shape.Detail.lineTo(0.45, 0.3);
    return shape;
}

SymbolShape Pump() {
    SymbolShape shape;
    shape.Outline.addEllipse(QPointF(0, 0), 0.4, 0.4);
    // The discharge leaves along the top, tangent to the casing.
    shape.Outline.addRect(QRectF(0, -0.4, 0.45, 0.16));
    shape.Outline.setFillRule(Qt::WindingFill);
    shape.Detail.addPolygon(QPolygonF({{-0.28, 0.28}, {-0.4, 0.5}, {0.4, 0.5}, {0.28, 0.28}}));
    return shape;
}

SymbolShape Compressor() {
    SymbolShape shape;
    // Wide at the suction, narrow at the discharge.
    shape.Outline.addPolygon(QPolygonF({{-0.5, -0.5}, {0.5, -0.25}, {0.5, 0.25}, {-0.5, 0.5}}));
    shape.Outline.closeSubpath();
    return shape;
}

SymbolShape Hierarchy() {
    SymbolShape shape;
    shape.Outline.addRect(QRectF(-0.6, -0.4, 1.2, 0.8));
    shape.Detail.addRect(QRectF(-0.52, -0.32, 1.04, 0.64));
    return shape;
}

SymbolShape Box() {
    SymbolShape shape;
    shape.Outline.addRect(QRectF(-0.5, -0.35, 1.0, 0.7));
    return shape;
}

SymbolShape Make(SymbolGroup group) {
    switch (group) {
        case SymbolGroup::Column:
            return Column();
        case SymbolGroup::Exchanger:
            return Exchanger();
        case SymbolGroup::Drum:
            return Drum();
        case SymbolGroup::Pump:
            return Pump();
        case SymbolGroup::Compressor:
            return Compressor();
        case SymbolGroup::Hierarchy:
            return Hierarchy();
        case SymbolGroup::Box:
            break;
    }
    return Box();
}

}  // namespace

SymbolShape SymbolShapeOf(SymbolGroup group, double size) {
    // A sheet's symbols share their group's paths (paths are shared until
    // changed), so the last size asked for is kept per group.
    static std::map<SymbolGroup, std::pair<double, SymbolShape>> made;
    auto& [madeSize, shape] = made[group];
    if (madeSize != size || shape.Outline.isEmpty()) {
        // Every symbol's larger side is the size, so a simulator's scale
        // (DWSIM's is the drawing's larger side over its standard one)
        // sizes each alike.
        const SymbolShape unit = Make(group);
        const QRectF extent = unit.Outline.boundingRect().united(unit.Detail.boundingRect());
        const double factor = size / std::max(extent.width(), extent.height());
        const QTransform scale = QTransform::fromScale(factor, factor);
        shape = {scale.map(unit.Outline), scale.map(unit.Detail)};
        madeSize = size;
    }
    return shape;
}
