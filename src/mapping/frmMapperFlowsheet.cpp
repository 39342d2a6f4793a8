/*
 * Keeps a drawing panel in step with the mapper's tab models. Signals from a tab's table and
 * source list lead to RefreshMarks, which rebuilds the colours and counts from scratch, while
 * selection signals lead to ShowSelection, which passes object ids to the panel. A click in the
 * panel comes back through OnObjectSelected, and the shared m_Syncing flag stops the two
 * directions from triggering each other. Diagrams enter through Reload, which the constructor does
 * not call.
 */
#include "mapping/frmMapperFlowsheet.h"

#include "app/Reporter.h"
#include "diagram/DiagramRecords.h"
#include "diagram/FlowsheetPanel.h"
#include "external/Failure.h"
#include "mapping/MapperFlowsheet.h"
#include "mapping/frmMapper.h"
#include "ui/MapGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

using flowsheet::MapMark;

namespace {

// A swatch in a mark's colours, as the drawings have them.
QLabel* Swatch(QWidget* parent, MapMark mark) {
    // The pen is 2 wide and centred on the rectangle's edges at 1 and 13, so the outline reaches
    // from 0 to 14 and exactly fills the pixmap.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(flowsheet::MarkInk(mark), 2));
    painter.setBrush(flowsheet::MarkFill(mark));
    painter.drawRect(1, 1, 12, 12);
    // Painting has to end before the label takes its copy of the pixmap.
    painter.end();
    auto* icon = new QLabel(parent);
    icon->setPixmap(pixmap);
    return icon;
}

}  // namespace

frmMapperFlowsheet::frmMapperFlowsheet(frmMapper& mapper)
    : QWidget(&mapper, Qt::Window),
      m_Mapper(mapper),
      m_Panel(new flowsheet::FlowsheetPanel(this)),
      m_Counts(new QLabel(this)),
      m_Note(new QLabel(this)) {
    setObjectName(QStringLiteral("frmMapperFlowsheet"));
    setWindowTitle(QStringLiteral("Flowsheet - %1").arg(mapper.Startup().SimCaseName));
    m_Panel->setObjectName(QStringLiteral("FlowsheetPanel"));
    m_Counts->setObjectName(QStringLiteral("lblMapped"));
    m_Note->setObjectName(QStringLiteral("lblNote"));

    auto* legend = new QHBoxLayout;
    legend->addWidget(new QLabel(QStringLiteral("Legend:"), this));
    const struct {
        MapMark mark;
        const char* caption;
        const char* name;
    } entries[] = {{MapMark::Mapped, "Mapped", "lblLegendMapped"},
                   {MapMark::Unmapped, "Not mapped", "lblLegendUnmapped"},
                   {MapMark::Outside, "Not on the tabs", "lblLegendOutside"}};
    for (const auto& e : entries) {
        auto* caption = new QLabel(QString::fromLatin1(e.caption), this);
        caption->setObjectName(QString::fromLatin1(e.name));
        legend->addWidget(Swatch(this, e.mark));
        legend->addWidget(caption);
        legend->addSpacing(8);
    }
    legend->addStretch(1);
    legend->addWidget(m_Counts);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Panel, 1);
    layout->addLayout(legend);
    layout->addWidget(m_Note);
    resize(900, 620);

    // The cast relies on TabKind's values running from 0 to 2, the same numbers IsCurrent compares
    // with the tab control's index.
    for (int i = 0; i < 3; ++i) WireTab(static_cast<TabKind>(i));
    // A note concerns a click made against the tab just left, so it goes when the tab changes, and
    // the panel takes over the new tab's source list selection.
    connect(&mapper.TabControl(), &QTabWidget::currentChanged, this, [this] {
        m_Note->clear();
        ShowSelection(SelectedSourceOids(CurrentTab()));
    });
    connect(m_Panel, &flowsheet::FlowsheetPanel::ObjectSelected, this,
            &frmMapperFlowsheet::OnObjectSelected);
}

frmMapperFlowsheet::~frmMapperFlowsheet() = default;

// Connects one tab for the life of the view. Passing this as the context object drops the
// connections when the view is destroyed, though the tab models belong to the mapper.
void frmMapperFlowsheet::WireTab(TabKind kind) {
    TabModel& tab = m_Mapper.Tab(kind);
    // Marks follow every change of the table and the source list.
    auto marks = [this] { RefreshMarks(); };
    for (QAbstractItemModel* model :
         std::initializer_list<QAbstractItemModel*>{&tab.Table(), &tab.SourceList()}) {
        connect(model, &QAbstractItemModel::modelReset, this, marks);
        connect(model, &QAbstractItemModel::rowsInserted, this, marks);
        connect(model, &QAbstractItemModel::rowsRemoved, this, marks);
        connect(model, &QAbstractItemModel::dataChanged, this, marks);
    }
    connect(&tab.SourceList().Selection(), &QItemSelectionModel::selectionChanged, this,
            [this, kind, &tab] {
                // Tabs in the background can change their selection too; without this test they
                // would replace what the panel shows for the current tab.
                if (IsCurrent(kind)) ShowSelection(SelectedSourceOids(tab));
            });
    auto row = [this, kind, &tab] {
        if (IsCurrent(kind)) ShowSelection(RowSourceOids(tab, tab.SelectedRow()));
    };
    connect(&tab, &TabModel::selectedRowChanged, this, row);
    // The click signal also covers a row that is already selected, so its drawings can be shown
    // again after the source list has taken over the panel's selection.
    connect(&m_Mapper.Grid(kind), &QTableView::clicked, this, row);
}

