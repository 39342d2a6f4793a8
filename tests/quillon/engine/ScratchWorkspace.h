#pragma once

#include "support/TempDir.h"

#include <QString>

// The engine tests run on SQLite files, or on PostgreSQL when
// QUILLON_TEST_ENGINE is "postgresql": each scratch workspace is then a new
// database on the server that QUILLON_TEST_PG_URI names (scripts/test starts
// one). Asked for PostgreSQL without a server, every test is skipped with a
// line that says so; a server that is named but cannot be reached fails.
bool TestOnServer();

// The name of a workspace that does not exist yet: a file in the folder, or
// a fresh empty database, dropped again at the end.
class ScratchWorkspace {
public:
    ScratchWorkspace(const TempDir& dir, const QString& fileName);
    ~ScratchWorkspace();
    ScratchWorkspace(const ScratchWorkspace&) = delete;
    ScratchWorkspace& operator=(const ScratchWorkspace&) = delete;

    const QString& Name() const { return m_Name; }
    // True when anything of a workspace is there (a file, a table).
    bool Exists() const;

private:
    QString m_Name;
    QString m_Database;  // on the server
};
