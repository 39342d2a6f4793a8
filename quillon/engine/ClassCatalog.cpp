/*
 * Reads the classes, their attribute definitions and the simulation class mapping from the
 * database into hashes, and answers lookups from memory. Inheritance is followed by name from
 * BaseClass to BaseClass on request. Attribute and SimulationClass remember their last lookup in
 * mutable members, so even these const calls change the object.
 */
#include "quillon/engine/ClassCatalog.h"

#include "quillon/engine/WorkspaceDatabase.h"

#include <algorithm>

namespace quillon {

ClassCatalog ClassCatalog::Load(WorkspaceDatabase& db) {
    // Classes are read first because each attribute row is attached to a class already in the
    // hash.
    ClassCatalog catalog;
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT name, display_name, base_class, usage FROM classes ORDER BY name"))) {
        ClassInfo info;
        info.Name = row[0].toString();
        info.DisplayName = row[1].toString();
        info.BaseClass = row[2].toString();
        info.Usage = row[3].toString();
        catalog.m_Classes.insert(info.Name, info);
    }
    for (const auto& row : db.Rows(
             QStringLiteral("SELECT class_name, name, type, unit, enum_values FROM attribute_defs"
                            " ORDER BY class_name, name"))) {
        auto it = catalog.m_Classes.find(row[0].toString());
        // A definition whose class is not in the classes table is left out.
        if (it == catalog.m_Classes.end()) continue;
        AttributeDef def;
        def.Name = row[1].toString();
        def.Type = row[2].toString();
        def.Unit = row[3].toString();
        const QString values = row[4].toString();
        // Values are stored one per line. Without the test an empty text would split into a list
        // holding one empty value.
        if (!values.isEmpty()) def.EnumValues = values.split(QLatin1Char('\n'));
        it->Attributes.push_back(def);
    }
    for (const auto& row : db.Rows(QStringLiteral(
             "SELECT application, application_class, class_name FROM simulation_classes")))
        catalog.m_SimulationClasses.insert(
            row[0].toString() + QLatin1Char('\n') + row[1].toString(), row[2].toString());
    return catalog;
}

QString ClassCatalog::SimulationClass(const QString& application,
                                      const QString& applicationClass) const {
    // A pair without a mapping is remembered too, with an empty class. As this writes to the
    // catalog, calls from several threads must not overlap.
    std::optional<LastPair>& last = m_LastPair.Last;
    if (last && last->Application == application && last->ApplicationClass == applicationClass)
        return last->Class;
    last = LastPair{application, applicationClass,
                    m_SimulationClasses.value(application + QLatin1Char('\n') + applicationClass)};
    return last->Class;
}

const ClassInfo* ClassCatalog::Find(const QString& name) const {
    // The pointer leads into the hash, so it holds only while m_Classes is unchanged and the
    // catalog lives.
    auto it = m_Classes.constFind(name);
    return it == m_Classes.constEnd() ? nullptr : &*it;
}

bool ClassCatalog::IsDerived(const QString& className, const QString& baseName) const {
    const ClassInfo* info = Find(className);
    // The step limit guards against a cycle a damaged file might hold.
    for (int steps = 0; info && steps < 1000; ++steps) {
        if (info->BaseClass.isEmpty()) return false;
        // Names are compared before the base is looked up, so a base counts even when it has no
        // entry of its own. A class is not derived from itself unless its chain leads back to it.
        if (info->BaseClass == baseName) return true;
        info = Find(info->BaseClass);
    }
    return false;
}

QStringList ClassCatalog::DerivedClasses(const QString& baseName) const {
    QStringList names;
    for (const auto& info : m_Classes)
        if (IsDerived(info.Name, baseName)) names << info.Name;
    // The hash yields its entries in no fixed order, so the names are sorted for a stable answer.
    std::sort(names.begin(), names.end());
    return names;
}

const AttributeDef* ClassCatalog::Attribute(const QString& className,
                                            const QString& attribute) const {
    std::optional<Chain>& chain = m_LastChain.Last;
    if (!chain || chain->Of != className) {
        // Rebuilt only when the class changes. An unknown class leaves the chain empty, and the
        // search below then ends in nullptr.
        chain.emplace();
        chain->Of = className;
        const ClassInfo* info = Find(className);
        // The step limit guards against a cycle a damaged file might hold.
        for (int steps = 0; info && steps < 1000; ++steps) {
            chain->Classes.push_back(info);
            if (info->BaseClass.isEmpty()) break;
            info = Find(info->BaseClass);
        }
    }
    // The chain runs from the class itself towards its furthest base, so a class's own definition
    // hides one of the same name in a base.
    for (const ClassInfo* info : chain->Classes)
        for (const auto& def : info->Attributes)
            if (def.Name == attribute) return &def;
    return nullptr;
}

QStringList ClassCatalog::ClassNames() const {
    QStringList names = m_Classes.keys();
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quillon
