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

// Small enough to be made part of Rows: most pairs are met before.
inline const ObjectRowBuilder::ComponentName& ObjectRowBuilder::Lookup(const QString& name,
                                                                       const QString& component) {
    // Four places a pair may be remembered in, chosen by the top bits of a
    // product, so that two pairs an object always has are not forever
    // pushing each other out.
    const std::uint64_t hash = std::uint64_t(quintptr(name.constData())) * 0x9E3779B97F4A7C15u ^
                               std::uint64_t(quintptr(component.constData())) * 0xC2B2AE3D27D4EB4Fu;
    const size_t set = size_t(hash >> 56) % kSets;
    const ComponentName* ways = &m_Slots[set * kWays];
    for (size_t way = 0; way < kWays; ++way)
        if (SameText(ways[way].name, name) && SameText(ways[way].component, component))
            return ways[way];
    return LookupNew(name, component, set);
}

const ObjectRowBuilder::ComponentName& ObjectRowBuilder::LookupNew(const QString& name,
                                                                   const QString& component,
                                                                   size_t set) {
    ComponentName& slot = m_Slots[set * kWays + m_Next[set]];
    m_Next[set] = std::uint8_t((m_Next[set] + 1) % kWays);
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
    // Rows are made in place: a QString copied in construction costs a
    // count, one assigned a call.
    std::vector<AttributeRow> rows;
    rows.reserve(results.size() + 2);
    for (SimResult& result : results) {
        if (result.ComponentID.isEmpty()) {
            if (result.Name.isEmpty()) continue;
            if (EscapesValue(result.Name) && !result.Value.isEmpty())
                result.Value = EscapedValue(result.Value);
            rows.emplace_back(std::move(result.Name), std::move(result.Value), QString());
            continue;
        }
        const ComponentName& component = Lookup(result.Name, result.ComponentID);
        // Results of a component this run does not know are dropped.
        if (component.rowName.isNull()) continue;
        // The size first: most units are not this one, and it is asked of
        // every component value.
        const QLatin1String dbName("!DbName");
        QString value = result.Unit.size() == dbName.size() && result.Unit == dbName
                            ? component.componentName
                            : std::move(result.Value);
        if (component.escaped && !value.isEmpty()) value = EscapedValue(value);
        rows.emplace_back(component.rowName, std::move(value), QString());
    }
    rows.emplace_back(kRefName, refName.isEmpty() ? refName : EscapedValue(refName), QString());
    return rows;
}

}  // namespace ImportPipeline
