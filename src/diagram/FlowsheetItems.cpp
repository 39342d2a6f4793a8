/*
 * Draws the blocks, streams and names of a flowsheet as graphics items and fixes their colours.
 * Each item works out its geometry and bounds once in its constructor, so later calls for bounds
 * or painting only read them; afterwards just the mark changes, through SetMark, which asks for a
 * repaint. The paint methods measure how large the item appears on screen through PixelsPerUnit
 * and drop smoothing, detail or whole labels when it is small. The object's OID is stored as item
 * data, where ObjectOf reads it back.
 */
#include "diagram/FlowsheetItems.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

namespace flowsheet {

namespace {

const QColor kInk(25, 25, 25);
const QColor kSelected(0, 100, 220);
const QColor kStream(40, 70, 120);

// Lines stay one pixel or so wide at every zoom.
QPen Cosmetic(const QColor& colour, double width) {
    QPen pen(colour, width);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Uses the painter's world transform, so an item's own scale counts along with the view's zoom.
// Multiplied by a length in item coordinates, the result gives that length in pixels.
double PixelsPerUnit(const QStyleOptionGraphicsItem* option, const QPainter* painter) {
    return option->levelOfDetailFromTransform(painter->worldTransform());
}

// Labels below this height on screen are not drawn: they cannot be read
// and would cost most of a frame on a large plant.
constexpr double kSmallestLabelPixels = 3.5;
constexpr int kFontPixels = 32;
// Arrow heads (and symbols four times that) smaller than this on screen
// are drawn without smoothing.
constexpr double kSmoothFromPixels = 3;

}  // namespace

QPointF SceneFromSheet(double x, double y, bool yDown) {
    return {x, yDown ? y : -y};
}

// An item that was given no OID reads as 0, because an empty QVariant converts to 0.
qint32 ObjectOf(const QGraphicsItem& item) {
    return item.data(kObjectKey).toInt();
}

QColor MarkInk(MapMark mark) {
    switch (mark) {
        case MapMark::Mapped:
            return {20, 120, 50};
        case MapMark::Unmapped:
            return {215, 95, 0};
        case MapMark::Outside:
            return {150, 150, 150};
        case MapMark::None:
            // None leaves the switch for the plain ink below. With no default label, a compiler
            // can warn when a new mark is not handled here.
            break;
    }
    return kInk;
}

QColor MarkFill(MapMark mark) {
    switch (mark) {
        case MapMark::Mapped:
            return {200, 236, 205};
        case MapMark::Unmapped:
            return {255, 222, 180};
        case MapMark::Outside:
            return {238, 238, 238};
        case MapMark::None:
            break;
    }
    return Qt::white;
}

SymbolItem::SymbolItem(qint32 objectOid, SymbolGroup group, double size)
    : m_Group(group), m_Shape(SymbolShapeOf(group, size)) {
    // The detail may reach beyond the outline, so both count towards the bounds.
    m_Bounds = m_Shape.Outline.boundingRect().united(m_Shape.Detail.boundingRect());
    setData(kObjectKey, objectOid);
    setFlag(ItemIsSelectable);
    // Stacking order: lines at 0, symbols at 1, labels at 2, so lines pass beneath blocks and
    // names stay readable on top.
    setZValue(1);
}

void SymbolItem::SetMark(MapMark mark) {
    // Marks are applied to a whole sheet at a time; leaving early spares a repaint for each item
    // whose mark stays the same.
    if (mark == m_Mark) return;
    m_Mark = mark;
    update();
}

// Reflects the position, rotation and scale at the time of the call, so set those first.
QPainterPath SymbolItem::SceneOutline() const {
    return sceneTransform().map(m_Shape.Outline);
}

QRectF SymbolItem::boundingRect() const {
    return m_Bounds;
}

QPainterPath SymbolItem::shape() const {
    return m_Shape.Outline;
}

void SymbolItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const bool selected = isSelected();
    // With kSmoothFromPixels at 3, a symbol is smoothed once it is more than 12 pixels high.
    painter->setRenderHint(
        QPainter::Antialiasing,
        m_Bounds.height() * PixelsPerUnit(option, painter) > 4 * kSmoothFromPixels);
    painter->setPen(Cosmetic(selected ? kSelected : MarkInk(m_Mark), selected ? 2.5 : 1.2));
    painter->setBrush(MarkFill(m_Mark));
    painter->drawPath(m_Shape.Outline);
    // The inner detail appears above 8 pixels, so between 8 and 12 it is drawn unsmoothed.
    if (!m_Shape.Detail.isEmpty() && m_Bounds.height() * PixelsPerUnit(option, painter) > 8) {
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(m_Shape.Detail);
    }
}

ConnectorItem::ConnectorItem(qint32 objectOid, QPolygonF line, QPolygonF arrowHead, double hitWidth)
    : m_Line(std::move(line)), m_ArrowHead(std::move(arrowHead)), m_HitWidth(hitWidth) {
    m_Bounds = m_Line.boundingRect().united(m_ArrowHead.boundingRect());
    setData(kObjectKey, objectOid);
    // Without the extended style option, Qt sets exposedRect to the full bounding rectangle, and
    // paint could not leave out segments.
    setFlags(ItemIsSelectable | ItemUsesExtendedStyleOption);
    setZValue(0);
}

void ConnectorItem::SetMark(MapMark mark) {
    if (mark == m_Mark) return;
    m_Mark = mark;
    update();
}

QRectF ConnectorItem::boundingRect() const {
    return m_Bounds;
}

// Made when first asked for (a click, a selection): most lines never are.
QPainterPath ConnectorItem::shape() const {
    // The cached shape needs no reset, because the line, arrow head and hit width do not change
    // after construction.
    if (m_Shape.isEmpty()) {
        QPainterPath path;
        path.addPolygon(m_Line);
        QPainterPathStroker stroker;
        // Half of this width lies on each side of the line, so a click close by still hits it.
        stroker.setWidth(m_HitWidth);
        m_Shape = stroker.createStroke(path);
        if (!m_ArrowHead.isEmpty()) m_Shape.addPolygon(m_ArrowHead);
    }
    return m_Shape;
}

void ConnectorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    const bool selected = isSelected();
    // Seen from far, lines are not smoothed: a plant of thousands of
    // streams would cost most of a frame otherwise.
    painter->setRenderHint(QPainter::Antialiasing,
                           m_HitWidth * PixelsPerUnit(option, painter) > kSmoothFromPixels);
    // Selection wins over the mark, and an unmarked line takes the stream colour instead of the
    // ink MarkInk gives for None.
    const QColor colour = selected                  ? kSelected
                          : m_Mark == MapMark::None ? kStream
                                                    : MarkInk(m_Mark);
    // A marked line is drawn a little heavier, so its colour shows from far.
    painter->setPen(Cosmetic(colour, selected ? 2.5 : (m_Mark == MapMark::None ? 1.0 : 1.6)));
    painter->setBrush(Qt::NoBrush);
    // Only the segments that cross the part being painted: a long line
    // across the plant mostly lies outside a zoomed-in view.
    const QRectF exposed = option->exposedRect;
    // When the whole line is wanted, a single polyline also keeps the pen's round joins, which
    // separate segments do not have.
    if (exposed.isEmpty() || exposed.contains(m_Bounds)) {
        painter->drawPolyline(m_Line);
    } else {
        std::vector<QLineF> visible;
        for (qsizetype k = 1; k < m_Line.size(); ++k) {
            // Normalized, because a segment running left or up would give a negative width or
            // height.
            const QRectF box = QRectF(m_Line[k - 1], m_Line[k]).normalized();
            // A level or upright segment has a box without height or width, which intersects never
            // reports as a hit. Widening the box by the hit width gives it an area.
            if (box.adjusted(-m_HitWidth, -m_HitWidth, m_HitWidth, m_HitWidth).intersects(exposed))
                visible.emplace_back(m_Line[k - 1], m_Line[k]);
        }
        if (!visible.empty()) painter->drawLines(visible.data(), int(visible.size()));
    }
    if (!m_ArrowHead.isEmpty()) {
        painter->setBrush(colour);
        painter->drawPolygon(m_ArrowHead);
    }
}

