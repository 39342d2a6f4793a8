/*
 * Drives a shown FlowsheetPanel with key, wheel, button and mouse input and checks the zoom,
 * scroll position, sheet and selection that result. Every test starts from the same two generated
 * sheets, fitted to the window, so zoom values are read relative to that fit. Input goes to the
 * view or its viewport, and the items it should hit are looked up in the panel's scene by object
 * number. The sheets use separate number ranges, so a number tells which sheet is showing.
 */
#include "SceneItems.h"
#include "diagram/FlowsheetPanel.h"
#include "diagram/FlowsheetView.h"

#include <QComboBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace flowsheet;

namespace {

// Lays the blocks out five to a row, a tenth apart: block 7 sits at X 0.2, Y 0.1. The one stream
// is numbered firstOid + 100 and ends at the second block, so a sheet needs at least two blocks
// and at most 100 to keep its numbers apart. Main with firstOid 100 has blocks 100 to 109 and
// stream 200.
FlowsheetDiagram Sheet(const char* name, int blocks, qint32 firstOid) {
    FlowsheetDiagram d;
    d.Name = QStringLiteral("Demo.%1 -12:00").arg(QString::fromLatin1(name));
    d.Sheet = QString::fromLatin1(name);
    for (int i = 0; i < blocks; ++i) {
        FlowsheetSymbol s;
        s.ObjectOID = firstOid + i;
        s.Name = QStringLiteral("B-%1").arg(i);
        s.Symbol = QStringLiteral("DRUM2");
        s.X = 0.1 * (i % 5);
        s.Y = 0.1 * (i / 5);
        s.LabelX = s.X;
        s.LabelY = s.Y + 0.03;
        d.Symbols.push_back(s);
    }
    FlowsheetConnector c;
    c.ObjectOID = firstOid + 100;
    c.Name = QStringLiteral("S-1");
    c.Points = {QPointF(0, 0), QPointF(0.1, 0)};
    c.ToOID = firstOid + 1;
    d.Connectors.push_back(c);
    return d;
}

class FlowsheetPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel.resize(800, 500);
        panel.SetDiagrams({Sheet("Main", 10, 100), Sheet("Compression", 3, 300)});
        panel.show();
        // The fit below depends on the viewport's size, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        panel.View().FitToWindow();
    }
    FlowsheetView& View() { return panel.View(); }
    // Gives viewport coordinates, which is what the mouse events are sent in; they hold only until
    // the next zoom or scroll.
    QPoint ViewPointOf(const QGraphicsItem& item) {
        return View().mapFromScene(item.sceneBoundingRect().center());
    }
    FlowsheetPanel panel;
};

TEST_F(FlowsheetPanelTest, ShowsOneSheetAtATimeChosenInTheSheetBox) {
    auto* box = panel.findChild<QComboBox*>("cmbSheet");
    ASSERT_TRUE(box);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), "Compression");
    EXPECT_EQ(ItemsOf<SymbolItem>(panel.Scene()).size(), 10u);
    box->setCurrentIndex(1);
    EXPECT_EQ(ItemsOf<SymbolItem>(panel.Scene()).size(), 3u);
    EXPECT_TRUE(ItemFor<SymbolItem>(panel.Scene(), 300));
    // The sheet is named Main, so the lookup must ignore case.
    EXPECT_TRUE(panel.ShowSheet("main"));
    EXPECT_EQ(panel.CurrentSheet(), "Main");
    // An unknown sheet is refused and the current one stays.
    EXPECT_FALSE(panel.ShowSheet("Area-09"));
    EXPECT_EQ(panel.CurrentSheet(), "Main");
}

TEST_F(FlowsheetPanelTest, FitsTheWholeSheetIntoTheWindow) {
    const QRect shown = View().mapFromScene(panel.Scene().sceneRect()).boundingRect();
    // Two pixels of slack on each side allow for rounding to whole pixels.
    EXPECT_TRUE(View().viewport()->rect().adjusted(-2, -2, 2, 2).contains(shown));
    // It fills the window along one side at least.
    EXPECT_GT(std::max(double(shown.width()) / View().viewport()->width(),
                       double(shown.height()) / View().viewport()->height()),
              0.95);
    // Zoom counts from the fitted size, so 1.0 means the whole sheet just fits, whatever its
    // units.
    EXPECT_NEAR(View().Zoom(), 1.0, 0.02);
}

