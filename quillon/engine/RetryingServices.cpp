/*
 * Wraps the calls of the data service and the object service so that an attempt which lost to
 * another writer can be run again. Each override packs the base call with its arguments into a
 * lambda and gives it, with the connection, to RunWithRetry, whose result it returns. The base
 * call opens and commits its own transaction where it writes, so an attempt covers the work from
 * start to commit. The arguments are captured by reference and must be the same at each attempt;
 * WriteView's reply is the one that changes and is put back by hand.
 */
#include "quillon/engine/CallRetry.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/QuillonObjectService.h"

namespace quillon {

using Base = QuillonDataService;

WorkspaceList<SimulationCaseRecord> RetryingDataService::GetSimulationCases(
    WorkspaceConnection& c) {
    // The Base:: qualifier is essential here and in the overrides below: it calls the base version
    // directly. A plain GetSimulationCases(c) would be dispatched to this override again and
    // recurse without end. Capturing by reference is enough, as the lambda has done its work
    // before this method returns.
    return RunWithRetry(c, [&] { return Base::GetSimulationCases(c); });
}

WorkspaceList<ProcessCaseRecord> RetryingDataService::GetProcessCases(WorkspaceConnection& c) {
    return RunWithRetry(c, [&] { return Base::GetProcessCases(c); });
}

qint32 RetryingDataService::CreateProcessCase(WorkspaceConnection& c, const QString& name) {
    // The base call starts over at each attempt, with a transaction of its own, so the oid
    // returned belongs to the attempt that was committed and not to an earlier one.
    return RunWithRetry(c, [&] { return Base::CreateProcessCase(c, name); });
}

qint32 RetryingDataService::SaveSimulationCase(WorkspaceConnection& c, qint32 oid,
                                               const QString& name,
                                               const std::vector<qint32>& members) {
    return RunWithRetry(c, [&] { return Base::SaveSimulationCase(c, oid, name, members); });
}

qint32 RetryingDataService::WriteView(WorkspaceConnection& c, const QString& view,
                                      const QString& usage, const QString& applicationClass,
                                      qint32 oid, qint32 caseOid,
                                      const std::vector<AttributeRow>& attributes, QString& reply) {
    // Each attempt answers the reply afresh.
    const QString given = reply;
    // The copy is taken once, outside the lambda; taken inside, it would pick up what a failed
    // attempt had left. If the caller passes A and a lost attempt makes it AB, the next one starts
    // from A again. After the last attempt nothing is put back, so when that one fails too, reply
    // keeps what it wrote.
    return RunWithRetry(c, [&] {
        reply = given;
        return Base::WriteView(c, view, usage, applicationClass, oid, caseOid, attributes, reply);
    });
}

WorkspaceList<WorkspaceObjectRecord> RetryingDataService::GetObjects(
    WorkspaceConnection& c, const QString& view, const QString& kind, const QString& access,
    qint32 caseOid, const QString& association, const std::vector<QString>& filter) {
    return RunWithRetry(
        c, [&] { return Base::GetObjects(c, view, kind, access, caseOid, association, filter); });
}

void RetryingDataService::ClearObjectMappings(WorkspaceConnection& c, const QString& view,
                                              const QString& kind, qint32 caseOid,
                                              const std::vector<qint32>& oids,
                                              const QString& association) {
    // The base call returns nothing, so neither does the lambda, and RunWithRetry is used here for
    // its effect alone. The same holds for SetConnectivity and LinkStreams.
    RunWithRetry(c, [&] { Base::ClearObjectMappings(c, view, kind, caseOid, oids, association); });
}

WorkspaceList<QString> RetryingDataService::GetMappedClassNames(
    WorkspaceConnection& c, const QString& view, const QString& kind, const QString& access,
    const QString& className, const QString& association) {
    return RunWithRetry(c, [&] {
        return Base::GetMappedClassNames(c, view, kind, access, className, association);
    });
}

WorkspaceList<ClassMappingRecord> RetryingDataService::GetClassMappings(
    WorkspaceConnection& c, const QString& view, const QString& kind, const QString& association,
    const WorkspaceList<QString>& classNames) {
    return RunWithRetry(
        c, [&] { return Base::GetClassMappings(c, view, kind, association, classNames); });
}

bool RetryingDataService::IsDerivedClass(WorkspaceConnection& c, const QString& className,
                                         const QString& baseClassName) {
    // Calls that only ask a question go through the same retry as those that write, so a caller
    // need not treat the two kinds differently.
    return RunWithRetry(c, [&] { return Base::IsDerivedClass(c, className, baseClassName); });
}

QString RetryingDataService::TransferObjectResults(WorkspaceConnection& c, const QString& view,
                                                   const QString& kind, const QString& association,
                                                   qint32 sourceCaseOid, qint32 targetCaseOid,
                                                   const std::vector<qint32>& sourceOids,
                                                   const std::vector<qint32>& targetOids) {
    // A repeated transfer starts from the beginning with the full source and target lists; nothing
    // is carried over from the attempt before.
    return RunWithRetry(c, [&] {
        return Base::TransferObjectResults(c, view, kind, association, sourceCaseOid, targetCaseOid,
                                           sourceOids, targetOids);
    });
}

qint32 RetryingDataService::CreateDiagram(WorkspaceConnection& c, const QString& name,
                                          qint32 caseOid, int sheetSizeCode, double value) {
    return RunWithRetry(
        c, [&] { return Base::CreateDiagram(c, name, caseOid, sheetSizeCode, value); });
}

qint32 RetryingDataService::CreateSymbolGraphic(WorkspaceConnection& c, qint32 diagramOid,
                                                qint32 objectOid, double x, double y, double scale,
                                                double rotate, qint32 flags, const QString& symbol,
                                                double labelX, double labelY) {
    return RunWithRetry(c, [&] {
        return Base::CreateSymbolGraphic(c, diagramOid, objectOid, x, y, scale, rotate, flags,
                                         symbol, labelX, labelY);
    });
}

qint32 RetryingDataService::CreateConnectorGraphic(WorkspaceConnection& c, qint32 diagramOid,
                                                   qint32 objectOid, double labelX, double labelY,
                                                   const ConnectorPoints& points) {
    return RunWithRetry(c, [&] {
        return Base::CreateConnectorGraphic(c, diagramOid, objectOid, labelX, labelY, points);
    });
}

WorkspaceList<DiagramRecord> RetryingDataService::GetDiagrams(WorkspaceConnection& c,
                                                              qint32 simCaseOid) {
    return RunWithRetry(c, [&] { return Base::GetDiagrams(c, simCaseOid); });
}

void RetryingDataService::SetConnectivity(WorkspaceConnection& c, qint32 streamOid,
                                          qint32 fromBlockOid, qint32 toBlockOid,
                                          const QString& fromPort, const QString& toPort) {
    RunWithRetry(c, [&] {
        Base::SetConnectivity(c, streamOid, fromBlockOid, toBlockOid, fromPort, toPort);
    });
}

void RetryingDataService::LinkStreams(WorkspaceConnection& c, qint32 firstStreamOid,
                                      qint32 secondStreamOid, const QString& kind) {
    RunWithRetry(c, [&] { Base::LinkStreams(c, firstStreamOid, secondStreamOid, kind); });
}

std::vector<RowAnswer> RetryingDataService::CreateSymbolGraphics(
    WorkspaceConnection& c, qint32 diagramOid, const std::vector<SymbolGraphicRow>& rows) {
    // The retry encloses the whole list, not the single row. If an attempt is lost while at row 7
    // of 10, the next begins at row 1, and the caller gets the answers of that attempt only.
    // Retrying row by row would split what the base call keeps in one transaction.
    return RunWithRetry(c, [&] { return Base::CreateSymbolGraphics(c, diagramOid, rows); });
}

std::vector<RowAnswer> RetryingDataService::CreateConnectorGraphics(
    WorkspaceConnection& c, qint32 diagramOid, const std::vector<ConnectorGraphicRow>& rows) {
    return RunWithRetry(c, [&] { return Base::CreateConnectorGraphics(c, diagramOid, rows); });
}

std::vector<RowAnswer> RetryingDataService::SetConnectivityRows(
    WorkspaceConnection& c, const std::vector<StreamConnectivityRow>& rows) {
    return RunWithRetry(c, [&] { return Base::SetConnectivityRows(c, rows); });
}

qint32 RetryingObjectService::CreateWorkspaceObject(WorkspaceConnection& c,
                                                    const QString& className, const QString& name) {
    // Base stands for the data service, so the object service is named in full from here on. The
    // class lookup, the insert and the audit entry all lie inside the lambda and are done anew at
    // each attempt.
    return RunWithRetry(
        c, [&] { return QuillonObjectService::CreateWorkspaceObject(c, className, name); });
}

void RetryingObjectService::DeleteWorkspaceObjects(WorkspaceConnection& c,
                                                   const std::vector<qint32>& oids) {
    // The audit entries are written in the same transaction as the deletion, so an attempt that
    // does not commit adds none to the log.
    RunWithRetry(c, [&] { QuillonObjectService::DeleteWorkspaceObjects(c, oids); });
}

QString RetryingObjectService::RunObjectMethod(WorkspaceConnection& c, const QString& method,
                                               qint32 oid, QWidget* window, qint32 caseOid,
                                               qint32 flags, const QStringList& parameters) {
    // Both the start of the transaction and its Commit happen inside the lambda, so a conflict
    // that shows up only at the commit still reaches RunWithRetry. An unknown method name raises
    // its Failure in there as well.
    return RunWithRetry(c, [&] {
        return QuillonObjectService::RunObjectMethod(c, method, oid, window, caseOid, flags,
                                                     parameters);
    });
}

}  // namespace quillon
