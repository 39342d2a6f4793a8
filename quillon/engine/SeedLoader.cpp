/*
 * Reads a JSON seed, checks it member by member and writes it to a newly created workspace
 * database as it goes. Small readers fetch typed members and throw a fault with the JSON path when
 * one is wrong; the writer carries that path down through each section. Sections are written in a
 * fixed order, because later ones look up the classes and process cases of earlier ones. The entry
 * function wraps the load in one transaction, adds the seed file's name to a fault and discards
 * what was created when anything throws.
 */
#include "quillon/engine/SeedLoader.h"

#include "external/Failure.h"
#include "quillon/engine/ClassCatalog.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/ServerAddress.h"
#include "quillon/engine/SqlDialect.h"
#include "quillon/engine/SqlTransaction.h"
#include "quillon/engine/WorkspaceDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace quillon {

namespace {

// A fault in the seed at a JSON path.
struct SeedFault {
    // Starts at "$" for the root, as in "$.objects[0].class".
    QString Path;
    QString Message;
};

// Leaves the whole load at once, so the first fault found is the one reported.
// CreateWorkspaceFromSeed catches it and puts the seed file's name in front.
[[noreturn]] void Fault(const QString& path, const QString& message) {
    throw SeedFault{path, message};
}

// Member("$", "classes") gives "$.classes", and Element of that with index 2 gives "$.classes[2]".
// Keys go in as they are, without quoting.
QString Member(const QString& path, const QString& key) {
    return path + QLatin1Char('.') + key;
}
QString Element(const QString& path, qsizetype index) {
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

// Refuses members outside the list. Without this a misspelt optional member would be passed over
// and its default used without a word.
void OnlyKeys(const QJsonObject& object, const QString& path, const QStringList& allowed) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.contains(it.key()))
            Fault(Member(path, it.key()),
                  QStringLiteral("unknown member (expected one of %1)").arg(allowed.join(", ")));
}

QJsonObject ObjectAt(const QJsonValue& value, const QString& path) {
    if (!value.isObject()) Fault(path, QStringLiteral("expected an object"));
    return value.toObject();
}

// A missing member counts as an empty array, so callers can loop without a test. An explicit null
// is not undefined and is refused like any other wrong type.
QJsonArray ArrayOf(const QJsonObject& object, const QString& key, const QString& path) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return {};
    if (!value.isArray()) Fault(Member(path, key), QStringLiteral("expected an array"));
    return value.toArray();
}

// A required text must hold more than white space, yet it is returned untrimmed. An optional one
// falls back only when the member is missing: "displayName": "" yields the empty text, not the
// class name.
QString Text(const QJsonObject& object, const QString& key, const QString& path, bool required,
             const QString& fallback = QString()) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        if (required) Fault(Member(path, key), QStringLiteral("is required"));
        return fallback;
    }
    if (!value.isString()) Fault(Member(path, key), QStringLiteral("expected a text"));
    const QString text = value.toString();
    if (required && text.trimmed().isEmpty())
        Fault(Member(path, key), QStringLiteral("must not be empty"));
    return text;
}

// Only a missing member takes the fallback; null, 0 or "true" are faults.
bool Flag(const QJsonObject& object, const QString& key, const QString& path, bool fallback) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) return fallback;
    if (!value.isBool()) Fault(Member(path, key), QStringLiteral("expected true or false"));
    return value.toBool();
}

// Writes one seed into the database it is given. It keeps what it has met so far in its fields, so
// an instance serves a single Load. Committing is left to the caller, since a fault can come after
// many rows have been written.
class SeedWriter {
public:
    explicit SeedWriter(WorkspaceDatabase& db) : m_Db(db) {}

