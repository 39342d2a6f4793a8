/*
 * Builds the SQL that lays out a workspace, as lists of statements for the caller to run in order.
 * SchemaStatements gives the whole layout for a new workspace: the version 1 tables and indexes,
 * followed by the steps of the later versions. SchemaStepStatements gives the step that leads to
 * one version. Since a new workspace takes in the same steps, it ends up with the same indexes as
 * one brought forward step by step. The dialect adapts each statement to its database; nothing is
 * executed here.
 */
#include "quillon/engine/WorkspaceSchema.h"

#include "quillon/engine/SqlDialect.h"
#include "quillon/engine/WorkspaceFile.h"

namespace quillon {

// The order of the list is part of its meaning. A table comes after the tables its foreign keys
// name, because a server such as PostgreSQL refuses a reference to a table that does not exist
// yet: classes precedes objects, objects and process_cases precede results, and diagram_connectors
// precedes connector_points. An index likewise follows its table. Put a new table below everything
// it refers to.
QStringList SchemaStatements(const SqlDialect& dialect) {
    // Goes after the closing parenthesis of each table whose primary key spans several columns;
    // tables with a single key column do without it. A new table with a composite key should
    // follow suit.
    const QString compositeKey = dialect.CompositeKeyTableSuffix();
    // The foreign keys decide what a deletion takes along, where the connection enforces them.
    // Deleting a diagram removes its connectors, and through them their points. Deleting an object
    // removes its results, mappings and symbols, but a stream that merely starts or ends there
    // keeps its connectivity row with that end set to NULL. A class that objects still use cannot
    // be deleted, as that reference has no ON DELETE action. Columns without a reference, such as
    // objects.parent_oid, diagrams.case_oid and audit_log.oid, keep their value when the row they
    // name goes, so audit entries outlive their objects.
    QStringList statements = {
        QStringLiteral("CREATE TABLE schema_version (version INTEGER NOT NULL)"),
        // One OID space for objects, cases, diagrams and graphics.
        QStringLiteral("CREATE TABLE oid_sequence (next_oid INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE classes ("
                       " name TEXT NOT NULL PRIMARY KEY,"
                       " display_name TEXT NOT NULL,"
                       " base_class TEXT NULL REFERENCES classes(name),"
                       " usage TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE attribute_defs ("
                       " class_name TEXT NOT NULL REFERENCES classes(name) ON DELETE CASCADE,"
                       " name TEXT NOT NULL,"
                       " type TEXT NOT NULL,"
                       " unit TEXT NOT NULL,"
                       " enum_values TEXT NOT NULL,"
                       " PRIMARY KEY (class_name, name))") +
            compositeKey,
        QStringLiteral("CREATE TABLE class_mappings ("
                       " association TEXT NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " source_class TEXT NOT NULL REFERENCES classes(name),"
                       " target_class TEXT NOT NULL REFERENCES classes(name),"
                       " multi_mappable INTEGER NOT NULL,"
                       " PRIMARY KEY (association, kind, source_class, target_class))") +
            compositeKey,
        QStringLiteral("CREATE TABLE attribute_maps ("
                       " association TEXT NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " source_attribute TEXT NOT NULL,"
                       " target_attribute TEXT NOT NULL,"
                       " combine TEXT NOT NULL,"
                       " PRIMARY KEY (association, kind, source_attribute))") +
            compositeKey,
        QStringLiteral("CREATE TABLE simulation_classes ("
                       " application TEXT NOT NULL,"
                       " application_class TEXT NOT NULL,"
                       " class_name TEXT NOT NULL REFERENCES classes(name),"
                       " PRIMARY KEY (application, application_class))") +
            compositeKey,
        QStringLiteral("CREATE TABLE process_cases ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " name TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE objects ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " class_name TEXT NOT NULL REFERENCES classes(name),"
                       " name TEXT NOT NULL,"
                       " parent_oid INTEGER NULL,"
                       " editable INTEGER NOT NULL,"
                       " usage TEXT NOT NULL,"
                       " application TEXT NOT NULL,"
                       " application_class TEXT NOT NULL,"
                       " ref_name TEXT NOT NULL,"
                       " modified_at TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX objects_by_application ON objects (application, usage)"),
        QStringLiteral("CREATE INDEX objects_by_parent ON objects (parent_oid)"),
        // component_index 0: a plain attribute; n: the attribute of component n.
        QStringLiteral("CREATE TABLE results ("
                       " oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " case_oid INTEGER NOT NULL REFERENCES process_cases(oid) ON DELETE CASCADE,"
                       " attribute TEXT NOT NULL,"
                       " component_index INTEGER NOT NULL,"
                       " value TEXT NOT NULL,"
                       " PRIMARY KEY (oid, case_oid, attribute, component_index))") +
            compositeKey,
        QStringLiteral("CREATE TABLE run_components ("
                       " position INTEGER NOT NULL PRIMARY KEY,"
                       " oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " ref_name TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE object_mappings ("
                       " association TEXT NOT NULL,"
                       " source_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " target_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " PRIMARY KEY (association, source_oid, target_oid))") +
            compositeKey,
        QStringLiteral("CREATE INDEX object_mappings_by_target ON object_mappings (target_oid)"),
        QStringLiteral("CREATE TABLE simulation_cases ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " name TEXT NOT NULL)"),
        // Members are objects or diagrams, so no key onto objects.
        QStringLiteral(
            "CREATE TABLE simulation_case_members ("
            " case_oid INTEGER NOT NULL REFERENCES simulation_cases(oid) ON DELETE CASCADE,"
            " position INTEGER NOT NULL,"
            " member_oid INTEGER NOT NULL,"
            " PRIMARY KEY (case_oid, position))") +
            compositeKey,
        QStringLiteral("CREATE TABLE diagrams ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " name TEXT NOT NULL,"
                       " case_oid INTEGER NULL,"
                       " sheet_size INTEGER NOT NULL,"
                       " diagram_value DOUBLE PRECISION NOT NULL)"),
        QStringLiteral("CREATE TABLE diagram_symbols ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " diagram_oid INTEGER NOT NULL REFERENCES diagrams(oid) ON DELETE CASCADE,"
                       " object_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " x DOUBLE PRECISION NOT NULL, y DOUBLE PRECISION NOT NULL,"
                       " scale DOUBLE PRECISION NOT NULL, rotate DOUBLE PRECISION NOT NULL,"
                       " flags INTEGER NOT NULL, symbol TEXT NOT NULL,"
                       " label_x DOUBLE PRECISION NOT NULL, label_y DOUBLE PRECISION NOT NULL)"),
        QStringLiteral("CREATE TABLE diagram_connectors ("
                       " oid INTEGER NOT NULL PRIMARY KEY,"
                       " diagram_oid INTEGER NOT NULL REFERENCES diagrams(oid) ON DELETE CASCADE,"
                       " object_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " label_x DOUBLE PRECISION NOT NULL, label_y DOUBLE PRECISION NOT NULL)"),
        // A point the reader did not give has NULL coordinates.
        QStringLiteral("CREATE TABLE connector_points ("
                       " connector_oid INTEGER NOT NULL REFERENCES diagram_connectors(oid)"
                       " ON DELETE CASCADE,"
                       " position INTEGER NOT NULL,"
                       " x DOUBLE PRECISION NULL, y DOUBLE PRECISION NULL,"
                       " PRIMARY KEY (connector_oid, position))") +
            compositeKey,
        QStringLiteral("CREATE TABLE stream_connectivity ("
                       " stream_oid INTEGER NOT NULL PRIMARY KEY REFERENCES objects(oid)"
                       " ON DELETE CASCADE,"
                       " from_oid INTEGER NULL REFERENCES objects(oid) ON DELETE SET NULL,"
                       " to_oid INTEGER NULL REFERENCES objects(oid) ON DELETE SET NULL,"
                       " from_port TEXT NOT NULL, to_port TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE stream_links ("
                       " first_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " second_oid INTEGER NOT NULL REFERENCES objects(oid) ON DELETE CASCADE,"
                       " kind TEXT NOT NULL,"
                       " PRIMARY KEY (first_oid, second_oid))") +
            compositeKey,
        QStringLiteral("CREATE TABLE audit_log ("
                       " entry INTEGER NOT NULL PRIMARY KEY,"
                       " written_at TEXT NOT NULL,"
                       " application TEXT NOT NULL,"
                       " call_name TEXT NOT NULL,"
                       " oid INTEGER NOT NULL,"
                       " write_mode INTEGER NOT NULL)"),
    };
    // Done before the steps are appended, because SchemaStepStatements has already put its own
    // statements through the dialect; moving this below the loop would convert those twice.
    for (QString& statement : statements) statement = dialect.SchemaStatement(statement);
    // Starts at 2 because the list above is version 1. With kSchemaVersion at 2 the loop runs
    // once; at 3 it would add step 2 and then step 3. A schema change therefore belongs in a new
    // step and not in the list above, where workspaces that already exist would miss it.
    for (int version = 2; version <= kSchemaVersion; ++version)
        statements += SchemaStepStatements(dialect, version);
    // The list creates tables and indexes but inserts no rows. Whoever runs it must also store the
    // version, since CheckWorkspaceFile refuses a workspace whose schema_version table is empty.
    return statements;
}

// Gives only the step from the version before to this one, so an upgrade over several versions
// must ask for each in ascending order. A version without a branch here, 1 included, yields an
// empty list and no error: raising kSchemaVersion alone changes nothing in the tables. The step
// does not touch schema_version either, so the caller has to record the new number.
QStringList SchemaStepStatements(const SqlDialect& dialect, int version) {
    QStringList statements;
    // A primary key helps a search only from its leading column. The key of object_mappings starts
    // with association, so a search by source_oid alone needs an index of its own, while
    // stream_links needs one just for second_oid because its key already starts with first_oid. IF
    // NOT EXISTS lets the step run on a workspace that already has some of these indexes.
    if (version == 2)
        // Every column a call looks rows up by, or that a deletion's
        // references point from, so no call scans a table that grows with
        // the plant.
        statements = {
            QStringLiteral("CREATE INDEX IF NOT EXISTS objects_by_class ON objects (class_name)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS object_mappings_by_source ON"
                           " object_mappings (source_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS run_components_by_object ON"
                           " run_components (oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS case_members_by_member ON"
                           " simulation_case_members (member_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS diagram_symbols_by_diagram ON"
                           " diagram_symbols (diagram_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS diagram_symbols_by_object ON"
                           " diagram_symbols (object_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS diagram_connectors_by_diagram ON"
                           " diagram_connectors (diagram_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS diagram_connectors_by_object ON"
                           " diagram_connectors (object_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS connectivity_by_from ON"
                           " stream_connectivity (from_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS connectivity_by_to ON"
                           " stream_connectivity (to_oid)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS stream_links_by_second ON"
                           " stream_links (second_oid)"),
        };
    // Converted in place, so both callers of a step, a new layout or an upgrade, get text that is
    // ready to run and must not convert it again.
    for (QString& statement : statements) statement = dialect.SchemaStatement(statement);
    return statements;
}

}  // namespace quillon
