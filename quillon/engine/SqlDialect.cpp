#include "quillon/engine/SqlDialect.h"

#include "quillon/engine/PostgresDialect.h"
#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/SqliteDialect.h"

namespace quillon {

std::unique_ptr<SqlDialect> DialectFor(const QString& workspace) {
    if (IsServerWorkspace(workspace)) return postgres::MakeDialect(workspace);
    return sqlite::MakeDialect(workspace);
}

}  // namespace quillon
