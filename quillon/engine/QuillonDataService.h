/*
 * Offers the cases, views, objects, class mappings and diagrams of a workspace as a data service
 * in two layers. QuillonDataService holds the calls themselves; RetryingDataService overrides
 * those that take a connection and runs the base version of the same call through RunWithRetry.
 * Callers use the one DataService interface either way and pass the connection to each call, so
 * the only state these classes add to the object is the write mode. WriteView answers partly
 * through its reply parameter, the other calls through their return value or not at all.
 */
#pragma once

#include "external/DataService.h"

namespace quillon {

class QuillonConnection;
class WorkspaceDatabase;

// The data service on a Quillon workspace. Every writing call runs in one
// transaction and leaves an entry in the audit log.
class QuillonDataService : public DataService {
public:
    // The connection comes in as the interface type with each call and is not kept in a field
    // here, so one service object can work with several connections in turn.
    WorkspaceList<SimulationCaseRecord> GetSimulationCases(
        WorkspaceConnection& connection) override;
    WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection& connection) override;
    qint32 CreateProcessCase(WorkspaceConnection& connection, const QString& name) override;
    qint32 SaveSimulationCase(WorkspaceConnection& connection, qint32 oid, const QString& name,
                              const std::vector<qint32>& members) override;

    // The mode belongs to the service object and not to a connection, so everyone who shares the
    // object sees the value set last. SetWriteMode stores any int as given, without a range check.
    // RetryingDataService leaves this pair alone: it touches no database, so there is nothing to
    // run again.
    int WriteMode() const override { return m_WriteMode; }
    void SetWriteMode(int mode) override { m_WriteMode = mode; }

    // Answers in two ways, by the returned number and by reply, which is passed by reference and
    // may already hold text when the call starts. An override that runs the call more than once
    // therefore has to put reply back between the runs.
    qint32 WriteView(WorkspaceConnection& connection, const QString& view, const QString& usage,
                     const QString& applicationClass, qint32 oid, qint32 caseOid,
                     const std::vector<AttributeRow>& attributes, QString& reply) override;

    WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection& connection,
                                                    const QString& view, const QString& kind,
                                                    const QString& access, qint32 caseOid,
                                                    const QString& association,
                                                    const std::vector<QString>& filter) override;
    void ClearObjectMappings(WorkspaceConnection& connection, const QString& view,
                             const QString& kind, qint32 caseOid, const std::vector<qint32>& oids,
                             const QString& association) override;

    WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection& connection, const QString& view,
                                               const QString& kind, const QString& access,
                                               const QString& className,
                                               const QString& association) override;
    // The class names come in the same list type that GetMappedClassNames returns, so the result
    // of that call can be passed on here without conversion.
    WorkspaceList<ClassMappingRecord> GetClassMappings(
        WorkspaceConnection& connection, const QString& view, const QString& kind,
        const QString& association, const WorkspaceList<QString>& classNames) override;
    bool IsDerivedClass(WorkspaceConnection& connection, const QString& className,
                        const QString& baseClassName) override;

    // Source stands before target both for the cases and for the oid lists. The types in each pair
    // are the same, so swapped arguments would compile without a warning and turn the direction of
    // the transfer round.
    QString TransferObjectResults(WorkspaceConnection& connection, const QString& view,
                                  const QString& kind, const QString& association,
                                  qint32 sourceCaseOid, qint32 targetCaseOid,
                                  const std::vector<qint32>& sourceOids,
                                  const std::vector<qint32>& targetOids) override;

    qint32 CreateDiagram(WorkspaceConnection& connection, const QString& name, qint32 caseOid,
                         int sheetSizeCode, double value) override;
    // Position, scale and rotation are four doubles in a row, and the label position follows the
    // symbol as two more; the compiler cannot tell them apart, so keep the order in step with the
    // base interface and the override below.
    qint32 CreateSymbolGraphic(WorkspaceConnection& connection, qint32 diagramOid, qint32 objectOid,
                               double x, double y, double scale, double rotate, qint32 flags,
                               const QString& symbol, double labelX, double labelY) override;
    qint32 CreateConnectorGraphic(WorkspaceConnection& connection, qint32 diagramOid,
                                  qint32 objectOid, double labelX, double labelY,
                                  const ConnectorPoints& points) override;
    WorkspaceList<DiagramRecord> GetDiagrams(WorkspaceConnection& connection,
                                             qint32 simCaseOid) override;
    // The from side comes before the to side, first for the blocks and then for the ports; each
    // pair shares one type, so a mix-up goes unnoticed by the compiler.
    void SetConnectivity(WorkspaceConnection& connection, qint32 streamOid, qint32 fromBlockOid,
                         qint32 toBlockOid, const QString& fromPort,
                         const QString& toPort) override;
    void LinkStreams(WorkspaceConnection& connection, qint32 firstStreamOid, qint32 secondStreamOid,
                     const QString& kind) override;
    // The row forms take the whole list in one call and return their answers as one vector. The
    // list is also the unit of a retry: with 5 rows, a second attempt is given all 5 again and not
    // just the ones that were left.
    std::vector<RowAnswer> CreateSymbolGraphics(WorkspaceConnection& connection, qint32 diagramOid,
                                                const std::vector<SymbolGraphicRow>& rows) override;
    std::vector<RowAnswer> CreateConnectorGraphics(
        WorkspaceConnection& connection, qint32 diagramOid,
        const std::vector<ConnectorGraphicRow>& rows) override;
    std::vector<RowAnswer> SetConnectivityRows(
        WorkspaceConnection& connection, const std::vector<StreamConnectivityRow>& rows) override;

