// The demo plant's diagrams as the imports stored them, drawn: every symbol,
// line and label against the stored rows, read here straight from the tables.

#include "DemoWorkspace.h"
#include "SceneItems.h"
#include "StoredDiagrams.h"
#include "diagram/FlowsheetItems.h"
#include "diagram/FlowsheetPanel.h"
#include "diagram/FlowsheetScene.h"
#include "diagram/FlowsheetView.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QDir>
#include <QGraphicsScene>

#include <gtest/gtest.h>

using namespace flowsheet;

namespace {

// One sheet to test, with the numbers of symbols and connectors it must hold. The numbers are
// written down here because comparing the scene with the database alone would also pass if both
// were empty.
struct DemoSheet {
    const char* simCase;
    const char* sheet;
    size_t symbols;
    size_t connectors;
    // True for sheets whose simulator counts Y downwards. It decides the sign of Y and of
    // rotation, and also which table of symbol groups is used.
    bool yDown = false;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, so it must stay in
// the same namespace as DemoSheet. Without it a failure would show the raw bytes of the struct.
void PrintTo(const DemoSheet& sheet, std::ostream* out) {
    *out << sheet.simCase << " " << sheet.sheet;
}

// Each row runs every test of the suite once. A change to the demo data that adds or removes a
// symbol or connector needs the numbers changed here as well.
const DemoSheet kSheets[] = {{"CorvaneRun", "Main", 6, 12},
                             {"CorvaneRun", "Compression", 4, 7},
                             {"BrantelRun", "Main", 5, 13},
                             {"BrantelRun", "Compression", 4, 8},
                             {"benzene-toluene-distillation", "Main", 2, 6, true},
                             {"biogas-to-grid", "Main", 4, 7, true},
                             {"natural-gas-dew-point-control", "Main", 6, 10, true},
                             {"propane-refrigeration-cycle", "Main", 5, 5, true}};

// The demo plant's blocks and the symbols they are drawn with; DWSIM's by
// the object type it draws them as.
const std::map<QString, SymbolGroup> kGroups = {
    {"V-100", SymbolGroup::Drum},       {"E-101", SymbolGroup::Exchanger},
    {"T-100", SymbolGroup::Column},     {"P-100", SymbolGroup::Pump},
    {"X-100", SymbolGroup::Box},        {"Compression", SymbolGroup::Hierarchy},
    {"K-100", SymbolGroup::Compressor}, {"E-102", SymbolGroup::Exchanger},
    {"V-101", SymbolGroup::Drum},       {"P-101", SymbolGroup::Pump}};
// Looked up by the symbol text stored with the row, while the table above is looked up by the
// block's name.
const std::map<QString, SymbolGroup> kDwsimGroups = {{"HeatExchanger", SymbolGroup::Exchanger},
                                                     {"Heater", SymbolGroup::Exchanger},
                                                     {"Cooler", SymbolGroup::Exchanger},
                                                     {"DistillationColumn", SymbolGroup::Column},
                                                     {"Compressor", SymbolGroup::Compressor},
                                                     {"Vessel", SymbolGroup::Drum},
                                                     {"Valve", SymbolGroup::Box},
                                                     {"OT_Recycle", SymbolGroup::Box},
                                                     {"External", SymbolGroup::Box}};

// The sheet's point in the scene, the way the test reads it: Y flipped
// unless the simulator draws with Y downwards.
QPointF Placed(const QVariant& x, const QVariant& y, bool yDown) {
    // Y grows downwards in a Qt scene, so a stored point (10, 30) lands at (10, -30) when the
    // sheet counts Y upwards, and stays at (10, 30) when yDown is set.
    return QPointF(x.toDouble(), yDown ? y.toDouble() : -y.toDouble());
}

// Holds both sides of each comparison: the scene built from the stored diagram, and the open
// database from which the tests read the same rows with their own SQL.
class DemoDiagramsTest : public ::testing::TestWithParam<DemoSheet> {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a workspace that could not
        // be prepared is reported once with its reason, and no test goes on to use an unset db.
        ASSERT_TRUE(DemoDiagrams::Get().Problem().isEmpty())
            << DemoDiagrams::Get().Problem().toStdString();
        db = DemoDiagrams::Get().Open();
        const DemoSheet& s = GetParam();
        // Finds the diagram by case and sheet name. Its OID is then the key for the queries in the
        // tests.
        stored = quillon::ChooseStoredDiagram(*db, QString::fromLatin1(s.simCase),
                                              QString::fromLatin1(s.sheet));
        BuildScene(scene, quillon::ReadStoredDiagram(*db, stored));
    }

