#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What one `simimport-batch import` run is asked to do.
struct BatchOptions {
    QString workspace;
    QString results;
    QString simCase;
    QString processCase;
    bool diagram = false;
    QString echo;    // empty: no echo file
    QString report;  // empty: the report is not written
    // The import runs and is rolled back; what it would change is printed.
    bool dryRun = false;
    QString diff;  // the same as JSON; implies a dry run
};

// The outcome of reading the arguments: options to run with, or the help or
// version text to print (exit 0), or a problem to print (exit 2).
struct BatchCommand {
    std::optional<BatchOptions> options;
    QString help;
    QString problem;
};

// arguments without the program name. A problem is one sentence.
BatchCommand ParseBatchArguments(const QStringList& arguments);
QString BatchUsage();
QString BatchVersion();
// The one line a problem with the arguments is told in, pointing to --help.
QString BatchProblemLine(const QString& problem);

// Exit codes of the batch.
enum BatchExit { kBatchOk = 0, kBatchRecordedErrors = 1, kBatchCouldNotRun = 2 };
