#include "external/Failure.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QLocale>
#include <QSet>

#include <map>
#include <optional>

namespace quillon {

namespace {
const QString kCrossReference = QStringLiteral("XREFERENCE");
const QString kObjectMapping = QStringLiteral("ObjectMapping");

// Whether a class mapping allows the pair, and with several sources: nullopt
// when no mapping of the association covers it, else its multi-mappable flag.
std::optional<bool> MappingRule(WorkspaceDatabase& db, const QString& association,
                                const QString& kind, const QString& sourceClass,
                                const QString& targetClass) {
    const ClassCatalog& catalog = db.Catalog();
    std::optional<bool> rule;
    for (const auto& row : db.Rows(QStringLiteral("SELECT source_class, target_class,"
                                                  " multi_mappable FROM class_mappings WHERE"
                                                  " association = ? AND kind = ?"),
                                   {association, kind})) {
        if (!catalog.IsOrDerives(sourceClass, row[0].toString())) continue;
        if (!catalog.IsOrDerives(targetClass, row[1].toString())) continue;
        rule = rule.value_or(false) || row[2].toInt() != 0;
    }
    return rule;
}

struct MapEntry {
    QString Source;
    QString Target;
    bool Sum = false;
};

std::vector<MapEntry> AttributeMap(WorkspaceDatabase& db, const QString& association,
                                   const QString& kind) {
    std::vector<MapEntry> entries;
    for (const auto& row : db.Rows(QStringLiteral("SELECT source_attribute, target_attribute,"
                                                  " combine FROM attribute_maps WHERE"
                                                  " association = ? AND kind = ?"
                                                  " ORDER BY source_attribute"),
                                   {association, kind}))
        entries.push_back(
            {row[0].toString(), row[1].toString(), row[2].toString() == QLatin1String("Sum")});
    return entries;
}

QString FormatNumber(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

// The mapped values for one target: per target attribute (with component
// index), the first source's value, or the total of the sources' values
// where the map says Sum.
std::map<std::pair<QString, int>, QString> MappedValues(WorkspaceDatabase& db,
                                                        const std::vector<MapEntry>& map,
                                                        const std::vector<StoredObject>& sources,
                                                        qint32 sourceCase) {
    std::map<std::pair<QString, int>, QString> values;
    std::map<std::pair<QString, int>, double> totals;
    for (const StoredObject& source : sources) {
        for (const StoredResult& result : ReadResults(db, source.OID, sourceCase)) {
            for (const MapEntry& entry : map) {
                if (entry.Source != result.Attribute) continue;
                const auto key = std::make_pair(entry.Target, result.ComponentIndex);
                if (entry.Sum) {
                    if (auto number = NumberValue(result.Value)) totals[key] += *number;
                } else if (!values.count(key)) {
                    values[key] = result.Value;
                }
            }
        }
    }
    for (const auto& [key, total] : totals) values[key] = FormatNumber(total);
    return values;
}

void ReplaceMappings(WorkspaceDatabase& db, const QString& association,
                     const std::vector<qint32>& sources, const std::vector<qint32>& targets) {
    // Each object of the row keeps exactly the partners the row gives it.
    for (qint32 source : sources)
        db.Execute(QStringLiteral("DELETE FROM object_mappings WHERE association = ? AND"
                                  " source_oid = ?"),
                   {association, source});
    for (qint32 target : targets)
        db.Execute(QStringLiteral("DELETE FROM object_mappings WHERE association = ? AND"
                                  " target_oid = ?"),
                   {association, target});
    for (qint32 source : sources)
        for (qint32 target : targets)
            db.Execute(QStringLiteral("INSERT INTO object_mappings (association, source_oid,"
                                      " target_oid) VALUES (?, ?, ?)"),
                       {association, source, target});
}

std::vector<StoredObject> RequireAll(WorkspaceDatabase& db, const std::vector<qint32>& oids) {
    std::vector<StoredObject> objects;
    for (qint32 oid : oids) {
        bool seen = false;
        for (const auto& object : objects) seen = seen || object.OID == oid;
        if (!seen) objects.push_back(RequireObject(db, oid));
    }
    return objects;
}

// The object and every object above it, nearest first.
QSet<qint32> SelfAndAncestors(WorkspaceDatabase& db, const StoredObject& object) {
    QSet<qint32> chain{object.OID};
    qint32 next = object.Parent;
    while (next > 0 && !chain.contains(next)) {
        chain.insert(next);
        const auto parent = FindObject(db, next);
        next = parent ? parent->Parent : 0;
    }
    return chain;
}

QString LinkChildren(WorkspaceDatabase& db, const StoredObject& parent,
                     const std::vector<StoredObject>& children) {
    QString reply;
    // Linking changes only the children's parents, and never one of these,
    // so the parent's chain stays the same through the call.
    const QSet<qint32> above = SelfAndAncestors(db, parent);
    for (const StoredObject& child : children) {
        QString refusal;
        if (child.OID == parent.OID)
            refusal = QStringLiteral("An object cannot be its own parent");
        else if (!child.Editable)
            refusal = QStringLiteral("%1 is locked and cannot be given a parent").arg(child.Name);
        else if (above.contains(child.OID))
            refusal = QStringLiteral("%1 is above %2, so it cannot become its child")
                          .arg(child.Name, parent.Name);
        if (!refusal.isEmpty()) {
            reply += WriteViewRecord(child.OID, child.Name,
                                     AttElement(QStringLiteral("Parent"), QStringLiteral("Object"),
                                                KelvoError(refusal)));
            continue;
        }
        db.Execute(QStringLiteral("UPDATE objects SET parent_oid = ? WHERE oid = ?"),
                   {parent.OID, child.OID});
        reply += WriteViewRecord(child.OID, child.Name,
                                 AttElement(QStringLiteral("Parent"), QStringLiteral("Object"),
                                            QString::number(parent.OID)));
    }
    return reply;
}
}  // namespace

QString QuillonDataService::TransferObjectResults(WorkspaceConnection& connection,
                                                  const QString& view, const QString& kind,
                                                  const QString& association, qint32 sourceCaseOid,
                                                  qint32 targetCaseOid,
                                                  const std::vector<qint32>& sourceOids,
                                                  const std::vector<qint32>& targetOids) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    if (sourceOids.empty() || targetOids.empty())
        throw Failure(
            KelvoError(QStringLiteral("A transfer needs at least one source and one "
                                      "target")));
    SqlTransaction transaction(db);
    const std::vector<StoredObject> sources = RequireAll(db, sourceOids);
    const std::vector<StoredObject> targets = RequireAll(db, targetOids);

