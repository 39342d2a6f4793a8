#pragma once

#include <QStringList>

namespace quillon {

class SqlDialect;

// The tables of schema version 1 (docs/workspace.md), in standard SQL as
// the dialect adapts it.
QStringList SchemaStatements(const SqlDialect& dialect);

// Built-in classes every workspace has: the run-data class, the component
// class and the generic classes that simulation objects of an unknown
// application class fall back to.
inline constexpr const char* kRunDataClass = "Global";
inline constexpr const char* kComponentClass = "Component";
inline constexpr const char* kGenericStreamClass = "Simulation Stream";
inline constexpr const char* kGenericBlockClass = "Simulation Block";
inline constexpr qint32 kRunDataOid = 1;

}  // namespace quillon
