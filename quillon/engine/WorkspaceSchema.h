#pragma once

#include <QStringList>

namespace quillon {

// The tables of schema version 1, in standard SQL (docs/workspace.md).
QStringList SchemaStatements();

// Built-in classes every workspace has: the run-data class, the component
// class and the generic classes that simulation objects of an unknown
// application class fall back to.
inline constexpr const char* kRunDataClass = "Global";
inline constexpr const char* kComponentClass = "Component";
inline constexpr const char* kGenericStreamClass = "Simulation Stream";
inline constexpr const char* kGenericBlockClass = "Simulation Block";
inline constexpr qint32 kRunDataOid = 1;

}  // namespace quillon