    std::unique_ptr<quillon::WorkspaceDatabase> db;
    quillon::StoredDiagram stored;
    QGraphicsScene scene;
};

TEST_P(DemoDiagramsTest, EveryStoredSymbolIsDrawnWithItsGroupAndLabel) {
    const auto rows = db->Rows(
        QStringLiteral("SELECT s.object_oid, o.name, s.x, s.y, s.rotate, s.scale, s.label_x,"
                       " s.label_y, s.symbol FROM diagram_symbols s JOIN objects o ON"
                       " o.oid = s.object_oid WHERE s.diagram_oid = ?"),
        {stored.OID});
    // The stored rows are checked against the expected number first, then the scene against the
    // rows. With the lookup of each row below, this rules out both missing and extra symbols.
    ASSERT_EQ(rows.size(), GetParam().symbols);
    EXPECT_EQ(ItemsOf<SymbolItem>(scene).size(), rows.size());
    for (const auto& row : rows) {
        const qint32 oid = row[0].toInt();
        const QString name = row[1].toString();
        SCOPED_TRACE(name.toStdString());
        const SymbolItem* symbol = ItemFor<SymbolItem>(scene, oid);
        ASSERT_TRUE(symbol);
        const bool yDown = GetParam().yDown;
        EXPECT_EQ(symbol->pos(), Placed(row[2], row[3], yDown));
        // Flipping Y also reverses the direction of turning: a stored 90 becomes -90 on a sheet
        // that counts Y upwards.
        EXPECT_EQ(symbol->rotation(), yDown ? row[4].toDouble() : -row[4].toDouble());
        EXPECT_EQ(symbol->scale(), row[5].toDouble());
        const auto& groups = yDown ? kDwsimGroups : kGroups;
        const QString key = yDown ? row[8].toString() : name;
        // The map's at would throw on an unknown key. This stops first and names the key that
        // needs an entry.
        ASSERT_TRUE(groups.count(key)) << key.toStdString();
        // Compared by name and not by value, so a failure prints words.
        EXPECT_EQ(SymbolGroupName(symbol->Group()), SymbolGroupName(groups.at(key)));
        const LabelItem* label = ItemFor<LabelItem>(scene, oid);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->Text(), name);
        // A label has its own stored position, which needs the same flip as the symbol's.
        EXPECT_EQ(label->pos(), Placed(row[6], row[7], yDown));
    }
}

TEST_P(DemoDiagramsTest, EveryStoredConnectorIsDrawnThroughItsPointsWithItsLabel) {
    const auto rows =
        db->Rows(QStringLiteral("SELECT k.oid, k.object_oid, o.name, k.label_x, k.label_y FROM"
                                " diagram_connectors k JOIN objects o ON o.oid = k.object_oid"
                                " WHERE k.diagram_oid = ?"),
                 {stored.OID});
    // Connectors are read with two keys: k.oid finds the points of the line, and object_oid finds
    // the drawn items.
    ASSERT_EQ(rows.size(), GetParam().connectors);
    EXPECT_EQ(ItemsOf<ConnectorItem>(scene).size(), rows.size());
    // One label for each symbol and each connector: 12 + 6 = 18 on the Main sheet of CorvaneRun.
    EXPECT_EQ(ItemsOf<LabelItem>(scene).size(), rows.size() + GetParam().symbols);
    for (const auto& row : rows) {
        const qint32 oid = row[1].toInt();
        SCOPED_TRACE(row[2].toString().toStdString());
        // The expected line is rebuilt from the points in order of position. Rows with a null x
        // are left out, so the drawn line must skip them too.
        QPolygonF points;
        for (const auto& p : db->Rows(QStringLiteral("SELECT x, y FROM connector_points WHERE"
                                                     " connector_oid = ? ORDER BY position"),
                                      {row[0]}))
            if (!p[0].isNull()) points << Placed(p[0], p[1], GetParam().yDown);
        const ConnectorItem* line = ItemFor<ConnectorItem>(scene, oid);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->Line(), points);
        // Three points make the triangle of the arrow head.
        EXPECT_EQ(line->ArrowHead().size(), 3);
        const LabelItem* label = ItemFor<LabelItem>(scene, oid);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->Text(), row[2].toString());
        EXPECT_EQ(label->pos(), Placed(row[3], row[4], GetParam().yDown));
    }
}