    // The order of the calls matters: mappings and simulation classes check their class names
    // against the classes table, and the results of objects refer to process cases by name. Each
    // section may be missing, but format and version may not.
    void Load(const QJsonObject& root) {
        const QString path = QStringLiteral("$");
        OnlyKeys(root, path,
                 {"format", "version", "description", "classes", "classMappings", "attributeMaps",
                  "simulationClasses", "processCases", "objects"});
        if (Text(root, "format", path, true) != QLatin1String("quillon-seed"))
            Fault(Member(path, "format"), QStringLiteral("expected \"quillon-seed\""));
        const QJsonValue version = root.value("version");
        // toInt gives 0 for a number that is not whole, so 1.5 is refused along with 2 and "1".
        if (!version.isDouble() || version.toInt() != 1)
            Fault(Member(path, "version"), QStringLiteral("expected 1"));
        Classes(ArrayOf(root, "classes", path), Member(path, "classes"));
        // The classes were written with plain SQL, past the catalog. It has to be dropped here
        // because Object later takes each class's usage from it.
        m_Db.InvalidateCatalog();
        ClassMappings(ArrayOf(root, "classMappings", path), Member(path, "classMappings"));
        AttributeMaps(ArrayOf(root, "attributeMaps", path), Member(path, "attributeMaps"));
        SimulationClasses(ArrayOf(root, "simulationClasses", path),
                          Member(path, "simulationClasses"));
        ProcessCases(ArrayOf(root, "processCases", path), Member(path, "processCases"));
        const QJsonArray objects = ArrayOf(root, "objects", path);
        // Top-level objects get 0 as their parent; Object calls itself for the levels below.
        for (qsizetype i = 0; i < objects.size(); ++i)
            Object(objects[i], Element(Member(path, "objects"), i), 0);
    }

private:
    // Asks the table rather than m_SeedClasses, so a class that was in the database before the
    // seed counts as well.
    bool ClassExists(const QString& name) {
        return m_Db.Scalar(QStringLiteral("SELECT name FROM classes WHERE name = ?"), {name})
            .isValid();
    }

    // Works in two passes. The first writes each class without its base and notes the base by
    // name; the second checks and sets the bases. A class may therefore name a base that comes
    // later in the array.
    void Classes(const QJsonArray& classes, const QString& path) {
        QHash<QString, QString> bases;
        // Path of each "base" member, kept because the second pass no longer knows the array index
        // a fault should name.
        QHash<QString, QString> basePaths;
        for (qsizetype i = 0; i < classes.size(); ++i) {
            const QString at = Element(path, i);
            const QJsonObject entry = ObjectAt(classes[i], at);
            OnlyKeys(entry, at, {"name", "displayName", "base", "usage", "attributes"});
            const QString name = Text(entry, "name", at, true);
            const QString display = Text(entry, "displayName", at, false, name);
            const QString base = Text(entry, "base", at, false);
            const QString usage = Text(entry, "usage", at, true);
            // Twice in one seed is a fault, whereas a class that only the database already had is
            // updated below. The set tells the two apart, as the table alone could not.
            if (m_SeedClasses.contains(name))
                Fault(Member(at, "name"), QStringLiteral("class %1 is defined twice").arg(name));
            m_SeedClasses.insert(name);
            // The update leaves base_class alone, so an existing class for which the seed gives no
            // base keeps the one it has.
            if (ClassExists(name))
                m_Db.Execute(QStringLiteral("UPDATE classes SET display_name = ?, usage = ? WHERE"
                                            " name = ?"),
                             {display, usage, name});
            else
                m_Db.Execute(QStringLiteral("INSERT INTO classes (name, display_name, base_class,"
                                            " usage) VALUES (?, ?, NULL, ?)"),
                             {name, display, usage});
            // No base and an empty one are treated alike: neither gets an entry, so the second
            // pass does not touch the class.
            if (!base.isEmpty()) {
                bases.insert(name, base);
                basePaths.insert(name, Member(at, "base"));
            }
            // Comes after the class row is written, so the attribute rows refer to a class that is
            // there.
            Attributes(name, ArrayOf(entry, "attributes", at), Member(at, "attributes"));
        }
        // By now each class of the seed has its row, so a base that is not found is truly
        // undefined. The hash has no fixed order: with several bad bases, which one is reported
        // first can vary.
        for (auto it = bases.begin(); it != bases.end(); ++it) {
            if (!ClassExists(it.value()))
                Fault(basePaths.value(it.key()),
                      QStringLiteral("base class %1 is not defined").arg(it.value()));
            // Walk up from the class; meeting it again is a cycle.
            QString walk = it.value();
            // The walk follows the bases given in the seed and ends at a class without one, for
            // which value() returns an empty text. The step limit catches a loop that the start is
            // not part of: with A on B, B on C and C on B, the walk from A goes B, C, B, C, B and
            // stops at step 4, above the three entries. Without the limit it would never end.
            for (int steps = 0; !walk.isEmpty(); ++steps) {
                if (walk == it.key() || steps > bases.size())
                    Fault(basePaths.value(it.key()),
                          QStringLiteral("class %1 would derive from itself").arg(it.key()));
                walk = bases.value(walk);
            }
            m_Db.Execute(QStringLiteral("UPDATE classes SET base_class = ? WHERE name = ?"),
                         {it.value(), it.key()});
        }
    }

