#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <set>
#include <utility>

// A workspace as plain lines, table by table, in key order: its objects
// (without their time stamps), results, process and simulation cases with
// their members, diagrams with symbols, connectors and points,
// connectivity, links, components and the OID sequence. Two workspaces hold
// the same when their dumps are equal.
QStringList DumpWorkspace(const QString& path);

// The simulation objects named twice (application, kind and name alike).
QStringList DuplicateSimulationObjects(const QString& path);

// What the dump compares in the changes of an import: every object created,
// and every value that differs, keyed by object name and attribute.
struct DumpChanges {
    std::set<QString> created;  // "kind name"
    // "kind name|attribute" -> (old, new); "(none)" for no value
    std::map<QString, std::pair<QString, QString>> values;
    std::set<QString> leaving;  // "case|member OID"
};
DumpChanges ChangesBetween(const QString& before, const QString& after);