TabModel& frmMapperFlowsheet::CurrentTab() const {
    return m_Mapper.Tab(static_cast<TabKind>(m_Mapper.TabControl().currentIndex()));
}

bool frmMapperFlowsheet::IsCurrent(TabKind kind) const {
    return m_Mapper.TabControl().currentIndex() == static_cast<int>(kind);
}

// Failures are caught and reported here, so the panel, marks and selection below are updated
// either way.
void frmMapperFlowsheet::Reload() {
    std::vector<FlowsheetDiagram> diagrams;
    m_Note->clear();
    try {
        const MapperStartup& startup = m_Mapper.Startup();
        // Thrown inside the try block so that a missing reader is reported in the same way as a
        // failed read.
        if (!startup.ReadDiagrams) throw Failure(QStringLiteral("No workspace is open"));
        for (const DiagramRecord& record : startup.ReadDiagrams())
            diagrams.push_back(FlowsheetFromRecord(record));
    } catch (const Failure& failure) {
        m_Mapper.Model().Report().ShowFailure(failure.Description());
    } catch (const std::exception& failure) {
        m_Mapper.Model().Report().ShowFailure(QString::fromUtf8(failure.what()));
    }
    if (diagrams.empty())
        m_Note->setText(QStringLiteral("The simulation case %1 holds no diagrams")
                            .arg(m_Mapper.Startup().SimCaseName));
    // The vector is moved away here, so the test for an empty one has to come first. Marks and
    // selection follow once the new diagrams are in the panel.
    m_Panel->SetDiagrams(std::move(diagrams));
    RefreshMarks();
    ShowSelection(SelectedSourceOids(CurrentTab()));
}

// Builds a complete new set of marks from the Block and Stream tabs. An object id found on neither
// gets no entry and falls back to the Outside mark handed over at the end.
void frmMapperFlowsheet::RefreshMarks() {
    QHash<qint32, MapMark> marks;
    QStringList counts;
    for (TabKind kind : {TabKind::Block, TabKind::Stream}) {
        TabModel& tab = m_Mapper.Tab(kind);
        const QHash<qint32, bool> mapping = SourceMapping(tab);
        int mapped = 0;
        // With 5 mapped, 7 unmapped and 9 mapped, this stores three marks and counts 2, giving "2
        // of 3 mapped".
        for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
            marks.insert(it.key(), *it ? MapMark::Mapped : MapMark::Unmapped);
            mapped += *it ? 1 : 0;
        }
        counts << QStringLiteral("%1: %2 of %3 mapped")
                      .arg(tab.SourceLabel())
                      .arg(mapped)
                      .arg(mapping.size());
    }
    m_Counts->setText(counts.join(QStringLiteral("   ")));
    m_Panel->SetMarks(std::move(marks), MapMark::Outside);
}

QString frmMapperFlowsheet::CountsText() const {
    return m_Counts->text();
}

QString frmMapperFlowsheet::NoteText() const {
    return m_Note->text();
}

// Ids below 1 are ignored, as are calls arriving while a selection is already being passed on.
// Selecting the source on the tab can raise the signals wired in WireTab; with m_Syncing set, the
// ShowSelection they reach returns at once and leaves the clicked drawing alone.
void frmMapperFlowsheet::OnObjectSelected(qint32 oid) {
    if (m_Syncing || oid < 1) return;
    m_Syncing = true;
    TabModel& tab = CurrentTab();
    if (SelectSourceOnTab(tab, oid)) {
        m_Note->clear();
    } else {
        // The tab is not switched for the user; the note names the tab that holds the object. The
        // object pointer is read only when a holder was found.
        TabModel* holder = TabDrawingObject(m_Mapper.Model(), oid);
        const CDbObject* object = holder ? holder->FindSource(oid) : nullptr;
        m_Note->setText(holder ? QStringLiteral("%1 is on the %2 tab")
                                     .arg(object->DisplayName(), holder->Caption())
                               : QStringLiteral("The object drawn is not on the mapper's tabs"));
    }
    m_Syncing = false;
}

// The flag is set around the panel call so that an ObjectSelected signal raised by it does not run
// back into the tabs.
void frmMapperFlowsheet::ShowSelection(const std::vector<qint32>& oids) {
    if (m_Syncing) return;
    m_Syncing = true;
    m_Panel->SelectObjects(oids);
    m_Syncing = false;
}
