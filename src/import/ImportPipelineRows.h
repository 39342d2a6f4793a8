#pragma once

#include "import/ImportPipeline.h"

#include <QString>

#include <cstdint>
#include <vector>

struct AttributeRow;
struct SimResult;

namespace ImportPipeline {

// The attribute rows of the imported objects, built straight from each
// object's results: the rows AddResultAttributes, AddAttribute("RefName")
// and AttributeTable give, in the same order, without the list between.
// Readers hand out one shared text per result name and component for the
// whole file, so a component's position and name are looked up, and a name
// such as "COMPFLOW(3)" made, once per pair of texts met rather than once
// per value. The component set must not change while a builder is in use.
class ObjectRowBuilder {
public:
    explicit ObjectRowBuilder(const ComponentObjects& componentObjects);

    // The rows of the results, then RefName = refName; the results' texts
    // are moved into the rows. Room is left for the DbName row of a new
    // object.
    std::vector<AttributeRow> Rows(std::vector<SimResult>&& results, const QString& refName);

private:
    // What a result name of one component becomes. The texts are held so
    // that the place of their characters stays theirs while remembered.
    struct ComponentName {
        QString name, component;
        QString rowName;        // "COMPFLOW(3)"; null: a component this run does not know
        QString componentName;  // the component's DatabaseName, for unit "!DbName"
        bool escaped = false;   // rowName contains "Name"
    };
    const ComponentName& Lookup(const QString& name, const QString& component);
    // A pair not among those remembered, remembered in ways.
    const ComponentName& LookupNew(const QString& name, const QString& component, size_t set);

    const ComponentObjects& m_Components;
    static constexpr size_t kSets = 256, kWays = 4;
    std::vector<ComponentName> m_Slots = std::vector<ComponentName>(kSets * kWays);
    std::vector<std::uint8_t> m_Next = std::vector<std::uint8_t>(kSets);  // the way replaced next
};

}  // namespace ImportPipeline
