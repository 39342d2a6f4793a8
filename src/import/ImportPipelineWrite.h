#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class RunSession;
struct AttributeRow;

namespace ImportPipeline {

// The one place where an imported object is written: traces the write,
// hands the attribute table to WriteView and records the workspace's reply
// (or a "Failed to transfer object results" entry) in the error document.
// An object with OID -1 is created under name, which goes along as the
// extra attribute DbName. Answers the written object's OID, the OID given
// when the write failed, or 0 when nothing was written (an empty list, or a
// failure while the write was prepared, which is traced or shown).
qint32 WriteObjectResults(RunSession& session, qint32 nOID, const QString& strSimulator,
                          const QString& strUsage, const QString& strAppClass, qint32 nCaseID,
                          QStringList& list, const QString& strName);

// WriteObjectResults for rows already made (ObjectRowBuilder): the same
// trace, table, reply and answer as for the list of the same pairs. The rows
// are handed on to WriteView, not copied.
qint32 WriteObjectRows(RunSession& session, qint32 nOID, const QString& strSimulator,
                       const QString& strUsage, const QString& strAppClass, qint32 nCaseID,
                       std::vector<AttributeRow>&& rows, const QString& strName);

}  // namespace ImportPipeline
