#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace quillon {

// One row of an association's attribute map.
struct AttributeMapEntry {
    QString Source;
    QString Target;
    bool Sum = false;  // the total of the sources' numbers, else the first source's value
};

// What one transfer remembers across its TransferObjectResults calls: a
// unit of work is one transfer; outside a unit each call is one. Class
// mappings and attribute maps do not change while it lasts.
struct TransferMemo {
    // Per association, kind, source class and target class: nullopt when no
    // class mapping allows the pair, else its multi-mappable flag.
    QHash<QString, std::optional<bool>> Rules;
    // Per association and kind.
    QHash<QString, std::vector<AttributeMapEntry>> Maps;
    // Per association and target: the sources mapped onto it in this
    // transfer, in the order they came. A target here has had its earlier
    // mappings replaced and is only added to.
    QHash<QString, std::vector<qint32>> TargetSources;
};

}  // namespace quillon
