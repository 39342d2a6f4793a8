/*
 * Keeps the state of one mapper tab and announces its changes by signals. Fixed texts come from a
 * table picked by the tab's kind, and objects are looked up by name in the two sets or by OID
 * through a hash filled on first use. List selections lead to a recount of the buttons, except
 * while an Action is alive.
 */
#include "mapping/TabModel.h"

#include "mapping/MappingActions.h"

namespace {

struct TabTexts {
    const char* usage;
    const char* caption;
    const char* sourceLabel;
    const char* targetLabel;
};

// Indexed by the value of TabKind, so the rows must stay in the order of that enum.
constexpr TabTexts kTabs[] = {
    {"Stream", "Streams", "Simulation Streams", "Process Streams"},
    {"Block", "Equipment", "Unit Ops", "Equipment"},
    {"Port", "Material Ports", "Process Streams", "Equipment Ports"},
};

const TabTexts& Texts(TabKind kind) {
    return kTabs[static_cast<int>(kind)];
}

}  // namespace

TabModel::TabModel(MapperModel& mapper, TabKind kind) : m_Mapper(mapper), m_Kind(kind) {
    // The buttons follow each selection change once, however many entries it
    // touched; an action recomputes them itself when it ends.
    for (MapList* list : {&m_Source, &m_Target, &m_Remove}) {
        connect(&list->Selection(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (!InAction()) MappingActions::UpdateButtons(*this);
        });
    }
}

QString TabModel::Usage() const {
    return QString::fromLatin1(Texts(m_Kind).usage);
}

QString TabModel::GridName() const {
    return Usage() + QStringLiteral("MapGrid");
}

QString TabModel::Caption() const {
    return QString::fromLatin1(Texts(m_Kind).caption);
}

QString TabModel::SourceLabel() const {
    return QString::fromLatin1(Texts(m_Kind).sourceLabel);
}

QString TabModel::TargetLabel() const {
    return QString::fromLatin1(Texts(m_Kind).targetLabel);
}

// An unchanged row emits nothing, so a row that the grid reports back after being told to select
// it ends there.
void TabModel::SetSelectedRow(int row) {
    if (row == m_SelectedRow) return;
    m_SelectedRow = row;
    emit selectedRowChanged(row);
}

// The hash holds bare pointers into the old set, so it is dropped along with it; the next
// FindSource fills it again.
void TabModel::SetSources(std::unique_ptr<DbObjectSet> objects) {
    m_Sources = std::move(objects);
    m_SourcesByOid.reset();
}

void TabModel::SetTargets(std::unique_ptr<DbObjectSet> objects) {
    m_Targets = std::move(objects);
}

CDbObject* TabModel::SourceObject(const QString& strName) const {
    if (!m_Sources) return nullptr;
    const DbObjectPtr* found = m_Sources->Find(strName);
    return found ? found->get() : nullptr;
}

CDbObject* TabModel::TargetObject(const QString& strName) const {
    if (!m_Targets) return nullptr;
    const DbObjectPtr* found = m_Targets->Find(strName);
    return found ? found->get() : nullptr;
}

CDbObject* TabModel::FindSource(qint32 nOID) const {
    if (!m_Sources) return nullptr;
    if (!m_SourcesByOid) {
        // Built once per set: the first object in set order wins.
        m_SourcesByOid = std::make_unique<QHash<qint32, CDbObject*>>();
        m_SourcesByOid->reserve(m_Sources->Count());
        m_Sources->ForEach([&](const DbObjectPtr& object) {
            if (object && !m_SourcesByOid->contains(object->OID()))
                m_SourcesByOid->insert(object->OID(), object.get());
        });
    }
    return m_SourcesByOid->value(nOID, nullptr);
}

void TabModel::SetButtons(const TabButtons& buttons) {
    m_Buttons = buttons;
    emit buttonsChanged();
}

// Actions may nest, hence a count. m_Change is made before the count rises and, being a member,
// ends after the destructor has lowered it.
TabModel::Action::Action(TabModel& tab) : m_Tab(tab), m_Change(tab.Table()) {
    ++m_Tab.m_ActionDepth;
}

TabModel::Action::~Action() {
    --m_Tab.m_ActionDepth;
}
