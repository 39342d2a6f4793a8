#include "import/ImportPipelineRows.h"

#include "external/ResultsReader.h"
#include "external/WorkspaceRecords.h"
#include "import/ImportPipelineAttributes.h"

#include <QStringBuilder>

namespace ImportPipeline {

namespace {

const QString kRefName = QStringLiteral("RefName");

// A text that owns its characters: while it is held, no other text can
// come to lie at the same place, so the place stands for the text.
bool OwnsCharacters(const QString& text) {
    return text.data_ptr().isMutable();  // it has a header of its own
}

bool SameText(const QString& held, const QString& text) {
    return held.constData() == text.constData() && held.size() == text.size();
}

}  // namespace

ObjectRowBuilder::ObjectRowBuilder(const ComponentObjects& componentObjects)
    : m_Components(componentObjects) {}

const ObjectRowBuilder::ComponentName& ObjectRowBuilder::Lookup(const QString& name,
                                                                const QString& component) {
    const auto at = (quintptr(name.constData()) >> 4) * 0x9E3779B1u ^
                    (quintptr(component.constData()) >> 4) * 0x85EBCA77u;
    ComponentName& slot = m_Slots[(at ^ (at >> 16)) % kSlots];
    if (SameText(slot.name, name) && SameText(slot.component, component)) return slot;

    slot = ComponentName();
    if (OwnsCharacters(name) && OwnsCharacters(component)) {
        slot.name = name;
        slot.component = component;
    }
    const DbObjectPtr* found = m_Components.Find(component);
    if (!found || !*found) return slot;
    const CDbObject& object = **found;
    slot.rowName = name % QLatin1Char('(') % QString::number(object.DbIndex()) % QLatin1Char(')');
    slot.componentName = object.DatabaseName();
    slot.escaped = EscapesValue(slot.rowName);
    return slot;
}

std::vector<AttributeRow> ObjectRowBuilder::Rows(std::vector<SimResult>&& results,
                                                 const QString& refName) {
    std::vector<AttributeRow> rows;
    rows.reserve(results.size() + 2);
    for (SimResult& result : results) {
        if (result.ComponentID.isEmpty()) {
            if (result.Name.isEmpty()) continue;
            AttributeRow& row = rows.emplace_back();
            if (EscapesValue(result.Name) && !result.Value.isEmpty())
                row.Value = EscapedValue(result.Value);
            else
                row.Value = std::move(result.Value);
            row.Name = std::move(result.Name);
            continue;
        }
        const ComponentName& component = Lookup(result.Name, result.ComponentID);
        // Results of a component this run does not know are dropped.
        if (component.rowName.isNull()) continue;
        AttributeRow& row = rows.emplace_back();
        row.Name = component.rowName;
        row.Value = result.Unit == QLatin1String("!DbName") ? component.componentName
                                                            : std::move(result.Value);
        if (component.escaped && !row.Value.isEmpty()) row.Value = EscapedValue(row.Value);
    }
    AttributeRow& row = rows.emplace_back();
    row.Name = kRefName;
    row.Value = refName.isEmpty() ? refName : EscapedValue(refName);
    return rows;
}

}  // namespace ImportPipeline
