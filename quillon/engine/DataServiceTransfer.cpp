/*
 * Copies results from source objects onto target objects, or places objects under a parent, in one
 * transaction per call. For a mapping, the targets are first checked against the class rules; the
 * accepted ones then get their source rows, their combined values and a reply record. A target
 * that breaks a rule is answered with an error in its own record while the others go on, whereas a
 * thrown Failure leaves the call before its commit. Rules, attribute maps and known sources are
 * shared through db.Transfer(), and the sources are entered there only after the commit.
 */
#include "external/Failure.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/TransferMemo.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>

namespace quillon {

namespace {
const QString kCrossReference = QStringLiteral("XREFERENCE");
const QString kObjectMapping = QStringLiteral("ObjectMapping");

// The line break after each part keeps different splits apart: {"ab", "c"} and {"a", "bc"} would
// otherwise both give "abc".
QString Key(std::initializer_list<QString> parts) {
    QString key;
    for (const QString& part : parts) key += part + QLatin1Char('\n');
    return key;
}

// Whether a class mapping allows the pair, and with several sources: nullopt
// when no mapping of the association covers it, else its multi-mappable
// flag. Looked up once per class pair in a transfer.
std::optional<bool> MappingRule(WorkspaceDatabase& db, const QString& association,
                                const QString& kind, const QString& sourceClass,
                                const QString& targetClass) {
    auto& rules = db.Transfer().Rules;
    const QString key = Key({association, kind, sourceClass, targetClass});
    // A stored nullopt counts as known too, so a pair without a mapping is not queried again.
    if (const auto known = rules.constFind(key); known != rules.constEnd()) return *known;
    const ClassCatalog& catalog = db.Catalog();
    std::optional<bool> rule;
    for (const auto& row : db.Rows(QStringLiteral("SELECT source_class, target_class,"
                                                  " multi_mappable FROM class_mappings WHERE"
                                                  " association = ? AND kind = ?"),
                                   {association, kind})) {
        // The query leaves the classes out because a row also covers classes derived from the ones
        // it names, which only the catalog can tell.
        if (!catalog.IsOrDerives(sourceClass, row[0].toString())) continue;
        if (!catalog.IsOrDerives(targetClass, row[1].toString())) continue;
        // One multi-mappable row is enough: rows with 0 and 1 give true. A single row with 0 gives
        // false, which still differs from nullopt, as the pair is allowed for one source.
        rule = rule.value_or(false) || row[2].toInt() != 0;
    }
    rules.insert(key, rule);
    return rule;
}

// The association's attribute map for the kind, read once per transfer.
std::vector<AttributeMapEntry> AttributeMap(WorkspaceDatabase& db, const QString& association,
                                            const QString& kind) {
    auto& maps = db.Transfer().Maps;
    const QString key = Key({association, kind});
    auto found = maps.find(key);
    // An empty map is kept as well, so an association without entries costs one query.
    if (found != maps.end()) return *found;
    std::vector<AttributeMapEntry> entries;
    for (const auto& row : db.Rows(QStringLiteral("SELECT source_attribute, target_attribute,"
                                                  " combine FROM attribute_maps WHERE"
                                                  " association = ? AND kind = ?"
                                                  " ORDER BY source_attribute"),
                                   {association, kind}))
        entries.push_back(
            {row[0].toString(), row[1].toString(), row[2].toString() == QLatin1String("Sum")});
    maps.insert(key, entries);
    return entries;
}

// The C locale keeps the decimal point whatever the user's settings, and 15 digits hide binary
// rounding: 0.1 + 0.2 is written as 0.3.
QString FormatNumber(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

// The mapped values for one target: per target attribute (with component
// index), the first source's value, or the total of the sources' values
// where the map says Sum.
std::map<std::pair<QString, int>, QString> MappedValues(WorkspaceDatabase& db,
                                                        const std::vector<AttributeMapEntry>& map,
                                                        const std::vector<qint32>& sources,
                                                        qint32 sourceCase) {
    // With sources 5 and 7 holding "2" and "3" for one attribute, a Sum entry gives "5" and any
    // other entry gives "2", so the order of the sources matters.
    std::map<std::pair<QString, int>, QString> values;
    std::map<std::pair<QString, int>, double> totals;
    for (qint32 source : sources) {
        for (const StoredResult& result : ReadResults(db, source, sourceCase)) {
            for (const AttributeMapEntry& entry : map) {
                if (entry.Source != result.Attribute) continue;
                const auto key = std::make_pair(entry.Target, result.ComponentIndex);
                if (entry.Sum) {
                    // A value that does not read as a number is left out of the total. If none
                    // does, the key never enters totals and the target attribute gets no total.
                    if (auto number = NumberValue(result.Value)) totals[key] += *number;
                } else if (!values.count(key)) {
                    values[key] = result.Value;
                }
            }
        }
    }
    // Totals go in last, so where a Sum entry and a plain entry share a target attribute, the
    // total replaces the first value.
    for (const auto& [key, total] : totals) values[key] = FormatNumber(total);
    return values;
}

// The target's sources in this transfer once the call's are added. The
// first time a transfer reaches a target its earlier mappings are replaced;
// after that they are only added to, so a target reached by several rows
// keeps every source.
std::vector<qint32> AddMappings(WorkspaceDatabase& db, const QString& association, qint32 target,
                                const std::vector<qint32>& sources) {
    // The memo is only read here; the caller enters the returned list after its commit. Until then
    // a second call for the same target would delete the rows just added, so each target may come
    // here once per transaction.
    const auto& known = db.Transfer().TargetSources;
    const auto found = known.constFind(Key({association, QString::number(target)}));
    std::vector<qint32> all;
    if (found == known.constEnd())
        db.Execute(QStringLiteral("DELETE FROM object_mappings WHERE association = ? AND"
                                  " target_oid = ?"),
                   {association, target});
    else
        all = *found;
    for (qint32 source : sources) {
        // Known sources {5, 7} and a call with {7, 9} give {5, 7, 9}, and only 9 gets a new row.
        // Earlier sources stay in front, where their values win.
        if (std::find(all.begin(), all.end(), source) != all.end()) continue;
        all.push_back(source);
        db.Execute(QStringLiteral("INSERT INTO object_mappings (association, source_oid,"
                                  " target_oid) VALUES (?, ?, ?)"),
                   {association, source, target});
    }
    return all;
}

// Loads each object once and keeps the order of first mention: {4, 2, 4} gives objects 4 and 2.
// Callers rely on both, since the first source has a special role and the number of sources
// decides whether a rule must be multi-mappable.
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
    // The chain ends at a parent of 0 or below. The contains test also ends it if the stored
    // parents form a loop, which would otherwise never finish.
    while (next > 0 && !chain.contains(next)) {
        chain.insert(next);
        const auto parent = FindObject(db, next);
        // A parent without a row of its own ends the walk, though its OID stays in the chain.
        next = parent ? parent->Parent : 0;
    }
    return chain;
}

// Sets the parent of each child that may have it and reports the rest, one record per child.
// Refusing the parent itself and whatever lies above it keeps this call from closing a loop: with
// A under B, B cannot be placed under A.
QString LinkChildren(WorkspaceDatabase& db, const StoredObject& parent,
                     const std::vector<StoredObject>& children) {
    QString reply;
    // Linking changes only the children's parents, and never one of these,
    // so the parent's chain stays the same through the call.
    const QSet<qint32> above = SelfAndAncestors(db, parent);
    for (const StoredObject& child : children) {
        QString refusal;
        // This test must come before the one on the chain, which also contains the parent and
        // would answer with the less fitting text.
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
        // An object holds one parent, so a child that already had one is moved.
        db.Execute(QStringLiteral("UPDATE objects SET parent_oid = ? WHERE oid = ?"),
                   {parent.OID, child.OID});
        reply += WriteViewRecord(child.OID, child.Name,
                                 AttElement(QStringLiteral("Parent"), QStringLiteral("Object"),
                                            QString::number(parent.OID)));
    }
    return reply;
}
}  // namespace

// Returns one record per distinct target, holding either what was stored or the reason for
// refusal. Errors in the request as a whole are thrown.
QString QuillonDataService::TransferObjectResults(WorkspaceConnection& connection,
                                                  const QString& view, const QString& kind,
                                                  const QString& association, qint32 sourceCaseOid,
                                                  qint32 targetCaseOid,
                                                  const std::vector<qint32>& sourceOids,
                                                  const std::vector<qint32>& targetOids) {
    QuillonConnection& quillon = AsQuillon(connection);
    WorkspaceDatabase& db = quillon.Database();
    // The branch for XREFERENCE takes sources.front(), which needs a list that is not empty.
    if (sourceOids.empty() || targetOids.empty())
        throw Failure(
            KelvoError(QStringLiteral("A transfer needs at least one source and one "
                                      "target")));
    SqlTransaction transaction(db);
    const std::vector<StoredObject> sources = RequireAll(db, sourceOids);
    const std::vector<StoredObject> targets = RequireAll(db, targetOids);

    QString reply;
    // Remembered by the transfer only once the call is saved.
    std::vector<std::pair<QString, std::vector<qint32>>> reached;
    if (view == kCrossReference) {
        // The first source becomes the parent and the targets its children; kind, association and
        // the two cases play no part.
        reply = LinkChildren(db, sources.front(), targets);
    } else if (view == kObjectMapping) {
        RequireProcessCase(db, sourceCaseOid);
        RequireProcessCase(db, targetCaseOid);
        // Only pairs the class mappings allow are stored and copied.
        std::vector<qint32> callSources;
        for (const StoredObject& source : sources) callSources.push_back(source.OID);
        // The pointers refer into targets, which is const and outlives them.
        std::vector<const StoredObject*> accepted;
        for (const StoredObject& target : targets) {
            QString refusal;
            if (!target.Editable) refusal = QStringLiteral("The object is locked");
            for (const StoredObject& source : sources) {
                // The first refusal stands for the whole target: one source that does not fit
                // keeps the others from being mapped too, and a locked target needs no rule
                // lookup.
                if (!refusal.isEmpty()) break;
                // A rule of false passes with one source in the call. With two or more, the pair
                // of each source and the target must be multi-mappable.
                const auto rule = MappingRule(db, association, kind, source.Class, target.Class);
                if (!rule)
                    refusal = QStringLiteral("%1 of class %2 cannot be mapped onto class %3 in %4")
                                  .arg(source.Name, source.Class, target.Class, association);
                else if (sources.size() > 1 && !*rule)
                    refusal = QStringLiteral("Class %1 takes only one %2 of class %3")
                                  .arg(target.Class, kind, source.Class);
            }
            if (!refusal.isEmpty()) {
                // A refused target keeps its stored mappings.
                reply += WriteViewRecord(target.OID, target.Name,
                                         AttElement(QStringLiteral("Mapping"),
                                                    QStringLiteral("Object"), KelvoError(refusal)));
                continue;
            }
            accepted.push_back(&target);
        }
        const std::vector<AttributeMapEntry> map = AttributeMap(db, association, kind);
        for (const StoredObject* target : accepted) {
            // The target's values come from all its sources in this transfer.
            std::vector<qint32> all = AddMappings(db, association, target->OID, callSources);
            QString body;
            if (map.empty())
                body = QStringLiteral("<KelvoWarning Desc=\"%1\"/>")
                           .arg(XmlEscape(QStringLiteral("No attribute map for %1 %2; only the "
                                                         "mapping was stored")
                                              .arg(association, kind)));
            // Values are worked out afresh from all sources rather than added to the stored
            // result. If an earlier call brought source 5 with "2" and this one brings 7 with "3",
            // a Sum stores "5", and repeating the call stores "5" again. An empty map yields no
            // values, leaving just the warning.
            for (const auto& [key, value] : MappedValues(db, map, all, sourceCaseOid)) {
                const AttributeName name{key.first, key.second};
                body += StoreResult(db, *target, targetCaseOid, name.Text(), value);
            }
            reply += WriteViewRecord(target->OID, target->Name, body);
            // The list may be moved away only now, after the values have been read from it.
            reached.emplace_back(Key({association, QString::number(target->OID)}), std::move(all));
        }
    } else {
        throw Failure(
            KelvoError(QStringLiteral("View %1 is not ObjectMapping or XREFERENCE").arg(view)));
    }
    // Refused targets are audited too, and within the transaction, so the entries stand or fall
    // with the changes.
    for (const StoredObject& target : targets)
        db.Audit(quillon.ApplicationName(), QStringLiteral("TransferObjectResults"), target.OID,
                 m_WriteMode);
    transaction.Commit();
    // Were this done before a commit that then failed, the next call would take the target as
    // already reached and leave its old mappings in place.
    for (auto& [key, all] : reached) db.Transfer().TargetSources.insert(key, std::move(all));
    db.EndTransfer();
    return reply;
}

}  // namespace quillon
