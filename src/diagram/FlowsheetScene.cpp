#include "diagram/FlowsheetScene.h"

#include "diagram/DrawingUnit.h"
#include "diagram/FlowsheetItems.h"

#include <QGraphicsScene>
#include <QHash>
#include <QLineF>

#include <cmath>

namespace flowsheet {

namespace {

const QColor kBlockLabel(20, 20, 20);
const QColor kStreamLabel(40, 70, 120);

// Symbols by the grid cells their outlines cover, to find the one a line
// runs into without testing them all.
class SymbolGrid {
public:
    explicit SymbolGrid(double cell) : m_Cell(cell) {}

    void Add(SymbolItem* symbol) {
        const QRectF box = symbol->sceneBoundingRect();
        for (qint64 x = Cell(box.left()); x <= Cell(box.right()); ++x)
            for (qint64 y = Cell(box.top()); y <= Cell(box.bottom()); ++y)
                m_Cells[{x, y}].push_back(symbol);
    }

    SymbolItem* At(const QPointF& point) const {
        const auto found = m_Cells.constFind({Cell(point.x()), Cell(point.y())});
        if (found == m_Cells.constEnd()) return nullptr;
        for (SymbolItem* symbol : *found)
            if (symbol->sceneBoundingRect().contains(point) &&
                symbol->SceneOutline().contains(point))
                return symbol;
        return nullptr;
    }

private:
    qint64 Cell(double v) const { return qint64(std::floor(v / m_Cell)); }

    double m_Cell;
    QHash<QPair<qint64, qint64>, std::vector<SymbolItem*>> m_Cells;
};

QPointF Direction(const QPointF& from, const QPointF& to) {
    const QLineF line(from, to);
    const double length = line.length();
    return length > 0 ? (to - from) / length : QPointF();
}

// Where the line first enters the outline on its way to its last point,
// with the direction it enters in; nullopt when the last point is outside
// or the whole line is inside.
std::optional<std::pair<QPointF, QPointF>> EntryInto(const QPolygonF& line,
                                                     const QPainterPath& outline) {
    if (!outline.contains(line.back())) return std::nullopt;
    for (qsizetype k = line.size() - 1; k >= 1; --k) {
        const QPointF outside = line[k - 1];
        if (outline.contains(outside)) continue;
        QPointF a = outside;
        QPointF b = line[k];
        for (int step = 0; step < 20; ++step) {
            const QPointF middle = (a + b) / 2;
            (outline.contains(middle) ? b : a) = middle;
        }
        return std::pair{b, Direction(outside, line[k])};
    }
    return std::nullopt;
}

QPolygonF ArrowAt(const QPointF& tip, const QPointF& direction, double length) {
    if (direction.isNull()) return {};
    const QPointF normal(-direction.y(), direction.x());
    const QPointF base = tip - direction * length;
    const double halfWidth = length * 0.35;
    return QPolygonF({tip, base + normal * halfWidth, base - normal * halfWidth});
}

// The arrow head: where the line enters the symbol it ends in (the block it
// flows into, else any symbol under its last point), else at its last point.
QPolygonF ArrowHeadFor(const QPolygonF& line, SymbolItem* target, const SymbolGrid& grid,
                       double length) {
    if (line.size() < 2) return {};
    if (!target || !target->SceneOutline().contains(line.back())) target = grid.At(line.back());
    if (target) {
        if (const auto entry = EntryInto(line, target->SceneOutline()))
            return ArrowAt(entry->first, entry->second, length);
    }
    for (qsizetype k = line.size() - 1; k >= 1; --k) {
        const QPointF direction = Direction(line[k - 1], line.back());
        if (!direction.isNull()) return ArrowAt(line.back(), direction, length);
    }
    return {};
}

QString LabelText(const QString& name, qint32 oid) {
    return name.isEmpty() ? QStringLiteral("#%1").arg(oid) : name;
}

}  // namespace

SceneMetrics MetricsFor(const FlowsheetDiagram& diagram) {
    SceneMetrics metrics;
    metrics.Unit = DrawingUnit(diagram);
    metrics.SymbolSize = 0.35 * metrics.Unit;
    metrics.LabelHeight = 0.07 * metrics.Unit;
    metrics.ArrowLength = 0.04 * metrics.Unit;
    return metrics;
}

void BuildScene(QGraphicsScene& scene, const FlowsheetDiagram& diagram) {
    // Items go in unindexed and are indexed once at the end: on a plant of
    // thousands of blocks that clears, builds and draws several times faster.
    scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    scene.clear();
    const SceneMetrics metrics = MetricsFor(diagram);
    const bool yDown = diagram.YDown;
    SymbolGrid grid(metrics.Unit);
    QHash<qint32, SymbolItem*> symbols;
    symbols.reserve(qsizetype(diagram.Symbols.size()));

    for (const FlowsheetSymbol& s : diagram.Symbols) {
        auto* item =
            new SymbolItem(s.ObjectOID, SymbolGroupOf(s.Symbol, s.ModelCode), metrics.SymbolSize);
        item->setPos(SceneFromSheet(s.X, s.Y, yDown));
        // Counter-clockwise on a sheet with Y up is clockwise with Y flipped;
        // a sheet with Y down turns as the scene does.
        item->setRotation(yDown ? s.Rotate : -s.Rotate);
        item->setScale(s.Scale > 0 ? s.Scale : 1.0);
        scene.addItem(item);
        grid.Add(item);
        symbols.insert(s.ObjectOID, item);
        auto* label = new LabelItem(s.ObjectOID, LabelText(s.Name, s.ObjectOID),
                                    metrics.LabelHeight, kBlockLabel);
        label->setPos(SceneFromSheet(s.LabelX, s.LabelY, yDown));
        scene.addItem(label);
    }

    for (const FlowsheetConnector& c : diagram.Connectors) {
        QPolygonF line;
        line.reserve(qsizetype(c.Points.size()));
        for (const auto& point : c.Points)
            if (point) line << SceneFromSheet(point->x(), point->y(), yDown);
        SymbolItem* target = c.ToOID > 0 ? symbols.value(c.ToOID) : nullptr;
        QPolygonF arrow = ArrowHeadFor(line, target, grid, metrics.ArrowLength);
        scene.addItem(
            new ConnectorItem(c.ObjectOID, std::move(line), std::move(arrow), metrics.ArrowLength));
        auto* label = new LabelItem(c.ObjectOID, LabelText(c.Name, c.ObjectOID),
                                    metrics.LabelHeight * 0.85, kStreamLabel);
        label->setPos(SceneFromSheet(c.LabelX, c.LabelY, yDown));
        scene.addItem(label);
    }

    const QRectF drawn = scene.itemsBoundingRect();
    const double margin = std::max({drawn.width(), drawn.height(), metrics.Unit}) * 0.04;
    scene.setSceneRect(drawn.adjusted(-margin, -margin, margin, margin));
    scene.setBackgroundBrush(Qt::white);
    scene.setItemIndexMethod(QGraphicsScene::BspTreeIndex);
}

}  // namespace flowsheet
