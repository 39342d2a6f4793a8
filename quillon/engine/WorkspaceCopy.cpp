#include "quillon/engine/WorkspaceCopy.h"

#include "external/Failure.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WorkspaceSchema.h"

#include <QRegularExpression>

#include <algorithm>

namespace quillon {

namespace {
// The schema's tables in the order they are made, so every table comes
// after the tables it refers to.
QStringList Tables(const SqlDialect& dialect) {
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"));
    QStringList names;
    for (const QString& statement : SchemaStatements(dialect))
        if (auto match = table.match(statement); match.hasMatch()) names << match.captured(1);
    return names;
}
}  // namespace

qint64 CopyWorkspace(const QString& source, const QString& destination) {
    auto from = WorkspaceDatabase::OpenForReading(source);
    auto to = WorkspaceDatabase::Open(destination, true);
    bool done = false;
    qint64 copied = 0;
    try {
        ReadSnapshot snapshot(*from);
        SqlTransaction transaction(*to);
        // Table names come from the schema itself, never from input.
        QStringList tables = Tables(to->Dialect());
        // The new workspace keeps its own schema version; the rest it was
        // made with gives way to the source's rows.
        tables.removeAll(QStringLiteral("schema_version"));
        for (auto it = tables.crbegin(); it != tables.crend(); ++it)
            to->Execute(QStringLiteral("DELETE FROM %1").arg(*it));
        for (const QString& table : tables) {
            const QString select = table == QLatin1String("classes")
                                       ? QStringLiteral(
                                             "SELECT name, display_name, base_class,"
                                             " usage FROM classes")
                                       : QStringLiteral("SELECT * FROM %1").arg(table);
            const auto rows = from->Rows(select);
            if (rows.empty()) continue;
            QStringList marks;
            for (size_t i = 0; i < rows.front().size(); ++i) marks << QStringLiteral("?");
            const QString insert =
                QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(", "));
            // A class refers to its base class, which may come later: the
            // bases are set once every class is there.
            const bool classes = table == QLatin1String("classes");
            for (SqlRow row : rows) {
                // NULL stays NULL (a null text would otherwise be stored empty).
                for (QVariant& value : row)
                    if (value.isNull()) value = QVariant();
                if (classes) row[2] = QVariant();
                to->Execute(insert, row);
                ++copied;
            }
            if (classes)
                for (const auto& row : rows)
                    if (!row[2].isNull())
                        to->Execute(
                            QStringLiteral("UPDATE classes SET base_class = ? WHERE name = ?"),
                            {row[2], row[0]});
        }
        for (const QString& statement : to->Dialect().AfterCopyStatements()) to->Execute(statement);
        transaction.Commit();
        done = true;
    } catch (const Failure& failure) {
        to.reset();
        DialectFor(destination)->DiscardCreated();
        throw Failure(KelvoError(
            QStringLiteral("The workspace %1 could not be copied to %2: %3")
                .arg(from->Path(), DialectFor(destination)->DisplayName(), failure.Description())));
    }
    (void)done;
    return copied;
}

}  // namespace quillon
