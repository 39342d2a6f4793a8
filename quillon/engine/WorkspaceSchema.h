#pragma once

#include <QStringList>

namespace quillon {

// The tables and indexes of the current schema version, in standard SQL
// (docs/workspace.md): version 1's tables, then each later step.
QStringList SchemaStatements();
// What upgrades a file of the version before to this version; empty for
// version 1. Each statement may run again on a file that already has it.
QStringList SchemaStepStatements(int version);

// Built-in classes every workspace has: the run-data class, the component
// class and the generic classes that simulation objects of an unknown
// application class fall back to.
inline constexpr const char* kRunDataClass = "Global";
inline constexpr const char* kComponentClass = "Component";
inline constexpr const char* kGenericStreamClass = "Simulation Stream";
inline constexpr const char* kGenericBlockClass = "Simulation Block";
inline constexpr qint32 kRunDataOid = 1;

}  // namespace quillon
