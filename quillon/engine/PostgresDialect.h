#pragma once

#include "quillon/engine/SqlDialect.h"

namespace quillon::postgres {

// Every statement and option that only PostgreSQL understands lives in
// PostgresDialect.cpp, beside the SQLite ones in SqliteDialect.cpp.

// The dialect of a workspace on a server; raises Failure when the URI
// cannot name one.
std::unique_ptr<SqlDialect> MakeDialect(const QString& uri);

// Workspace names with ? placeholders as PostgreSQL's $1, $2, ...
// (question marks inside quoted text or names stay as they are).
QString NumberedPlaceholders(const QString& sql);

}  // namespace quillon::postgres
