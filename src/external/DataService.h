#pragma once

#include "external/WorkspaceRecords.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

class WorkspaceConnection;

// The rows of the calls below that draw or connect many objects at once.
struct SymbolGraphicRow {
    qint32 ObjectOID = 0;
    double X = 0;
    double Y = 0;
    double Scale = 1;
    double Rotate = 0;
    qint32 Flags = 0;
    QString Symbol;
    double LabelX = 0;
    double LabelY = 0;
};
struct ConnectorGraphicRow {
    qint32 ObjectOID = 0;
    double LabelX = 0;
    double LabelY = 0;
    ConnectorPoints Points;
};
struct StreamConnectivityRow {
    qint32 StreamOID = 0;
    qint32 FromBlockOID = 0;
    qint32 ToBlockOID = 0;
    QString FromPort;
    QString ToPort;
};
// What one row came to: the OID its own call answers (0 for a call that
// answers none), or the failure that call raises.
struct RowAnswer {
    qint32 OID = 0;
    std::optional<Failure> Refused;
};

// Reads and writes of cases, objects, mappings, diagrams and connectivity
// in the open workspace. Every call takes the connection first and raises
// Failure with a description on error; a description that starts with
// "<KelvoError" carries the message in its Desc attribute. Arrays are handed
// in as vectors (element 0 first); answered lists count from 1.
class DataService {
public:
    virtual ~DataService() = default;

    virtual WorkspaceList<SimulationCaseRecord> GetSimulationCases(
        WorkspaceConnection& connection) = 0;
    virtual WorkspaceList<ProcessCaseRecord> GetProcessCases(WorkspaceConnection& connection) = 0;
    // The OID of the new process case.
    virtual qint32 CreateProcessCase(WorkspaceConnection& connection, const QString& name) = 0;
    // Creates the case when OID is -1, otherwise renames it; either way its
    // members become the given OIDs. Answers the case's OID.
    virtual qint32 SaveSimulationCase(WorkspaceConnection& connection, qint32 oid,
                                      const QString& name, const std::vector<qint32>& members) = 0;

    // 1 after a workspace is opened; 0 while bookkeeping values are written.
    virtual int WriteMode() const = 0;
    virtual void SetWriteMode(int mode) = 0;

    // Creates (OID -1, name from the attribute "DbName") or updates the
    // object and stores the values for the process case. Answers the
    // object's OID; reply gets a WriteView record of the error document with
    // one Att per attribute, carrying KelvoError for a refused value and
    // KelvoWarning for an attribute the class does not define.
    virtual qint32 WriteView(WorkspaceConnection& connection, const QString& view,
                             const QString& usage, const QString& applicationClass, qint32 oid,
                             qint32 caseOid, const std::vector<AttributeRow>& attributes,
                             QString& reply) = 0;

    // Objects of a kind ("Stream", "Block", "RunData") seen through a view
    // ("ObjectMapping" or a simulator's name), side ("R", "W" or "") and
    // association; filter element 0, when given, names a simulation case.
    virtual WorkspaceList<WorkspaceObjectRecord> GetObjects(WorkspaceConnection& connection,
                                                            const QString& view,
                                                            const QString& kind,
                                                            const QString& access, qint32 caseOid,
                                                            const QString& association,
                                                            const std::vector<QString>& filter) = 0;
    // Removes the stored mappings of the association from the objects.
    virtual void ClearObjectMappings(WorkspaceConnection& connection, const QString& view,
                                     const QString& kind, qint32 caseOid,
                                     const std::vector<qint32>& oids,
                                     const QString& association) = 0;

    // Source class names with class mappings for the kind and association.
    virtual WorkspaceList<QString> GetMappedClassNames(WorkspaceConnection& connection,
                                                       const QString& view, const QString& kind,
                                                       const QString& access,
                                                       const QString& className,
                                                       const QString& association) = 0;
    virtual WorkspaceList<ClassMappingRecord> GetClassMappings(
        WorkspaceConnection& connection, const QString& view, const QString& kind,
        const QString& association, const WorkspaceList<QString>& classNames) = 0;
    // True when className's chain of base classes reaches baseClassName.
    virtual bool IsDerivedClass(WorkspaceConnection& connection, const QString& className,
                                const QString& baseClassName) = 0;

