/*
 * Builds graphics scenes from a small hand-made diagram and checks the items that come out: place,
 * turn, scale, stacking, labels, lines and arrow heads. Sheet coordinates have Y pointing up and
 * scene coordinates have it pointing down, so expected Y values and rotations carry the opposite
 * sign. Tests find items by type and object number, and since a label shares the number of its
 * object, the type is needed to tell them apart. Each test makes its own scene, and those that
 * need a variant change a copy of the sample first.
 */
#include "SceneItems.h"
#include "diagram/FlowsheetItems.h"
#include "diagram/FlowsheetScene.h"

#include <QGraphicsScene>
#include <QLineF>

#include <gtest/gtest.h>

using namespace flowsheet;

namespace {

// The label point lies 0.03 above the symbol, as Y grows upwards on the sheet.
FlowsheetSymbol Symbol(qint32 oid, const char* name, const char* symbol, double x, double y) {
    FlowsheetSymbol s;
    s.ObjectOID = oid;
    s.Name = QString::fromLatin1(name);
    s.Symbol = QString::fromLatin1(symbol);
    s.X = x;
    s.Y = y;
    s.LabelX = x;
    s.LabelY = y + 0.03;
    return s;
}

// A point without a value stands for one left out. With to at 0 the line names no block that it
// ends in.
FlowsheetConnector Line(qint32 oid, const char* name, std::vector<std::optional<QPointF>> points,
                        qint32 to = 0) {
    FlowsheetConnector c;
    c.ObjectOID = oid;
    c.Name = QString::fromLatin1(name);
    c.Points = std::move(points);
    c.ToOID = to;
    c.LabelX = 0.5;
    c.LabelY = 0.5;
    return c;
}

// Two drums a tenth apart, a stream between them, a feed with a point left
// out, a product that ends in the open, and a line of one point.
FlowsheetDiagram Sample() {
    FlowsheetDiagram d;
    d.Symbols.push_back(Symbol(11, "V-1", "DRUM2", 0.1, 0.2));
    d.Symbols.push_back(Symbol(12, "V-2", "DRUM3", 0.2, 0.2));
    // Both settings go to the symbol pushed last, V-2, so they have to stay ahead of the next
    // push_back.
    d.Symbols.back().Rotate = 90;
    d.Symbols.back().Scale = 2;
    // The empty name and the unfamiliar symbol are deliberate: the tests expect the label #13 and
    // a plain box.
    d.Symbols.push_back(Symbol(13, "", "GADGET", 0.3, 0.1));
    d.Connectors.push_back(Line(21, "S1", {QPointF(0.1, 0.2), QPointF(0.2, 0.2)}, 12));
    d.Connectors.push_back(Line(
        22, "FEED", {QPointF(0.0, 0.3), std::nullopt, QPointF(0.1, 0.25), QPointF(0.1, 0.2)}, 11));
    d.Connectors.push_back(Line(23, "PROD", {QPointF(0.2, 0.2), QPointF(0.2, 0.0)}));
    d.Connectors.push_back(Line(24, "DOT", {QPointF(0.4, 0.4)}));
    return d;
}

TEST(FlowsheetScene, DrawsEverySymbolWhereTheSheetPutsIt) {
    QGraphicsScene scene;
    BuildScene(scene, Sample());
    ASSERT_EQ(ItemsOf<SymbolItem>(scene).size(), 3u);
    const SymbolItem* v1 = ItemFor<SymbolItem>(scene, 11);
    const SymbolItem* v2 = ItemFor<SymbolItem>(scene, 12);
    const SymbolItem* box = ItemFor<SymbolItem>(scene, 13);
    ASSERT_TRUE(v1 && v2 && box);
    // Sheet point (0.1, 0.2) becomes scene point (0.1, -0.2).
    EXPECT_EQ(v1->pos(), QPointF(0.1, -0.2));
    EXPECT_EQ(v1->Group(), SymbolGroup::Drum);
    EXPECT_EQ(v1->rotation(), 0);
    EXPECT_EQ(v1->scale(), 1);
    // Counter-clockwise on the sheet, Y flipped in the scene.
    EXPECT_EQ(v2->rotation(), -90);
    EXPECT_EQ(v2->scale(), 2);
    // The quarter turn stands the drum on end, so the turn shows in the outline and not only in
    // the stored angle.
    EXPECT_GT(v2->sceneBoundingRect().height(), v2->sceneBoundingRect().width());
    EXPECT_EQ(box->Group(), SymbolGroup::Box);
    // Symbols lie over the lines, labels over both.
    EXPECT_GT(v1->zValue(), ItemFor<ConnectorItem>(scene, 21)->zValue());
    EXPECT_GT(ItemFor<LabelItem>(scene, 11)->zValue(), v1->zValue());
}

TEST(FlowsheetScene, LabelsEveryObjectByNameAtItsLabelPoint) {
    QGraphicsScene scene;
    const FlowsheetDiagram d = Sample();
    BuildScene(scene, d);
    // Three symbols and four lines make seven labels; the line of one point gets one too.
    ASSERT_EQ(ItemsOf<LabelItem>(scene).size(), d.Symbols.size() + d.Connectors.size());
    for (const auto& s : d.Symbols) {
        const LabelItem* label = ItemFor<LabelItem>(scene, s.ObjectOID);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->pos(), SceneFromSheet(s.LabelX, s.LabelY));
        // The label is centred on its point.
        EXPECT_NEAR(label->sceneBoundingRect().center().x(), s.LabelX, 1e-9);
    }
    EXPECT_EQ(ItemFor<LabelItem>(scene, 11)->Text(), "V-1");
    EXPECT_EQ(ItemFor<LabelItem>(scene, 13)->Text(), "#13");  // an object without a name
    EXPECT_EQ(ItemFor<LabelItem>(scene, 22)->Text(), "FEED");
    EXPECT_EQ(ItemFor<LabelItem>(scene, 22)->pos(), QPointF(0.5, -0.5));
}

