#pragma once

#include <QString>

namespace quillon {

// Copies every row of a workspace into a new one, from a file onto a
// server, a server into a file, or between two of a kind. The destination
// must not exist yet (a server's database must exist and be empty); it is
// made with this program's schema and filled in one transaction, so a
// failure leaves nothing half copied. The source is read in one snapshot.
// Answers the number of rows copied; raises Failure naming what failed.
qint64 CopyWorkspace(const QString& source, const QString& destination);

}  // namespace quillon
