/*
 * Shows one of several diagrams at a time and ties its scene items to object OIDs. SetDiagrams
 * stores the diagrams and fills the sheet box; a change in the box runs ShowDiagram, which
 * rebuilds the scene, indexes its symbols and lines in m_Drawings and puts the marks back on.
 * Selecting and marking from outside go through that index and so reach just the sheet on display,
 * while m_Marks outlives a change of sheet. A selection made in the scene comes back as
 * ObjectSelected.
 */
#include "diagram/FlowsheetPanel.h"

#include "diagram/FlowsheetItems.h"
#include "diagram/FlowsheetScene.h"
#include "diagram/FlowsheetView.h"

#include <QComboBox>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace flowsheet {

namespace {
QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    // A click on the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Labels carry an OID too, so this test keeps them out of the index and out of the selection
// answers.
bool Draws(const QGraphicsItem& item) {
    return item.type() == SymbolItem::Type || item.type() == ConnectorItem::Type;
}
}  // namespace

FlowsheetPanel::FlowsheetPanel(QWidget* parent)
    : QWidget(parent),
      m_Sheet(new QComboBox(this)),
      m_Title(new QLabel(this)),
      m_View(new FlowsheetView(this)),
      m_Scene(new QGraphicsScene(this)) {
    m_Sheet->setObjectName(QStringLiteral("cmbSheet"));
    m_Title->setObjectName(QStringLiteral("lblDiagram"));
    auto* zoomIn = Button(this, "cmdZoomIn", QStringLiteral("+"), tr("Zoom in (+)"));
    auto* zoomOut = Button(this, "cmdZoomOut", QStringLiteral("-"), tr("Zoom out (-)"));
    auto* fit = Button(this, "cmdFit", tr("Fit"), tr("Fit to window (0)"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(tr("Sheet:"), this));
    bar->addWidget(m_Sheet);
    bar->addWidget(m_Title, 1);
    bar->addWidget(zoomIn);
    bar->addWidget(zoomOut);
    bar->addWidget(fit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_View, 1);

    m_View->setScene(m_Scene);
    connect(zoomIn, &QToolButton::clicked, m_View, &FlowsheetView::ZoomIn);
    connect(zoomOut, &QToolButton::clicked, m_View, &FlowsheetView::ZoomOut);
    connect(fit, &QToolButton::clicked, m_View, &FlowsheetView::FitToWindow);
    connect(m_Sheet, &QComboBox::currentIndexChanged, this, &FlowsheetPanel::ShowDiagram);
    connect(m_Scene, &QGraphicsScene::selectionChanged, this, &FlowsheetPanel::OnSelectionChanged);
}

FlowsheetPanel::~FlowsheetPanel() = default;

void FlowsheetPanel::SetDiagrams(std::vector<FlowsheetDiagram> diagrams) {
    m_Diagrams = std::move(diagrams);
    {
        // Filling the box changes its current index, which would run ShowDiagram on a half-filled
        // list. The explicit call below draws once, even when the index ends up as it was.
        const QSignalBlocker quiet(m_Sheet);
        m_Sheet->clear();
        for (const auto& diagram : m_Diagrams) m_Sheet->addItem(diagram.Sheet);
        m_Sheet->setCurrentIndex(m_Diagrams.empty() ? -1 : 0);
    }
    ShowDiagram(m_Diagrams.empty() ? -1 : 0);
}

bool FlowsheetPanel::ShowSheet(const QString& sheet) {
    for (size_t i = 0; i < m_Diagrams.size(); ++i) {
        if (m_Diagrams[i].Sheet.compare(sheet, Qt::CaseInsensitive) == 0) {
            // The box's signal does the drawing before this returns; if the sheet is already
            // current there is no signal and the scene stays as it is. Of several diagrams with
            // the same sheet name, the first is shown.
            m_Sheet->setCurrentIndex(int(i));
            return true;
        }
    }
    return false;
}

QString FlowsheetPanel::CurrentSheet() const {
    return m_Sheet->currentText();
}

void FlowsheetPanel::ShowDiagram(int index) {
    // Clearing a scene that has a selection would emit selectionChanged, so a change of sheet
    // drops the selection without an ObjectSelected.
    const QSignalBlocker quiet(m_Scene);
    // Emptied before the scene deletes its items, or the index would hold dangling pointers.
    m_Drawings.clear();
    if (index < 0 || size_t(index) >= m_Diagrams.size()) {
        m_Scene->clear();
        m_Title->clear();
        return;
    }
    const FlowsheetDiagram& diagram = m_Diagrams[size_t(index)];
    BuildScene(*m_Scene, diagram);
    for (QGraphicsItem* item : m_Scene->items())
        if (Draws(*item)) m_Drawings.insert(ObjectOf(*item), item);
    // Freshly built items start at None, so the stored marks have to be applied again.
    ApplyMarks();
    m_Title->setText(diagram.Name);
    m_View->FitToWindow();
}

bool FlowsheetPanel::SelectObject(qint32 oid) {
    // Zero and negative OIDs become an empty list, which still clears the selection and answers
    // false.
    return SelectObjects(oid > 0 ? std::vector<qint32>{oid} : std::vector<qint32>{}) > 0;
}

int FlowsheetPanel::SelectObjects(const std::vector<qint32>& oids) {
    // The scene reports changes while clearSelection and setSelected run, so the flag must cover
    // the whole loop for OnSelectionChanged to stay quiet.
    m_Selecting = true;
    m_Scene->clearSelection();
    int found = 0;
    QRectF shown;
    for (qint32 oid : oids) {
        // An object can have several drawings on a sheet. QMultiHash keeps equal keys together, so
        // the walk stops at the first other key; an object drawn twice adds 2 to found.
        for (auto it = m_Drawings.constFind(oid); it != m_Drawings.constEnd() && it.key() == oid;
             ++it) {
            (*it)->setSelected(true);
            shown = shown.united((*it)->sceneBoundingRect());
            ++found;
        }
    }
    if (found > 0) m_View->ensureVisible(shown);
    m_Selecting = false;
    return found;
}

std::vector<qint32> FlowsheetPanel::SelectedObjects() const {
    std::vector<qint32> oids;
    for (const QGraphicsItem* item : m_Scene->selectedItems())
        if (Draws(*item)) oids.push_back(ObjectOf(*item));
    std::sort(oids.begin(), oids.end());
    // unique drops only adjacent duplicates, hence the sort before it: 7, 3, 7 becomes 3, 7.
    oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
    return oids;
}

void FlowsheetPanel::SetMarks(QHash<qint32, MapMark> marks, MapMark otherwise) {
    m_Marks = std::move(marks);
    m_OtherMark = otherwise;
    ApplyMarks();
}

MapMark FlowsheetPanel::MarkOf(qint32 oid) const {
    return m_Marks.value(oid, m_OtherMark);
}

void FlowsheetPanel::ApplyMarks() {
    for (auto it = m_Drawings.constBegin(); it != m_Drawings.constEnd(); ++it) {
        const MapMark mark = MarkOf(it.key());
        // The index holds only what Draws lets in, so whatever is not a symbol here is a
        // ConnectorItem. A further drawn type would need its own branch before the cast.
        if ((*it)->type() == SymbolItem::Type)
            static_cast<SymbolItem*>(*it)->SetMark(mark);
        else
            static_cast<ConnectorItem*>(*it)->SetMark(mark);
    }
}

qint32 FlowsheetPanel::SelectedObject() const {
    // Qt gives selected items in no particular order, so with several selected any of their
    // objects may be the answer.
    for (const QGraphicsItem* item : m_Scene->selectedItems())
        if (Draws(*item)) return ObjectOf(*item);
    return -1;
}

void FlowsheetPanel::OnSelectionChanged() {
    // A selection made from outside is not echoed back.
    if (!m_Selecting) emit ObjectSelected(SelectedObject());
}

}  // namespace flowsheet