    // Adds the attributes of one class. The first bad entry throws, and the rows written before it
    // are left to the caller's transaction.
    void Attributes(const QString& className, const QJsonArray& attributes, const QString& path) {
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            const QString at = Element(path, i);
            const QJsonObject entry = ObjectAt(attributes[i], at);
            OnlyKeys(entry, at, {"name", "type", "unit", "values"});
            const QString name = Text(entry, "name", at, true);
            const QString type = Text(entry, "type", at, true);
            if (!AttributeTypeNames().contains(type))
                Fault(Member(at, "type"), QStringLiteral("%1 is not one of %2")
                                              .arg(type, AttributeTypeNames().join(", ")));
            QStringList values;
            // Checks each element itself, because toString() would turn a number into an empty
            // text instead of failing. The fault names the array, not the element.
            for (const QJsonValue& value : ArrayOf(entry, "values", at)) {
                if (!value.isString())
                    Fault(Member(at, "values"), QStringLiteral("expected an array of texts"));
                values << value.toString();
            }
            // Only Enum must have values; other types may give them, and they are stored just the
            // same.
            if (type == QLatin1String("Enum") && values.isEmpty())
                Fault(Member(at, "values"), QStringLiteral("an Enum attribute needs its values"));
            // The look-up sees the rows inserted by earlier turns of this loop, and also
            // attributes an existing class had before. Both are reported as defined twice, so a
            // seed can add attributes to such a class but not redefine them.
            if (m_Db.Scalar(QStringLiteral("SELECT name FROM attribute_defs WHERE class_name = ?"
                                           " AND name = ?"),
                            {className, name})
                    .isValid())
                Fault(Member(at, "name"),
                      QStringLiteral("attribute %1 is defined twice").arg(name));
            // The values share one column, one to a line: ["low", "high"] is stored as "low", a
            // line feed, "high".
            m_Db.Execute(QStringLiteral("INSERT INTO attribute_defs (class_name, name, type, unit,"
                                        " enum_values) VALUES (?, ?, ?, ?, ?)"),
                         {className, name, type, Text(entry, "unit", at, false),
                          values.join(QLatin1Char('\n'))});
        }
    }

    // Reads a required class name and makes sure the class has a row, so callers can store it as a
    // reference. It depends on Classes having run first.
    QString KnownClass(const QJsonObject& entry, const QString& key, const QString& at) {
        const QString name = Text(entry, key, at, true);
        if (!ClassExists(name))
            Fault(Member(at, key), QStringLiteral("class %1 is not defined").arg(name));
        return name;
    }

    // Compared exactly, so "stream" is refused.
    static QString Kind(const QJsonObject& entry, const QString& at) {
        const QString kind = Text(entry, "kind", at, true);
        if (kind != QLatin1String("Stream") && kind != QLatin1String("Block"))
            Fault(Member(at, "kind"), QStringLiteral("expected Stream or Block"));
        return kind;
    }

    // Stores which classes an association pairs. Both ends must exist already.
    void ClassMappings(const QJsonArray& mappings, const QString& path) {
        for (qsizetype i = 0; i < mappings.size(); ++i) {
            const QString at = Element(path, i);
            const QJsonObject entry = ObjectAt(mappings[i], at);
            OnlyKeys(entry, at, {"association", "kind", "source", "target", "multiMappable"});
            const QString association = Text(entry, "association", at, true);
            const QString kind = Kind(entry, at);
            const QString source = KnownClass(entry, "source", at);
            const QString target = KnownClass(entry, "target", at);
            // All four columns make up the key, so one source class may have several targets under
            // the same association and kind. The flag is not part of it: the same pair given again
            // with another multiMappable is still a duplicate.
            if (m_Db.Scalar(QStringLiteral("SELECT source_class FROM class_mappings WHERE"
                                           " association = ? AND kind = ? AND source_class = ?"
                                           " AND target_class = ?"),
                            {association, kind, source, target})
                    .isValid())
                Fault(at, QStringLiteral("this class mapping is given twice"));
            m_Db.Execute(QStringLiteral("INSERT INTO class_mappings (association, kind,"
                                        " source_class, target_class, multi_mappable)"
                                        " VALUES (?, ?, ?, ?, ?)"),
                         {association, kind, source, target,
                          Flag(entry, "multiMappable", at, false) ? 1 : 0});
        }
    }

    // Stores which attribute goes to which. The names are not checked against the attributes of
    // any class, so a misspelt one is accepted here.
    void AttributeMaps(const QJsonArray& maps, const QString& path) {
        for (qsizetype i = 0; i < maps.size(); ++i) {
            const QString at = Element(path, i);
            const QJsonObject entry = ObjectAt(maps[i], at);
            OnlyKeys(entry, at, {"association", "kind", "source", "target", "combine"});
            const QString association = Text(entry, "association", at, true);
            const QString kind = Kind(entry, at);
            const QString source = Text(entry, "source", at, true);
            // Without a target the attribute maps to its own name.
            const QString target = Text(entry, "target", at, false, source);
            const QString combine = Text(entry, "combine", at, false, QStringLiteral("First"));
            if (combine != QLatin1String("First") && combine != QLatin1String("Sum"))
                Fault(Member(at, "combine"), QStringLiteral("expected First or Sum"));
            // The target is left out of the key: a source is mapped once per association and kind,
            // while several sources may share one target.
            if (m_Db.Scalar(QStringLiteral("SELECT source_attribute FROM attribute_maps WHERE"
                                           " association = ? AND kind = ? AND"
                                           " source_attribute = ?"),
                            {association, kind, source})
                    .isValid())
                Fault(Member(at, "source"),
                      QStringLiteral("attribute %1 is mapped twice").arg(source));
            m_Db.Execute(QStringLiteral("INSERT INTO attribute_maps (association, kind,"
                                        " source_attribute, target_attribute, combine)"
                                        " VALUES (?, ?, ?, ?, ?)"),
                         {association, kind, source, target, combine});
        }
    }

    // Ties a class name used by an application to a class of the workspace. The application's own
    // name is taken as it is; only the workspace class has to exist.
    void SimulationClasses(const QJsonArray& entries, const QString& path) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString at = Element(path, i);
            const QJsonObject entry = ObjectAt(entries[i], at);
            OnlyKeys(entry, at, {"application", "applicationClass", "class"});
            const QString application = Text(entry, "application", at, true);
            const QString applicationClass = Text(entry, "applicationClass", at, true);
            const QString name = KnownClass(entry, "class", at);
            // The pair of application and its class is the key, so several pairs may lead to the
            // same workspace class, but one pair cannot lead to two.
            if (m_Db.Scalar(QStringLiteral("SELECT class_name FROM simulation_classes WHERE"
                                           " application = ? AND application_class = ?"),
                            {application, applicationClass})
                    .isValid())
                Fault(at,
                      QStringLiteral("%1 %2 is given twice").arg(application, applicationClass));
            m_Db.Execute(QStringLiteral("INSERT INTO simulation_classes (application,"
                                        " application_class, class_name) VALUES (?, ?, ?)"),
                         {application, applicationClass, name});
        }
    }

    // Takes plain names instead of objects, so the reading helpers for members do not apply and
    // the test for a blank text is made here.
    void ProcessCases(const QJsonArray& cases, const QString& path) {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const QString at = Element(path, i);
            if (!cases[i].isString() || cases[i].toString().trimmed().isEmpty())
                Fault(at, QStringLiteral("expected a process case name"));
            const QString name = cases[i].toString();
            if (m_Cases.contains(name))
                Fault(at, QStringLiteral("process case %1 is given twice").arg(name));
            // The row needs its number before it is written, and the same number is kept under the
            // name for the results of the objects.
            const qint32 oid = m_Db.NextOid();
            m_Db.Execute(QStringLiteral("INSERT INTO process_cases (oid, name) VALUES (?, ?)"),
                         {oid, name});
            m_Cases.insert(name, oid);
        }
    }

    // Writes one object, then its results, then its children by recursion. The parent goes first
    // because its OID is what the children store as their parent.
    void Object(const QJsonValue& value, const QString& at, qint32 parent) {
        const QJsonObject entry = ObjectAt(value, at);
        OnlyKeys(entry, at, {"name", "class", "editable", "children", "results"});
        StoredObject object;
        object.Name = Text(entry, "name", at, true);
        object.Class = KnownClass(entry, "class", at);
        object.Editable = Flag(entry, "editable", at, true);
        object.Parent = parent;
        // The result of Find is used without a test. That rests on KnownClass having just found
        // the class row, and on Load having dropped the catalog after the classes were written.
        object.Usage = m_Db.Catalog().Find(object.Class)->Usage;
        // The OID is known only from here on; StoreResult and the children both need it.
        object.OID = InsertObject(m_Db, object);
        const QJsonValue results = entry.value("results");
        // Missing results are fine, but an explicit null goes on to ObjectAt and is refused.
        if (!results.isUndefined()) {
            const QString resultsAt = Member(at, "results");
            const QJsonObject byCase = ObjectAt(results, resultsAt);
            // The outer keys are process case names and the inner ones attribute names, as in
            // {"Base": {"Flow": 12.5}}.
            for (auto it = byCase.begin(); it != byCase.end(); ++it) {
                const QString caseAt = Member(resultsAt, it.key());
                if (!m_Cases.contains(it.key()))
                    Fault(caseAt, QStringLiteral("process case %1 is not listed in processCases")
                                      .arg(it.key()));
                const QJsonObject values = ObjectAt(it.value(), caseAt);
                for (auto v = values.begin(); v != values.end(); ++v) {
                    const QString valueAt = Member(caseAt, v.key());
                    QString text;
                    // Values are handed on as text. Fifteen significant digits keep 0.1 as "0.1",
                    // where seventeen would give 0.10000000000000001. Booleans, null, arrays and
                    // objects are refused.
                    if (v.value().isString())
                        text = v.value().toString();
                    else if (v.value().isDouble())
                        text = QString::number(v.value().toDouble(), 'g', 15);
                    else
                        Fault(valueAt, QStringLiteral("expected a number or a text"));
                    // StoreResult reports trouble inside the text it returns instead of throwing,
                    // so that text has to be searched for the two markers.
                    const QString att =
                        StoreResult(m_Db, object, m_Cases.value(it.key()), v.key(), text);
                    if (att.contains(QLatin1String("<KelvoError")))
                        Fault(valueAt, QStringLiteral("value %1 does not fit attribute %2 of "
                                                      "class %3")
                                           .arg(text, v.key(), object.Class));
                    // Even a warning ends the load here: a seed may not give a value for an
                    // attribute its class does not define.
                    if (att.contains(QLatin1String("<KelvoWarning")))
                        Fault(valueAt, QStringLiteral("class %1 does not define attribute %2")
                                           .arg(object.Class, v.key()));
                }
            }
        }
        const QJsonArray children = ArrayOf(entry, "children", at);
        for (qsizetype i = 0; i < children.size(); ++i)
            Object(children[i], Element(Member(at, "children"), i), object.OID);
    }

    WorkspaceDatabase& m_Db;
    // Names met in this seed only, used to find duplicates.
    QSet<QString> m_SeedClasses;
    // Process case name to OID, filled by ProcessCases and read by Object.
    QHash<QString, qint32> m_Cases;
};

}  // namespace

