#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What one `simimport-batch create` run is asked to do.
struct CreateBatchOptions {
    QString workspace;
    QString simCase;
    QString processCase;
    // KEY=CLASS: unit operations whose name or class is KEY become equipment
    // of CLASS (a display name or class name the mapping offers them).
    std::vector<std::pair<QString, QString>> classOf;
    bool all = false;  // every unmapped unit operation, its first offered class
    QString report;
};

struct CreateBatchCommand {
    std::optional<CreateBatchOptions> options;
    QString problem;
};

CreateBatchCommand ParseCreateArguments(const QStringList& arguments);
QString CreateUsage();

// Creates equipment for unmapped unit operations as Results > Create...
// does, then stores the new mappings with a transfer of the Equipment tab
// (no deletion), so that `transfer` later finds them. Answers the exit code.
int RunBatchCreate(const CreateBatchOptions& options);