TEST_F(FlowsheetPanelTest, KeysZoomPanAndFit) {
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Plus);
    EXPECT_NEAR(View().Zoom(), 1.25, 0.03);
    QTest::keyClick(&View(), Qt::Key_Plus);
    QTest::keyClick(&View(), Qt::Key_Plus);
    // After three steps the zoom is about 1.95 and the sheet is larger than the window; at the
    // fitted size the scroll bars would have no room to move.
    const int x = View().horizontalScrollBar()->value();
    const int y = View().verticalScrollBar()->value();
    QTest::keyClick(&View(), Qt::Key_Right);
    QTest::keyClick(&View(), Qt::Key_Down);
    EXPECT_GT(View().horizontalScrollBar()->value(), x);
    EXPECT_GT(View().verticalScrollBar()->value(), y);
    QTest::keyClick(&View(), Qt::Key_Minus);
    // One step back from 1.25 cubed leaves 1.25 squared, about 1.56.
    EXPECT_NEAR(View().Zoom(), 1.25 * 1.25, 0.05);
    QTest::keyClick(&View(), Qt::Key_0);
    EXPECT_NEAR(View().Zoom(), 1.0, 0.02);
}

TEST_F(FlowsheetPanelTest, ZoomStaysWithinItsLimits) {
    // Sixty free steps of 1.25 would pass 600,000, so the upper limit must hold. From 400 down to
    // 0.25 takes about 33 steps, so ninety surely reach the lower one.
    for (int i = 0; i < 60; ++i) View().ZoomIn();
    EXPECT_NEAR(View().Zoom(), 400, 1);
    for (int i = 0; i < 90; ++i) View().ZoomOut();
    EXPECT_NEAR(View().Zoom(), 0.25, 0.01);
}

TEST_F(FlowsheetPanelTest, TheWheelZoomsAndTheButtonsToo) {
    // An angle delta of 120 is one notch of a usual wheel, which must count as one zoom step.
    QWheelEvent up(QPointF(200, 200), View().viewport()->mapToGlobal(QPointF(200, 200)), QPoint(),
                   QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(View().viewport(), &up);
    EXPECT_NEAR(View().Zoom(), 1.25, 0.03);
    panel.findChild<QToolButton*>("cmdFit")->click();
    EXPECT_NEAR(View().Zoom(), 1.0, 0.02);
    panel.findChild<QToolButton*>("cmdZoomIn")->click();
    EXPECT_NEAR(View().Zoom(), 1.25, 0.03);
    panel.findChild<QToolButton*>("cmdZoomOut")->click();
    EXPECT_NEAR(View().Zoom(), 1.0, 0.02);
}

TEST_F(FlowsheetPanelTest, DraggingTheBackgroundPans) {
    // Zoomed in to about 3.8 so that there is something to scroll to.
    for (int i = 0; i < 6; ++i) View().ZoomIn();
    QWidget* viewport = View().viewport();
    // A spot with no item on it.
    QPoint start(5, 5);
    // The press must land on the background, as a press on an item is not what this test is about.
    ASSERT_EQ(View().itemAt(start), nullptr);
    const int x = View().horizontalScrollBar()->value();
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // For a move Qt reports no button as the cause but lists the left one as held down, which is
    // how a drag is told from a plain move.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(-120, 0)),
                     viewport->mapToGlobal(QPointF(start + QPoint(-120, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(-120, 0));
    // Dragging 120 pixels to the left brings in what lies to the right, so the scroll value grows.
    EXPECT_GT(View().horizontalScrollBar()->value(), x);
}

TEST_F(FlowsheetPanelTest, ClickingASymbolTellsItsObjectAndSelectingFromOutsideDoesNot) {
    QSignalSpy selected(&panel, &FlowsheetPanel::ObjectSelected);
    const SymbolItem* symbol = ItemFor<SymbolItem>(panel.Scene(), 104);
    ASSERT_TRUE(symbol);
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, ViewPointOf(*symbol));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), 104);
    EXPECT_EQ(panel.SelectedObject(), 104);

    // A click on a line away from any symbol selects its stream.
    const ConnectorItem* line = ItemFor<ConnectorItem>(panel.Scene(), 200);
    ASSERT_TRUE(line);
    // Four tenths of the way from the first point to the second: X 0.04 on a line from 0 to 0.1,
    // between the two symbols at its ends.
    const QPointF onLine = (line->Line()[0] * 0.6 + line->Line()[1] * 0.4);
    QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, View().mapFromScene(onLine));
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(1).at(0).toInt(), 200);

    EXPECT_TRUE(panel.SelectObject(200));
    EXPECT_EQ(panel.SelectedObject(), 200);
    // An unknown number is refused and also clears the selection, hence the -1 below.
    EXPECT_FALSE(panel.SelectObject(999));
    EXPECT_EQ(panel.SelectedObject(), -1);
    // Still the two clicks: neither call of SelectObject has emitted the signal, so a listener
    // that selects in return cannot start a loop.
    EXPECT_EQ(selected.count(), 2);
}

}  // namespace