// The seed is read, parsed and checked to be an object before the workspace is touched, so an
// unreadable or malformed seed needs no clean-up.
void CreateWorkspaceFromSeed(const QString& seedPath, const QString& workspacePath) {
    QFile file(seedPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(
            QStringLiteral("Cannot read the seed file %1: %2").arg(seedPath, file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Failure(
            QStringLiteral("%1: not valid JSON at offset %2: %3")
                .arg(seedPath, QString::number(parseError.offset), parseError.errorString()));
    if (!document.isObject())
        throw Failure(QStringLiteral("%1: $: expected an object").arg(seedPath));
    // Declared outside the try block because the handlers still need it to discard what was made.
    std::unique_ptr<SqlDialect> dialect = DialectFor(workspacePath);
    // Has to come before the try block: a refusal here must not reach DiscardCreated, as nothing
    // has been created yet.
    if (auto problem = dialect->CheckCreatable()) throw Failure(*problem);
    // What a failure leaves is removed: a new file whole, but on a server
    // only a schema this call made (the schema is made in one transaction,
    // so a failure there leaves nothing).
    bool created = !IsServerWorkspace(workspacePath);
    try {
        // Being local to the try block, the transaction and then the database are destroyed before
        // a handler runs, so this handle is gone when DiscardCreated is called.
        auto db = WorkspaceDatabase::Open(workspacePath, true);
        created = true;
        SqlTransaction transaction(*db);
        SeedWriter(*db).Load(document.object());
        // Reached only when the whole seed went in without a fault.
        transaction.Commit();
    } catch (const SeedFault& fault) {
        if (created) dialect->DiscardCreated();
        throw Failure(QStringLiteral("%1: %2: %3").arg(seedPath, fault.Path, fault.Message));
    } catch (...) {
        if (created) dialect->DiscardCreated();
        // Rethrows the same exception, so a Failure from the database keeps its own text and gets
        // no JSON path.
        throw;
    }
}

}  // namespace quillon
