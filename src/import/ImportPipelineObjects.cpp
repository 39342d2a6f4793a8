/*
 * Reads each stream or block of a results file, writes it to the workspace and keeps the set of
 * known objects up to date. For each entry TransferObjects reads through the ReadObject overload
 * of its type, has the results turned into rows, writes them and marks the object through
 * RecordTransferredObject. After the loop it reports the collected block errors and has the
 * unmarked objects cleared, so the marks must be complete by then.
 */
#include "import/ImportPipelineObjects.h"

#include "app/RunSession.h"
#include "external/Failure.h"
#include "external/ResultsReader.h"
#include "external/WorkspaceRecords.h"
#include "import/ImportPipelineRows.h"
#include "import/ImportPipelineWrite.h"
#include "transfer/WorkspaceObjectSets.h"

#include <QStringBuilder>

namespace ImportPipeline {

namespace {

const QString kStream = QStringLiteral("Stream");
const QString kCrLf = QStringLiteral("\r\n");
const QString kProgramTitle = QStringLiteral("Simulation Importer");

// Overloads chosen by the entry's type let one template serve both kinds. A stream has a fixed
// type and adds nothing to the error map, which is there only to match the block overload.
SimObjectResults ReadObject(ResultsReader& reader, const StreamIdEntry& entry, QString& type,
                            BlockErrorMap&) {
    type = kStream;
    return reader.GetStream(entry.id);
}

SimObjectResults ReadObject(ResultsReader& reader, const BlockIdEntry& entry, QString& type,
                            BlockErrorMap& errors) {
    type = entry.BlockType;
    SimObjectResults object = reader.GetBlock(entry.id, entry.SubID, type);
    // Keyed by the error's text, so that an error shared by many blocks is told once with all
    // their names.
    for (const QString& error : object.ErrorKeys) errors.Add(error, entry.DisplayName);
    return object;
}

}  // namespace

// A plain search in a sequence keeps the errors in the order they first came up. The same error
// from B1 and B2 ends as one entry with the names "B1, B2, ".
void BlockErrorMap::Add(const QString& error, const QString& blockName) {
    for (auto& [text, names] : m_Errors) {
        if (text == error) {
            names += blockName + QStringLiteral(", ");
            return;
        }
    }
    m_Errors.emplace_back(error, blockName + QStringLiteral(", "));
}

QStringList BlockErrorMap::Messages() const {
    QStringList messages;
    // Each entry is made with a name and its separator, so there are always two characters to cut:
    // "B1, B2, " becomes "B1, B2".
    for (const auto& [text, names] : m_Errors)
        messages << QStringLiteral("The following error: ") + kCrLf + QStringLiteral("    ") +
                        text + kCrLf + QStringLiteral("occurred for blocks: ") +
                        names.left(names.size() - 2);
    return messages;
}

template <typename Entry>
void TransferObjects(RunSession& session, qint32 nCaseID, const QString& strSimulator,
                     const QString& strUsage, std::unique_ptr<DbObjectSet>& existing,
                     const ReaderList<Entry>& ids, const ComponentObjects& componentObjects,
                     ResultsReader& reader, std::vector<qint32>& caseOids, bool newSimCase) {
    // The caller's own pointer is filled, so the set is still there for the connectivity step.
    if (!existing) existing = std::make_unique<DbObjectSet>();
    BlockErrorMap errors;
    ObjectRowBuilder rowBuilder(componentObjects);
    for (int i = 1; i <= ids.Count(); ++i) {
        // One handler per object: a failure costs that entry alone and the loop goes on.
        try {
            const Entry& entry = ids.Item(i);
            const QString name = entry.DisplayName;
            // Each status text made in one piece: two for every object.
            session.SetStatusMessage(QLatin1String("Retrieving ") % name % QLatin1String("..."));
            QString type;
            SimObjectResults object = ReadObject(reader, entry, type, errors);
            std::vector<AttributeRow> rows = rowBuilder.Rows(std::move(object.Results), name);
            session.SetStatusMessage(QLatin1String("Transferring ") % name % QLatin1String("..."));
            // The OID -1 asks for a new object. For a new case no name is looked up, so its
            // objects are created even though the set fills up during the loop.
            qint32 oid = -1;
            if (!newSimCase) {
                if (const DbObjectPtr* found = existing->Find(name)) oid = (*found)->OID();
            }
            // Noted before the write, which overwrites oid. A known B1 with OID 17 counts as
            // updated; an unknown one goes in as -1, may come back as 52 and counts as created.
            const bool create = oid == -1;
            oid = WriteObjectRows(session, oid, strSimulator, strUsage, type, nCaseID,
                                  std::move(rows), name);
            // Without a positive OID the object is neither counted nor marked nor made a member of
            // the case.
            if (oid > 0) {
                ImportState& counts = session.Import();
                ++(create ? counts.ObjectsCreated : counts.ObjectsUpdated);
                RecordTransferredObject(*existing, oid, name, name);
                caseOids.push_back(oid);
            }
        } catch (const StorageFailure&) {
            throw;  // the workspace cannot be written: the run ends
        } catch (const std::exception&) {
            // A stream or block the reader cannot give is passed over.
        }
        // Outside the handler, so that entries passed over also move the progress and it can reach
        // the total.
        ImportState& state = session.Import();
        session.Reports().Progress(++state.ObjectsDone, state.ObjectsTotal);
    }
    // Told only after the loop, when each error has gathered the names of all its blocks.
    for (const QString& message : errors.Messages())
        session.Reports().ResultsError(message, kProgramTitle);
    // Has to follow the loop, because only then does a missing mark mean that this run did not
    // write the object.
    try {
        if (WorkspaceConnection* connection = session.Connection())
            if (DataService* data = session.Data())
                ClearUntransferred(*connection, *data, *existing, strSimulator, strUsage, QString(),
                                   nCaseID);
    } catch (const std::exception&) {
    }
    session.SetStatusMessage(QString());
}

// The template's body is in this file, so callers elsewhere link against these two instantiations.
// A further entry type needs one of its own and a ReadObject overload.
template void TransferObjects<StreamIdEntry>(RunSession&, qint32, const QString&, const QString&,
                                             std::unique_ptr<DbObjectSet>&,
                                             const ReaderList<StreamIdEntry>&,
                                             const ComponentObjects&, ResultsReader&,
                                             std::vector<qint32>&, bool);
template void TransferObjects<BlockIdEntry>(RunSession&, qint32, const QString&, const QString&,
                                            std::unique_ptr<DbObjectSet>&,
                                            const ReaderList<BlockIdEntry>&,
                                            const ComponentObjects&, ResultsReader&,
                                            std::vector<qint32>&, bool);

void RecordTransferredObject(DbObjectSet& set, qint32 nOID, const QString& strName,
                             const QString& strSimName) {
    // One look-up of the name, whether the object is new or not.
    bool added = false;
    // The function runs only when the name is not in the set yet, and added tells afterwards which
    // way it went. A new object comes out complete, so the updating below is skipped for it.
    DbObjectPtr& found = set.FindOrAdd(strName, [&] {
        added = true;
        auto object = std::make_shared<CDbObject>();
        object->setOID(nOID);
        object->setDatabaseName(strName);
        object->setDisplayName(strName);
        object->setDbIndex(1);
        object->setTransferred(true);
        auto reference = std::make_unique<CSimObject>();
        reference->Add(object.get(), strSimName, 1);
        object->setSimulatorReference(std::move(reference));
        return object;
    });
    // A name held without an object stays as it is.
    if (added || !found) return;
    CDbObject& object = *found;
    // Only a positive OID that differs replaces the one held; a zero or negative one leaves it
    // alone.
    if (object.OID() != nOID && nOID > 0) object.setOID(nOID);
    object.setTransferred(true);
    // An existing reference is kept and only renamed; an object without one gets a fresh one at
    // index 1, as a new object does.
    if (CSimObject* reference = object.SimulatorReference()) {
        reference->setSimulatorName(strSimName);
    } else {
        auto fresh = std::make_unique<CSimObject>();
        fresh->Add(&object, strSimName, 1);
        object.setSimulatorReference(std::move(fresh));
    }
}

}  // namespace ImportPipeline
