#pragma once

#include "diagram/SymbolGroup.h"
#include "diagram/SymbolShapes.h"

#include <QFont>
#include <QGraphicsItem>
#include <QPolygonF>

// The items of a flowsheet scene. Scene units are the sheet's own units,
// with Y flipped where the sheet has Y up: a sheet point (x, y) sits at
// scene point (x, -y), or (x, y) on a sheet with Y growing downwards.
namespace flowsheet {

QPointF SceneFromSheet(double x, double y, bool yDown = false);

// Items carry the OID of the object they draw under this data key.
constexpr int kObjectKey = 0;
qint32 ObjectOf(const QGraphicsItem& item);

// How the mapper sees the object a symbol or a line draws: None is the
// plain drawing; the others are coloured so that what is left to map shows.
enum class MapMark { None, Mapped, Unmapped, Outside };
QColor MarkInk(MapMark mark);
QColor MarkFill(MapMark mark);

// The mark shared by symbols and lines.
class Markable {
public:
    MapMark Mark() const { return m_Mark; }

protected:
    MapMark m_Mark = MapMark::None;
};

// A block: its group's outline at the symbol's place, scaled and rotated.
class SymbolItem : public QGraphicsItem, public Markable {
public:
    enum { Type = UserType + 1 };
    SymbolItem(qint32 objectOid, SymbolGroup group, double size);

    int type() const override { return Type; }
    SymbolGroup Group() const { return m_Group; }
    void SetMark(MapMark mark);
    // The outline where the scene has it: what an arrow stops at.
    QPainterPath SceneOutline() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    SymbolGroup m_Group;
    SymbolShape m_Shape;
    QRectF m_Bounds;
};

// A stream: its line through the given points and an arrow head where it
// ends (where it enters the symbol it runs into, when it does).
class ConnectorItem : public QGraphicsItem, public Markable {
public:
    enum { Type = UserType + 2 };
    ConnectorItem(qint32 objectOid, QPolygonF line, QPolygonF arrowHead, double hitWidth);

    int type() const override { return Type; }
    const QPolygonF& Line() const { return m_Line; }
    const QPolygonF& ArrowHead() const { return m_ArrowHead; }
    void SetMark(MapMark mark);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPolygonF m_Line;
    QPolygonF m_ArrowHead;
    double m_HitWidth;
    mutable QPainterPath m_Shape;
    QRectF m_Bounds;
};

// A name centred on its label point; left out while too small to read.
class LabelItem : public QGraphicsItem {
public:
    enum { Type = UserType + 3 };
    LabelItem(qint32 objectOid, QString text, double height, QColor colour);

    int type() const override { return Type; }
    const QString& Text() const { return m_Text; }
    double Height() const { return m_Height; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_Text;
    double m_Height;
    QColor m_Colour;
    QFont m_Font;
    double m_FontScale;
    QRectF m_Bounds;
};

}  // namespace flowsheet
