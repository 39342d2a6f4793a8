/*
 * Sorts blocks into drawing groups by looking their names up in one hash table. The table is
 * filled on first use and then only read; a name it lacks leads to Box. SymbolGroupName goes the
 * other way, from a group to a fixed lower-case word.
 */
#include "diagram/SymbolGroup.h"

#include <QHash>

namespace {

// Corvane's model codes (also Brantel's block types), DWSIM's, and the
// symbol names the simulators draw with (DWSIM's are its object types).
const QHash<QString, SymbolGroup>& Groups() {
    static const QHash<QString, SymbolGroup> groups = [] {
        QHash<QString, SymbolGroup> g;
        const auto add = [&g](SymbolGroup group, std::initializer_list<const char*> names) {
            // Keys must be written in upper case, as the lookup converts its name to that. A name
            // listed under two groups would end in the later one, since insert replaces.
            for (const char* name : names) g.insert(QString::fromLatin1(name), group);
        };
        add(SymbolGroup::Column,
            {"TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL", "NONEQCOL",
             "LLECOL", "COLUMN", "DISTCOL", "ABSCOL", "REBABS", "REFABS", "DISTILLATIONCOLUMN",
             "ABSORPTIONCOLUMN", "SHORTCUTCOLUMN", "REBOILEDABSORBER", "REFLUXEDABSORBER"});
        add(SymbolGroup::Exchanger, {"HXSIMPLE", "HXSHELL", "HXMULTI", "HEATER", "COOLER", "HX",
                                     "EXCHANGER", "HEATX", "HEATEXCHANGER"});
        add(SymbolGroup::Drum, {"DRUM2", "DRUM3", "SEP2", "SEP3", "FLASH", "DRUM", "VESSEL"});
        add(SymbolGroup::Pump, {"CENTPUMP", "PUMP"});
        // An expander is a turbomachine too.
        add(SymbolGroup::Compressor, {"CMPSINGLE", "CMPMULTI", "COMPRESSOR", "EXPANDER"});
        add(SymbolGroup::Hierarchy, {"HIERARCHY"});
        return g;
    }();
    return groups;
}

}  // namespace

SymbolGroup SymbolGroupOf(const QString& symbol, const QString& modelCode) {
    const auto& groups = Groups();
    // The symbol name decides first: " Pump " becomes "PUMP" and gives Pump whatever the model
    // code is. An empty or unlisted symbol with the code "flash" gives Drum.
    for (const QString& name : {symbol, modelCode}) {
        const auto found = groups.constFind(name.trimmed().toUpper());
        if (found != groups.constEnd()) return *found;
    }
    return SymbolGroup::Box;
}

QString SymbolGroupName(SymbolGroup group) {
    // Without a default label, compilers can warn when a new group has no case here. Box leaves
    // the switch for the final return.
    switch (group) {
        case SymbolGroup::Column:
            return QStringLiteral("column");
        case SymbolGroup::Exchanger:
            return QStringLiteral("exchanger");
        case SymbolGroup::Drum:
            return QStringLiteral("drum");
        case SymbolGroup::Pump:
            return QStringLiteral("pump");
        case SymbolGroup::Compressor:
            return QStringLiteral("compressor");
        case SymbolGroup::Hierarchy:
            return QStringLiteral("hierarchy");
        case SymbolGroup::Box:
            break;
    }
    return QStringLiteral("box");
}
