#pragma once

#include "quillon/engine/ReplyXml.h"

#include <QString>

#include <cmath>
#include <initializer_list>

namespace quillon {

// The failures of the diagram and connectivity calls, one text for the
// calls of one row and those of many.
inline QString NotANumberFailure(const QString& what) {
    return KelvoError(QStringLiteral("%1 has a coordinate that is not a number").arg(what));
}
inline QString MissingDiagramFailure(qint32 oid) {
    return KelvoError(QStringLiteral("Diagram %1 does not exist").arg(oid));
}
inline QString MissingObjectFailure(qint32 oid) {
    return KelvoError(QStringLiteral("Object %1 does not exist in the workspace").arg(oid));
}

inline bool AllFinite(std::initializer_list<double> values) {
    for (double value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

}  // namespace quillon