    // Stores the mappings sources x targets and copies the sources' results
    // (source case) into the targets (target case) through the association's
    // attribute map; view "XREFERENCE" makes the targets children of the
    // first source instead. Answers one WriteView record per target.
    virtual QString TransferObjectResults(WorkspaceConnection& connection, const QString& view,
                                          const QString& kind, const QString& association,
                                          qint32 sourceCaseOid, qint32 targetCaseOid,
                                          const std::vector<qint32>& sourceOids,
                                          const std::vector<qint32>& targetOids) = 0;

    // Answers the new diagram's OID. Sheet size code 0..4 stands for A0..A4.
    virtual qint32 CreateDiagram(WorkspaceConnection& connection, const QString& name,
                                 qint32 caseOid, int sheetSizeCode, double value) = 0;
    // Answers the new symbol's OID.
    virtual qint32 CreateSymbolGraphic(WorkspaceConnection& connection, qint32 diagramOid,
                                       qint32 objectOid, double x, double y, double scale,
                                       double rotate, qint32 flags, const QString& symbol,
                                       double labelX, double labelY) = 0;
    // Answers the new connector's OID.
    virtual qint32 CreateConnectorGraphic(WorkspaceConnection& connection, qint32 diagramOid,
                                          qint32 objectOid, double labelX, double labelY,
                                          const ConnectorPoints& points) = 0;
    // The diagrams the simulation case holds as members, in member order,
    // each with its symbols and connectors in the order they were stored.
    virtual WorkspaceList<DiagramRecord> GetDiagrams(WorkspaceConnection& connection,
                                                     qint32 simCaseOid) = 0;
    // Block OIDs of 0 or less mean no block on that side.
    virtual void SetConnectivity(WorkspaceConnection& connection, qint32 streamOid,
                                 qint32 fromBlockOid, qint32 toBlockOid, const QString& fromPort,
                                 const QString& toPort) = 0;
    virtual void LinkStreams(WorkspaceConnection& connection, qint32 firstStreamOid,
                             qint32 secondStreamOid, const QString& kind) = 0;

    // Many rows of the calls above in one: each row is answered, in order,
    // as its own call would answer it, and stored as that call stores it.
    // Should the workspace fail part-way, the answers end before the first
    // row it did not store, and nothing of that row or a later one is
    // stored (a failure raised: no row is); the caller then makes those
    // rows' own calls. This form makes one call per row.
    virtual std::vector<RowAnswer> CreateSymbolGraphics(WorkspaceConnection& connection,
                                                        qint32 diagramOid,
                                                        const std::vector<SymbolGraphicRow>& rows) {
        return EachRow(rows, [&](const SymbolGraphicRow& r) {
            return CreateSymbolGraphic(connection, diagramOid, r.ObjectOID, r.X, r.Y, r.Scale,
                                       r.Rotate, r.Flags, r.Symbol, r.LabelX, r.LabelY);
        });
    }
    virtual std::vector<RowAnswer> CreateConnectorGraphics(
        WorkspaceConnection& connection, qint32 diagramOid,
        const std::vector<ConnectorGraphicRow>& rows) {
        return EachRow(rows, [&](const ConnectorGraphicRow& r) {
            return CreateConnectorGraphic(connection, diagramOid, r.ObjectOID, r.LabelX, r.LabelY,
                                          r.Points);
        });
    }
    virtual std::vector<RowAnswer> SetConnectivityRows(
        WorkspaceConnection& connection, const std::vector<StreamConnectivityRow>& rows) {
        return EachRow(rows, [&](const StreamConnectivityRow& r) {
            SetConnectivity(connection, r.StreamOID, r.FromBlockOID, r.ToBlockOID, r.FromPort,
                            r.ToPort);
            return qint32(0);
        });
    }

protected:
    template <typename Row, typename Call>
    static std::vector<RowAnswer> EachRow(const std::vector<Row>& rows, Call call) {
        std::vector<RowAnswer> answers(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            try {
                answers[i].OID = call(rows[i]);
            } catch (const Failure& failure) {
                answers[i].Refused = failure;
            } catch (const std::exception& failure) {
                answers[i].Refused = Failure(QString::fromUtf8(failure.what()));
            }
        }
        return answers;
    }
};
