/*
 * Takes one object's attributes through three stages: the table is made and traced, it is written
 * with WriteView and the outcome recorded, and some streams then get a follow-up method call. Both
 * public functions go through WriteObject and differ in which of its two pointers, list or rows,
 * they fill; the other is null. A failure while preparing is reported at once and answers 0, while
 * a failed write becomes an entry in the session's error document and the OID is still answered.
 * StorageFailure is passed on from the write and the follow-up, so callers must be ready for it.
 */
#include "import/ImportPipelineWrite.h"

#include "app/RunSession.h"
#include "external/DataService.h"
#include "external/Failure.h"
#include "external/ObjectService.h"
#include "external/WorkspaceConnection.h"
#include "import/EchoTrace.h"
#include "import/ImportPipelineAttributes.h"

namespace ImportPipeline {

namespace {

// Named as the source for WriteObjectRows too, so both ways in report alike.
const QString kSource = QStringLiteral("WriteObjectResults");

// Goes to the echo file when there is one, otherwise to PlainError.
void ReportPreparationFailure(RunSession& session, qint32 number, const QString& description,
                              qint32 oid, const QString& name) {
    if (session.EchoFileEnabled()) {
        try {
            echo::PreparationError(session.Echo(), number, kSource, description);
        } catch (const std::exception&) {
            // The echo file itself failed, so the report must say that this
            // object was not written.
            session.FormatXMLError(QString(), description, QStringLiteral("WriteView"),
                                   QString::number(oid), name,
                                   QStringLiteral("Failed to transfer object results"));
        }
        return;
    }
    // Number 5 gives "Error(5) from :WriteObjectResults" as the second text.
    session.Reports().PlainError(description, QStringLiteral("Error(") + QString::number(number) +
                                                  QStringLiteral(") from :") + kSource);
}

// The pairs of the rows, as the trace takes them.
QStringList PairsOf(const std::vector<AttributeRow>& rows) {
    QStringList pairs;
    pairs.reserve(qsizetype(rows.size()) * 2);
    // Two rows MW = 18 and T = 25 become the four texts MW, 18, T, 25; the third text of a row is
    // not carried over.
    for (const AttributeRow& row : rows) pairs << row.Name << row.Value;
    return pairs;
}

// The write of the list or, without one, of the rows.
qint32 WriteObject(RunSession& session, qint32 nOID, const QString& strSimulator,
                   const QString& strUsage, const QString& strAppClass, qint32 nCaseID,
                   QStringList* list, std::vector<AttributeRow>* rows, const QString& strName) {
    std::vector<AttributeRow> table;
    try {
        // "Global" stands in for an empty name in traces and reports only; the DbName attribute
        // gets strName as it was given.
        const QString name = strName.isEmpty() ? QStringLiteral("Global") : strName;
        if (list) {
            // Added before the test for an empty list, so a new object without results is still
            // written, with DbName as its one attribute.
            if (nOID == -1) *list << QStringLiteral("DbName") << strName;
            if (list->isEmpty()) return 0;
            echo::ObjectWrite(session.Echo(), nOID, strUsage, name, strSimulator, strAppClass,
                              session.ImportCaseName(), *list);
            table = AttributeTable(*list);
            // Takes the DbName pair off the caller's list again, now that the table holds it: two
            // entries grew to four and are two again.
            if (nOID == -1) list->resize(list->size() - 2);
        } else {
            // The caller's rows are spent from here on and must not be read after the call.
            table = std::move(*rows);
            if (nOID == -1) table.push_back({QStringLiteral("DbName"), strName, QString()});
            if (table.empty()) return 0;
            // Asked first so that the list of pairs is not built for a trace that is off.
            if (session.Echo().Enabled())
                echo::ObjectWrite(session.Echo(), nOID, strUsage, name, strSimulator, strAppClass,
                                  session.ImportCaseName(), PairsOf(table));
        }
    } catch (const Failure& failure) {
        // The name made in the try block is out of scope here, so the "Global" fallback is worked
        // out again.
        ReportPreparationFailure(session, failure.Number(), failure.Description(), nOID,
                                 strName.isEmpty() ? QStringLiteral("Global") : strName);
        return 0;
    } catch (const std::exception& failure) {
        // A plain exception carries no number, so the general application error stands in for it.
        ReportPreparationFailure(session, Failure::kApplicationError,
                                 QString::fromUtf8(failure.what()), nOID,
                                 strName.isEmpty() ? QStringLiteral("Global") : strName);
        return 0;
    }

    // From here failures are recorded, never raised.
    QString reply;
    QString failureText;
    // Keeps the given OID when WriteView throws before assigning, which for a new object means -1
    // is answered.
    qint32 oid = nOID;
    try {
        WorkspaceConnection* connection = session.Connection();
        DataService* data = session.Data();
        // Thrown inside the try block so that it ends as failureText in the error document and the
        // run goes on to the next object.
        if (!connection || !data) throw Failure(QStringLiteral("No workspace is open"));
        oid = data->WriteView(*connection, strSimulator, strUsage, strAppClass, nOID, nCaseID,
                              table, reply);
    } catch (const StorageFailure&) {
        throw;  // the workspace cannot be written: the run ends
    } catch (const Failure& failure) {
        failureText = failure.Description();
    } catch (const std::exception& failure) {
        failureText = QString::fromUtf8(failure.what());
    }
    // A failure to record is swallowed, since the caller still needs the OID of an object that may
    // well have been written.
    try {
        // The server's own record goes in as it is; the texts of a record
        // of our own are made only when there is none.
        if (!reply.isEmpty())
            session.AddXMLErrorText(reply);
        else
            session.FormatXMLError(QString(), failureText, QStringLiteral("WriteView"),
                                   QString::number(oid),
                                   strName.isEmpty() ? QStringLiteral("Global") : strName,
                                   QStringLiteral("Failed to transfer object results"));
    } catch (const std::exception&) {
    }

    // The OID test keeps out a new object whose write threw, as its OID is still -1.
    if (oid > 0 && strSimulator == QLatin1String("Corvane") &&
        strUsage == QLatin1String("Stream")) {
        // What goes wrong here does not change the answer: without an object service or a
        // connection the call is skipped, and exceptions other than StorageFailure are dropped.
        try {
            if (ObjectService* objects = session.Objects())
                if (WorkspaceConnection* connection = session.Connection())
                    objects->RunObjectMethod(*connection, QStringLiteral("CopyLiqToLiq1"), oid,
                                             session.WindowHandle(), nCaseID, 0, QStringList());
        } catch (const StorageFailure&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    return oid;
}

}  // namespace

qint32 WriteObjectResults(RunSession& session, qint32 nOID, const QString& strSimulator,
                          const QString& strUsage, const QString& strAppClass, qint32 nCaseID,
                          QStringList& list, const QString& strName) {
    return WriteObject(session, nOID, strSimulator, strUsage, strAppClass, nCaseID, &list, nullptr,
                       strName);
}

qint32 WriteObjectRows(RunSession& session, qint32 nOID, const QString& strSimulator,
                       const QString& strUsage, const QString& strAppClass, qint32 nCaseID,
                       std::vector<AttributeRow>&& rows, const QString& strName) {
    return WriteObject(session, nOID, strSimulator, strUsage, strAppClass, nCaseID, nullptr, &rows,
                       strName);
}

}  // namespace ImportPipeline