private:
    // Private, so RetryingDataService reaches it only through the two inherited accessors. It is 1
    // until SetWriteMode is called.
    int m_WriteMode = 1;
};

// The data service as the program gets it: each call that lost to other
// writers on a server is run again a few times (CallRetry.h).
class RetryingDataService final : public QuillonDataService {
public:
    // One override for each base call that takes a connection. A new call added to
    // QuillonDataService needs its counterpart here and in RetryingServices.cpp; without it the
    // program would still compile, but the inherited version would run once and without a retry.
    // The override keyword makes the compiler reject a signature that has drifted from the base.
    WorkspaceList<SimulationCaseRecord> GetSimulationCases(
        WorkspaceConnection& connection) override;
    WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection& connection) override;
    qint32 CreateProcessCase(WorkspaceConnection& connection, const QString& name) override;
    qint32 SaveSimulationCase(WorkspaceConnection& connection, qint32 oid, const QString& name,
                              const std::vector<qint32>& members) override;
    // Remembers the text the caller put into reply and restores it before each attempt, so the
    // reply never mixes the output of two attempts.
    qint32 WriteView(WorkspaceConnection& connection, const QString& view, const QString& usage,
                     const QString& applicationClass, qint32 oid, qint32 caseOid,
                     const std::vector<AttributeRow>& attributes, QString& reply) override;
    WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection& connection,
                                                    const QString& view, const QString& kind,
                                                    const QString& access, qint32 caseOid,
                                                    const QString& association,
                                                    const std::vector<QString>& filter) override;
    void ClearObjectMappings(WorkspaceConnection& connection, const QString& view,
                             const QString& kind, qint32 caseOid, const std::vector<qint32>& oids,
                             const QString& association) override;
    WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection& connection, const QString& view,
                                               const QString& kind, const QString& access,
                                               const QString& className,
                                               const QString& association) override;
    WorkspaceList<ClassMappingRecord> GetClassMappings(
        WorkspaceConnection& connection, const QString& view, const QString& kind,
        const QString& association, const WorkspaceList<QString>& classNames) override;
    bool IsDerivedClass(WorkspaceConnection& connection, const QString& className,
                        const QString& baseClassName) override;
    QString TransferObjectResults(WorkspaceConnection& connection, const QString& view,
                                  const QString& kind, const QString& association,
                                  qint32 sourceCaseOid, qint32 targetCaseOid,
                                  const std::vector<qint32>& sourceOids,
                                  const std::vector<qint32>& targetOids) override;
    // The number returned is that of the attempt that went through. Running a creating call again
    // is sound only because the base call is a single transaction: an attempt that fails must
    // leave no diagram behind, or the next would add a second one.
    qint32 CreateDiagram(WorkspaceConnection& connection, const QString& name, qint32 caseOid,
                         int sheetSizeCode, double value) override;
    qint32 CreateSymbolGraphic(WorkspaceConnection& connection, qint32 diagramOid, qint32 objectOid,
                               double x, double y, double scale, double rotate, qint32 flags,
                               const QString& symbol, double labelX, double labelY) override;
    qint32 CreateConnectorGraphic(WorkspaceConnection& connection, qint32 diagramOid,
                                  qint32 objectOid, double labelX, double labelY,
                                  const ConnectorPoints& points) override;
    WorkspaceList<DiagramRecord> GetDiagrams(WorkspaceConnection& connection,
                                             qint32 simCaseOid) override;
    void SetConnectivity(WorkspaceConnection& connection, qint32 streamOid, qint32 fromBlockOid,
                         qint32 toBlockOid, const QString& fromPort,
                         const QString& toPort) override;
    void LinkStreams(WorkspaceConnection& connection, qint32 firstStreamOid, qint32 secondStreamOid,
                     const QString& kind) override;
    // The answers come from the last attempt alone, since each attempt builds its own vector and
    // the one of a failed attempt is dropped.
    std::vector<RowAnswer> CreateSymbolGraphics(WorkspaceConnection& connection, qint32 diagramOid,
                                                const std::vector<SymbolGraphicRow>& rows) override;
    std::vector<RowAnswer> CreateConnectorGraphics(
        WorkspaceConnection& connection, qint32 diagramOid,
        const std::vector<ConnectorGraphicRow>& rows) override;
    std::vector<RowAnswer> SetConnectivityRows(
        WorkspaceConnection& connection, const std::vector<StreamConnectivityRow>& rows) override;
};

}  // namespace quillon
