#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What one `simimport-batch automap` run is asked to do.
struct BatchAutoMapOptions {
    QString workspace;
    QString simCase;
    QString processCase;
    bool streams = true;  // the tabs to auto-map
    bool equipment = true;
    bool ports = true;
    QString report;  // empty: the report is not written
    bool json = false;
    // Then transfer the mappings as `transfer` does, with the stored options.
    bool transfer = false;
};

struct BatchAutoMapCommand {
    std::optional<BatchAutoMapOptions> options;
    QString help;
    QString problem;
};

// arguments after the command name "automap".
BatchAutoMapCommand ParseAutoMapArguments(const QStringList& arguments);
QString AutoMapUsage();

// Loads the mapper's tabs from the workspace as the mapper window does,
// auto-maps the chosen tabs and prints, per tab, what is mapped and what is
// left; stores nothing. Answers the exit code (as for import).
int RunBatchAutoMap(const BatchAutoMapOptions& options);