TEST(FlowsheetScene, LinesRunThroughTheGivenPointsAndSkipTheMissingOnes) {
    QGraphicsScene scene;
    BuildScene(scene, Sample());
    ASSERT_EQ(ItemsOf<ConnectorItem>(scene).size(), 4u);
    // FEED has four entries, one of them without a value; the other three stay in order and are
    // joined directly.
    EXPECT_EQ(ItemFor<ConnectorItem>(scene, 22)->Line(),
              QPolygonF({QPointF(0.0, -0.3), QPointF(0.1, -0.25), QPointF(0.1, -0.2)}));
    // A single point has no direction, so the item exists but has no arrow head.
    EXPECT_EQ(ItemFor<ConnectorItem>(scene, 24)->Line().size(), 1);
    EXPECT_TRUE(ItemFor<ConnectorItem>(scene, 24)->ArrowHead().isEmpty());
}

TEST(FlowsheetScene, ArrowHeadsStopWhereTheLineEntersItsBlock) {
    QGraphicsScene scene;
    BuildScene(scene, Sample());
    // Both lines are given up to the centre of their block, where the symbol would cover the head;
    // the tip has to be drawn back to the outline.
    ExpectTipOnOutline(*ItemFor<ConnectorItem>(scene, 21), *ItemFor<SymbolItem>(scene, 12));
    ExpectTipOnOutline(*ItemFor<ConnectorItem>(scene, 22), *ItemFor<SymbolItem>(scene, 11));
    // Pointing the way the stream flows: S1 to the right, FEED downwards.
    const auto& s1 = ItemFor<ConnectorItem>(scene, 21)->ArrowHead();
    // Point 0 is the tip and point 1 a corner of the base. S1 runs from X 0.1 to 0.2, so its tip
    // has the larger X.
    EXPECT_GT(s1[0].x(), s1[1].x());
    const auto& feed = ItemFor<ConnectorItem>(scene, 22)->ArrowHead();
    // FEED ends from scene Y -0.25 to -0.2, and a growing Y is downwards in the scene.
    EXPECT_GT(feed[0].y(), feed[1].y());
}

TEST(FlowsheetScene, AnArrowWithoutABlockSitsAtTheLastPoint) {
    QGraphicsScene scene;
    BuildScene(scene, Sample());
    const auto& prod = ItemFor<ConnectorItem>(scene, 23)->ArrowHead();
    // Checked before the points are read, since an empty polygon has no element 0.
    ASSERT_EQ(prod.size(), 3);
    // PROD names no block and no symbol lies at its end, so the tip is not drawn back.
    EXPECT_EQ(prod[0], QPointF(0.2, 0.0));
}

TEST(FlowsheetScene, ALineEndingInASymbolWithoutConnectivityStopsAtItToo) {
    FlowsheetDiagram d = Sample();
    d.Connectors[0].ToOID = 0;  // the stream enters a block on another sheet
    QGraphicsScene scene;
    BuildScene(scene, d);
    // V-2 still lies at the line's last point, so the block has to be found by position instead of
    // by number.
    ExpectTipOnOutline(*ItemFor<ConnectorItem>(scene, 21), *ItemFor<SymbolItem>(scene, 12));
}

TEST(FlowsheetScene, TheSceneHoldsTheDrawingWithAMarginAndNothingOfAnEarlierOne) {
    QGraphicsScene scene;
    BuildScene(scene, Sample());
    FlowsheetDiagram one;
    one.Symbols.push_back(Symbol(11, "V-1", "DRUM2", 5, 5));
    // Built into the same scene on purpose: the symbols, lines and labels of the sample must be
    // gone afterwards.
    BuildScene(scene, one);
    EXPECT_EQ(scene.items().size(), 2);  // the symbol and its label
    EXPECT_TRUE(scene.sceneRect().contains(scene.itemsBoundingRect()));
    // Containing the items without being equal to their bounds means that there is space left
    // around the drawing.
    EXPECT_NE(scene.sceneRect(), scene.itemsBoundingRect());
}

}  // namespace
