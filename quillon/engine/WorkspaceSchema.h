#pragma once

#include <QStringList>

namespace quillon {

class SqlDialect;

// The tables and indexes of the current schema version, in standard SQL
// (docs/workspace.md) as the dialect adapts it: version 1's tables, then
// each later step.
QStringList SchemaStatements(const SqlDialect& dialect);
// What upgrades a workspace of the version before to this version; empty
// for version 1. Each statement may run again on one that already has it.
QStringList SchemaStepStatements(const SqlDialect& dialect, int version);

// Built-in classes every workspace has: the run-data class, the component
// class and the generic classes that simulation objects of an unknown
// application class fall back to.
inline constexpr const char* kRunDataClass = "Global";
inline constexpr const char* kComponentClass = "Component";
inline constexpr const char* kGenericStreamClass = "Simulation Stream";
inline constexpr const char* kGenericBlockClass = "Simulation Block";
inline constexpr qint32 kRunDataOid = 1;

}  // namespace quillon
