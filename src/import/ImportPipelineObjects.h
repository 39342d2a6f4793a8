#pragma once

#include "import/ImportPipeline.h"

#include <QString>

#include <memory>
#include <vector>

class ResultsReader;
class RunSession;

namespace ImportPipeline {

// Writes every stream (usage "Stream") or block (any other usage) of the
// identifier list with its results. An object is matched to the existing set
// by display name only; unmatched objects, and all of a new simulation case,
// are created. The OIDs written are appended to caseOids. Distinct block
// error texts are shown once each after all blocks.
template <typename Entry>
void TransferObjects(RunSession& session, qint32 nCaseID, const QString& strSimulator,
                     const QString& strUsage, std::unique_ptr<DbObjectSet>& existing,
                     const ReaderList<Entry>& ids, const ComponentObjects& componentObjects,
                     ResultsReader& reader, std::vector<qint32>& caseOids, bool newSimCase);

// Marks the object of that name as written by this run, adding it to the set
// when it is not there yet.
void RecordTransferredObject(DbObjectSet& set, qint32 nOID, const QString& strName,
                             const QString& strSimName);

// Block error texts in first-seen order, each with the blocks it came from.
class BlockErrorMap {
public:
    void Add(const QString& error, const QString& blockName);
    // "The following error: " CR LF "    " error CR LF "occurred for blocks: " names.
    QStringList Messages() const;

private:
    std::vector<std::pair<QString, QString>> m_Errors;
};

}  // namespace ImportPipeline