    QString reply;
    if (view == kCrossReference) {
        reply = LinkChildren(db, sources.front(), targets);
    } else if (view == kObjectMapping) {
        RequireProcessCase(db, sourceCaseOid);
        RequireProcessCase(db, targetCaseOid);
        // Only pairs the class mappings allow are stored and copied.
        std::vector<qint32> mappedSources;
        for (const StoredObject& source : sources) mappedSources.push_back(source.OID);
        std::vector<qint32> acceptedTargets;
        std::vector<const StoredObject*> accepted;
        for (const StoredObject& target : targets) {
            QString refusal;
            if (!target.Editable) refusal = QStringLiteral("The object is locked");
            for (const StoredObject& source : sources) {
                if (!refusal.isEmpty()) break;
                const auto rule = MappingRule(db, association, kind, source.Class, target.Class);
                if (!rule)
                    refusal = QStringLiteral("%1 of class %2 cannot be mapped onto class %3 in %4")
                                  .arg(source.Name, source.Class, target.Class, association);
                else if (sources.size() > 1 && !*rule)
                    refusal = QStringLiteral("Class %1 takes only one %2 of class %3")
                                  .arg(target.Class, kind, source.Class);
            }
            if (!refusal.isEmpty()) {
                reply += WriteViewRecord(target.OID, target.Name,
                                         AttElement(QStringLiteral("Mapping"),
                                                    QStringLiteral("Object"), KelvoError(refusal)));
                continue;
            }
            acceptedTargets.push_back(target.OID);
            accepted.push_back(&target);
        }
        if (!acceptedTargets.empty())
            ReplaceMappings(db, association, mappedSources, acceptedTargets);
        const std::vector<MapEntry> map = AttributeMap(db, association, kind);
        for (const StoredObject* target : accepted) {
            QString body;
            if (map.empty())
                body = QStringLiteral("<KelvoWarning Desc=\"%1\"/>")
                           .arg(XmlEscape(QStringLiteral("No attribute map for %1 %2; only the "
                                                         "mapping was stored")
                                              .arg(association, kind)));
            for (const auto& [key, value] : MappedValues(db, map, sources, sourceCaseOid)) {
                const AttributeName name{key.first, key.second};
                body += StoreResult(db, *target, targetCaseOid, name.Text(), value);
            }
            reply += WriteViewRecord(target->OID, target->Name, body);
        }
    } else {
        throw Failure(
            KelvoError(QStringLiteral("View %1 is not ObjectMapping or XREFERENCE").arg(view)));
    }
    for (const StoredObject& target : targets)
        db.Audit(quillon.ApplicationName(), QStringLiteral("TransferObjectResults"), target.OID,
                 m_WriteMode);
    transaction.Commit();
    return reply;
}

}  // namespace quillon
