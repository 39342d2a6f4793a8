/*
 * Answers which classes are mapped to which, by joining rows of class_mappings with the
 * inheritance held in the catalog. GetMappedClassNames widens the stored names downwards to
 * derived classes, while GetClassMappings walks upwards from each requested class, so that a
 * mapping stored for a base serves its derived classes too. Each public method takes a
 * ReadSnapshot before it reads, and none of them writes.
 */
#include "external/Failure.h"
#include "quillon/engine/QuillonConnection.h"
#include "quillon/engine/QuillonDataService.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QSet>

namespace quillon {

namespace {
// The class and its bases, nearest first.
QStringList ChainOf(const ClassCatalog& catalog, const QString& className) {
    // The contains test ends the walk on a cycle: with A based on B and B on A, the chain is A, B.
    // An unknown class gives an empty chain.
    QStringList chain;
    const ClassInfo* info = catalog.Find(className);
    while (info && !chain.contains(info->Name)) {
        chain << info->Name;
        info = info->BaseClass.isEmpty() ? nullptr : catalog.Find(info->BaseClass);
    }
    return chain;
}
}  // namespace

// A class derived from a mapped source class counts as a source class too:
// its objects may be mapped as its base's are.
WorkspaceList<QString> QuillonDataService::GetMappedClassNames(
    WorkspaceConnection& connection, const QString& view, const QString& kind,
    const QString& access, const QString& className, const QString& association) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    const ReadSnapshot snapshot(db);
    // Only "W" selects the target side; any other text, an empty one included, selects the source
    // side.
    const bool sourceSide = access != QLatin1String("W");
    const QString sql = sourceSide ? QStringLiteral(
                                         "SELECT DISTINCT source_class FROM class_mappings"
                                         " WHERE association = ? AND kind = ?"
                                         " ORDER BY source_class")
                                   : QStringLiteral(
                                         "SELECT DISTINCT target_class FROM class_mappings"
                                         " WHERE association = ? AND kind = ?"
                                         " ORDER BY target_class");
    // Kept as a list to preserve the order: each stored name is followed by its derived classes,
    // so the whole is not sorted by name. The contains tests are needed because a derived class
    // may also have a row of its own.
    QStringList names;
    for (const auto& row : db.Rows(sql, {association, kind})) {
        const QString name = row[0].toString();
        if (!names.contains(name)) names << name;
        // Applies to both sides, so target names are widened by their derived classes as well.
        for (const QString& derived : db.Catalog().DerivedClasses(name))
            if (!names.contains(derived)) names << derived;
    }
    WorkspaceList<QString> answer;
    // Filtering comes after the widening, so a className is found even if only its base is stored
    // in a mapping. An empty className lets every name through.
    for (const QString& name : names)
        if (className.isEmpty() || name == className) answer.Add(name);
    return answer;
}

WorkspaceList<ClassMappingRecord> QuillonDataService::GetClassMappings(
    WorkspaceConnection& connection, const QString& view, const QString& kind,
    const QString& association, const WorkspaceList<QString>& classNames) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    const ReadSnapshot snapshot(db);
    const ClassCatalog& catalog = db.Catalog();
    WorkspaceList<ClassMappingRecord> answer;
    for (const QString& name : classNames) {
        const ClassInfo* info = catalog.Find(name);
        // One unknown name fails the whole call, and the records gathered so far are dropped.
        if (!info) throw Failure(KelvoError(QStringLiteral("Class %1 does not exist").arg(name)));
        ClassMappingRecord record;
        record.Name = info->Name;
        record.DisplayName = info->DisplayName;
        // Shared by the whole chain of one requested class and started afresh for the next.
        QSet<QString> seen;
        // Nearest first matters: if a class and its base both map to the same target, the class's
        // own row is met first and its multi_mappable counts.
        for (const QString& source : ChainOf(catalog, name)) {
            for (const auto& row : db.Rows(QStringLiteral("SELECT target_class, multi_mappable FROM"
                                                          " class_mappings WHERE association = ?"
                                                          " AND kind = ? AND source_class = ?"
                                                          " ORDER BY target_class"),
                                           {association, kind, source})) {
                const QString target = row[0].toString();
                if (seen.contains(target)) continue;
                seen.insert(target);
                MappableClassRecord mappable;
                mappable.Name = target;
                mappable.IsMultiMappable = row[1].toInt() != 0;
                // A target without a catalog entry is still listed, with its name standing in for
                // the display name.
                const ClassInfo* targetInfo = catalog.Find(target);
                mappable.DisplayName = targetInfo ? targetInfo->DisplayName : target;
                // Lists derived classes at every depth, in name order, since DerivedClasses
                // follows whole chains and sorts.
                for (const QString& derived : catalog.DerivedClasses(target)) {
                    const ClassInfo* derivedInfo = catalog.Find(derived);
                    mappable.DerivedClasses.Add(
                        {derived, derivedInfo ? derivedInfo->DisplayName : derived});
                }
                record.Mappable.Add(std::move(mappable));
            }
        }
        // Added even when no mapping was found, so the answer has one record per requested name,
        // in the same order.
        answer.Add(std::move(record));
    }
    return answer;
}

bool QuillonDataService::IsDerivedClass(WorkspaceConnection& connection, const QString& className,
                                        const QString& baseClassName) {
    WorkspaceDatabase& db = AsQuillon(connection).Database();
    const ReadSnapshot snapshot(db);
    // Equal names are not enough: the base has to be reached in at least one step.
    return db.Catalog().IsDerived(className, baseClassName);
}

}  // namespace quillon