// A stream that enters a block drawn on this sheet stops on its outline when
// its line runs on under the symbol, else at its last point.
TEST_P(DemoDiagramsTest, ArrowsOfStreamsIntoABlockStopAtItsOutline) {
    // Counts the streams that were really compared, because the loop can skip rows.
    int checked = 0;
    for (const auto& row :
         db->Rows(QStringLiteral("SELECT k.object_oid, c.to_oid FROM diagram_connectors k JOIN"
                                 " stream_connectivity c ON c.stream_oid = k.object_oid"
                                 " WHERE k.diagram_oid = ? AND c.to_oid IS NOT NULL"),
                  {stored.OID})) {
        const SymbolItem* target = ItemFor<SymbolItem>(scene, row[1].toInt());
        const ConnectorItem* line = ItemFor<ConnectorItem>(scene, row[0].toInt());
        // This comes before the check on the line, as a target without a symbol here is normal and
        // not a failure.
        if (!target) continue;  // the block is on another sheet
        ASSERT_TRUE(line);
        ++checked;
        // A line wholly under its symbol has no better place than its end.
        const QPainterPath outline = target->SceneOutline();
        // The tip belongs on the outline only when the line starts outside the symbol and ends
        // inside it, so that it crosses the edge. In the other cases the first point of the arrow
        // head must be the line's last point.
        if (outline.contains(line->Line().back()) && !outline.contains(line->Line().front()))
            ExpectTipOnOutline(*line, *target);
        else
            EXPECT_EQ(line->ArrowHead().value(0), line->Line().back()) << ObjectOf(*line);
    }
    // Without this the test would pass on a sheet where every row was skipped.
    EXPECT_GT(checked, 0);
}

// Saves each demo diagram as the view shows it and as quillon draws it,
// when SIMIMPORT_GRAB_DIR names a folder.
TEST_P(DemoDiagramsTest, GrabWhenAsked) {
    const QString folder = qEnvironmentVariable("SIMIMPORT_GRAB_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "set SIMIMPORT_GRAB_DIR to save pictures";
    const DemoSheet& s = GetParam();
    // Both pictures share this base: CorvaneRun and Main give flowsheet-corvanerun-main in the
    // folder, then -view.png for the view and .png for the program's drawing.
    const QString base = QStringLiteral("%1/flowsheet-%2-%3")
                             .arg(folder, QString::fromLatin1(s.simCase).toLower(),
                                  QString::fromLatin1(s.sheet).toLower());
    FlowsheetPanel panel;
    panel.resize(900, 600);
    panel.SetDiagrams({quillon::ReadStoredDiagram(*db, stored)});
    panel.show();
    // Fitting depends on the size of the view, so it comes after the panel has been resized and
    // shown.
    panel.View().FitToWindow();
    EXPECT_TRUE(panel.grab().save(base + "-view.png"));
    // The second picture is made by the quillon program in its own process, from the same
    // database, case and sheet, so the two can be laid side by side. Its error output is printed
    // if it doesn't end with 0.
    const ProgramRun run =
        RunProgram(QStringLiteral("quillon"),
                   {QStringLiteral("diagram"), DemoDiagrams::Get().Path(), QStringLiteral("--case"),
                    QString::fromLatin1(s.simCase), QStringLiteral("--sheet"),
                    QString::fromLatin1(s.sheet), QStringLiteral("--png"), base + ".png"},
                   DemoDiagrams::Get().Folder());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoDiagramsTest, ::testing::ValuesIn(kSheets),
                         [](const auto& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and each must be unique. Case and sheet are joined and
                             // hyphens removed, so biogas-to-grid and Main become
                             // biogastogridMain.
                             std::string name =
                                 std::string(param.param.simCase) + param.param.sheet;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