LabelItem::LabelItem(qint32 objectOid, QString text, double height, QColor colour)
    : m_Text(std::move(text)), m_Height(height), m_Colour(colour) {
    static const QFont font = [] {
        QFont f;
        f.setStyleHint(QFont::SansSerif);
        f.setPixelSize(kFontPixels);
        return f;
    }();
    // Font and metrics are static, so a plant's labels share one measurement. They are made with
    // the first label, which needs the GUI application to exist by then.
    static const QFontMetricsF metrics(font);
    m_Font = font;
    // Text is laid out at a fixed whole pixel size and scaled to the label's height, since a label
    // may be a small fraction of a scene unit high. If the font measured 40 high, a label of
    // height 10 would get scale 0.25, and text 200 wide would take up 50.
    m_FontScale = height / metrics.height();
    const double width = metrics.horizontalAdvance(m_Text) * m_FontScale;
    // Centred on the item's origin, so setPos places the middle of the text.
    m_Bounds = QRectF(-width / 2, -height / 2, width, height);
    setData(kObjectKey, objectOid);
    setZValue(2);
}

QRectF LabelItem::boundingRect() const {
    return m_Bounds;
}

void LabelItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    if (m_Height * PixelsPerUnit(option, painter) < kSmallestLabelPixels) return;
    painter->save();
    painter->scale(m_FontScale, m_FontScale);
    painter->setFont(m_Font);
    painter->setPen(m_Colour);
    // The painter is already scaled here, so the bounds are divided by the same factor to land
    // where boundingRect says.
    const QRectF box(m_Bounds.topLeft() / m_FontScale, m_Bounds.size() / m_FontScale);
    painter->drawText(box, Qt::AlignCenter | Qt::TextDontClip, m_Text);
    painter->restore();
}

}  // namespace flowsheet
