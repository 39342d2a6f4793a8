/*
 * Renders the changes counted for an import, together with the values refused, as plain text, as
 * JSON or as titled groups of lines. RefusedValues parses the error document first; its result
 * goes with the WorkspaceChanges to Text, Json or Groups, which only read them and do not depend
 * on each other. Text and Groups share ChangeLine, so a changed value is worded alike in both.
 * Their coverage differs: members joining a case and the three row counts appear in the JSON
 * alone.
 */
#include "import/ImportPreview.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <map>

namespace ImportPreview {

namespace {

const QString kNone = QStringLiteral("(none)");

// The quotes keep an empty text, shown as "", apart from a value that is absent, shown as (none).
QString Shown(const std::optional<QString>& value) {
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : kNone;
}

// Component 3 of MW going from 18 to 20 with unit kg in case Base reads: MW(3): "18" -> "20" kg
// [Base]. An empty unit or case name leaves its part out.
QString ChangeLine(const ChangedValue& value) {
    QString line = AttributeName(value) + QStringLiteral(": ") + Shown(value.Old) +
                   QStringLiteral(" -> ") + Shown(value.New);
    if (!value.Unit.isEmpty()) line += QLatin1Char(' ') + value.Unit;
    if (!value.CaseName.isEmpty()) line += QStringLiteral(" [") + value.CaseName + QLatin1Char(']');
    return line;
}

QString ObjectTitle(const QString& kind, const QString& name) {
    return kind.isEmpty() ? name : kind + QLatin1Char(' ') + name;
}

// Absent becomes JSON null and an empty text stays "", the same distinction Shown makes.
QJsonValue JsonText(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray MemberArray(const std::vector<CaseMemberChange>& members) {
    QJsonArray array;
    for (const CaseMemberChange& member : members)
        array.append(QJsonObject{{QStringLiteral("case"), member.CaseName},
                                 {QStringLiteral("oid"), member.MemberOID},
                                 {QStringLiteral("name"), member.MemberName}});
    return array;
}

}  // namespace

QString AttributeName(const ChangedValue& value) {
    // Component 0 means the attribute has no component, so the bare name is used; others get the
    // form ObjectRowBuilder gives its row names.
    if (value.Component == 0) return value.Attribute;
    return value.Attribute + QLatin1Char('(') + QString::number(value.Component) + QLatin1Char(')');
}

// Reads the document once from front to back, remembering the WriteView and the Att it is inside.
// A KelvoError with Desc "too large" inside Att MW of WriteView S1 with OID 12 gives S1, 12, MW,
// an empty Value and "too large".
std::vector<RefusedValue> RefusedValues(const QString& errorXml) {
    std::vector<RefusedValue> refused;
    QXmlStreamReader xml(errorXml);
    QString objectName, oid, attribute;
    bool inWriteView = false;
    // A parse error also makes atEnd true, so a malformed or empty document ends the loop and what
    // was found up to there is returned.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == QLatin1String("WriteView")) {
                inWriteView = true;
                objectName = xml.attributes().value(QStringLiteral("Name")).toString();
                oid = xml.attributes().value(QStringLiteral("OID")).toString();
            } else if (name == QLatin1String("Att")) {
                attribute = xml.attributes().value(QStringLiteral("Name")).toString();
            } else if (name == QLatin1String("KelvoError") && inWriteView && !attribute.isEmpty()) {
                // An error outside an Att names no attribute and is left out. Several errors in
                // one Att give one entry each.
                refused.push_back({objectName, oid, attribute, QString(),
                                   xml.attributes().value(QStringLiteral("Desc")).toString()});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Forgetting the attribute at its end tag keeps a later error of the same WriteView
            // from being put down to it.
            if (xml.name() == QLatin1String("Att")) attribute.clear();
            if (xml.name() == QLatin1String("WriteView")) inWriteView = false;
        }
    }
    return refused;
}

// The order is fixed: objects with changes, objects that only had values refused, process cases,
// simulation cases created, and last the cases that members leave.
std::vector<Group> Groups(const WorkspaceChanges& changes,
                          const std::vector<RefusedValue>& refused) {
    std::vector<Group> groups;
    // Holds positions rather than pointers, because groups may move its elements as it grows.
    std::map<QString, size_t> byName;  // object name -> group, for the refused values
    for (const ChangedObject& object : changes.Objects) {
        Group group;
        group.Title = ObjectTitle(object.Kind, object.Name);
        if (object.Created)
            group.Lines << QStringLiteral("created (class %1)").arg(object.ClassName);
        for (const ChangedValue& value : object.Values) group.Lines << ChangeLine(value);
        // Must come before the push_back, while size() is still the position this group will take.
        // When two objects share a name, emplace keeps the first, and refused values of that name
        // are listed there.
        byName.emplace(object.Name, groups.size());
        groups.push_back(group);
    }
    for (const RefusedValue& value : refused) {
        // Both texts go into one arg call, so a "%2" inside an attribute name is not taken for a
        // placeholder.
        const QString line = QStringLiteral("%1 refused: %2").arg(value.Attribute, value.Reason);
        const auto it = byName.find(value.ObjectName);
        if (it != byName.end()) {
            groups[it->second].Lines << line;
        } else {
            // An object without a group gets one titled by its name alone, as a refused value
            // carries no kind. Entering it here lets further refused values of that object join
            // the same group.
            byName.emplace(value.ObjectName, groups.size());
            groups.push_back({value.ObjectName, {line}});
        }
    }
    for (const QString& name : changes.ProcessCasesCreated)
        groups.push_back({QStringLiteral("Process case ") + name, {QStringLiteral("created")}});
    for (const QString& name : changes.SimulationCasesCreated)
        groups.push_back({QStringLiteral("Simulation case ") + name, {QStringLiteral("created")}});
    // Gathers the leaving members into one group per case, with the cases sorted by name.
    std::map<QString, QStringList> caseLines;
    for (const CaseMemberChange& member : changes.MembersLeaving)
        caseLines[member.CaseName]
            << QStringLiteral("leaves: %1 (OID %2)").arg(member.MemberName).arg(member.MemberOID);
    for (const auto& [caseName, lines] : caseLines)
        groups.push_back({QStringLiteral("Simulation case ") + caseName, lines});
    return groups;
}

// Collects the lines of each section first, because a section's heading gives their number.
QString Text(const WorkspaceChanges& changes, const std::vector<RefusedValue>& refused) {
    QString text;
    QStringList created, changing;
    for (const ChangedObject& object : changes.Objects) {
        if (object.Created) {
            // A new object takes one line with the number of its values; the values themselves are
            // listed by Groups and Json, not here.
            created << QStringLiteral("  %1 (class %2, %3 values)")
                           .arg(ObjectTitle(object.Kind, object.Name), object.ClassName)
                           .arg(object.Values.size());
            continue;
        }
        // One line per value, so the heading counts values rather than objects: two objects with
        // three changes each give 6. An object with no values leaves no line.
        for (const ChangedValue& value : object.Values)
            changing << QStringLiteral("  ") + ObjectTitle(object.Kind, object.Name) +
                            QStringLiteral(": ") + ChangeLine(value);
    }
    // New cases count as created objects: two objects and one process case give "Objects created:
    // 3".
    for (const QString& name : changes.ProcessCasesCreated)
        created << QStringLiteral("  Process case ") + name;
    for (const QString& name : changes.SimulationCasesCreated)
        created << QStringLiteral("  Simulation case ") + name;
    // An empty section still gets its heading, such as "Values refused: 0", so all four are
    // present in every text.
    const auto section = [&text](const QString& title, const QStringList& lines) {
        text += QStringLiteral("%1: %2\n").arg(title).arg(lines.size());
        for (const QString& line : lines) text += line + QLatin1Char('\n');
    };
    section(QStringLiteral("Objects created"), created);
    section(QStringLiteral("Values changing"), changing);
    QStringList leaving;
    for (const CaseMemberChange& member : changes.MembersLeaving)
        leaving << QStringLiteral("  %1 (OID %2) leaves the simulation case %3")
                       .arg(member.MemberName)
                       .arg(member.MemberOID)
                       .arg(member.CaseName);
    section(QStringLiteral("Objects leaving the case"), leaving);
    QStringList refusedLines;
    for (const RefusedValue& value : refused)
        refusedLines
            << QStringLiteral("  %1: %2: %3").arg(value.ObjectName, value.Attribute, value.Reason);
    section(QStringLiteral("Values refused"), refusedLines);
    return text;
}

// Unlike Text, this keeps the values of created objects as well, in the same form as those of
// changed ones.
QJsonDocument Json(const WorkspaceChanges& changes, const std::vector<RefusedValue>& refused) {
    QJsonArray created, changed;
    for (const ChangedObject& object : changes.Objects) {
        QJsonArray values;
        for (const ChangedValue& value : object.Values)
            values.append(QJsonObject{{QStringLiteral("attribute"), AttributeName(value)},
                                      {QStringLiteral("case"), value.CaseName},
                                      {QStringLiteral("old"), JsonText(value.Old)},
                                      {QStringLiteral("new"), JsonText(value.New)},
                                      {QStringLiteral("unit"), value.Unit}});
        // The entry has the same keys in both arrays; only the array it lands in tells a new
        // object from a changed one.
        const QJsonObject entry{{QStringLiteral("oid"), object.OID},
                                {QStringLiteral("name"), object.Name},
                                {QStringLiteral("kind"), object.Kind},
                                {QStringLiteral("class"), object.ClassName},
                                {QStringLiteral("values"), values}};
        (object.Created ? created : changed).append(entry);
    }
    // The oid is the text read from the error document. Value is not written out, as RefusedValues
    // leaves it empty.
    QJsonArray refusedArray;
    for (const RefusedValue& value : refused)
        refusedArray.append(QJsonObject{{QStringLiteral("object"), value.ObjectName},
                                        {QStringLiteral("oid"), value.OID},
                                        {QStringLiteral("attribute"), value.Attribute},
                                        {QStringLiteral("reason"), value.Reason}});
    // Every key is present even when its array is empty or its count is 0, so a reader need not
    // test for missing keys. QJsonObject sorts its keys, so the order here is not the order in the
    // output.
    QJsonObject root{
        {QStringLiteral("created"), created},
        {QStringLiteral("changed"), changed},
        {QStringLiteral("leaving"), MemberArray(changes.MembersLeaving)},
        {QStringLiteral("joining"), MemberArray(changes.MembersJoining)},
        {QStringLiteral("refused"), refusedArray},
        {QStringLiteral("processCasesCreated"),
         QJsonArray::fromStringList(
             QStringList(changes.ProcessCasesCreated.begin(), changes.ProcessCasesCreated.end()))},
        {QStringLiteral("simulationCasesCreated"),
         QJsonArray::fromStringList(QStringList(changes.SimulationCasesCreated.begin(),
                                                changes.SimulationCasesCreated.end()))},
        {QStringLiteral("connectivityRows"), changes.ConnectivityRows},
        {QStringLiteral("streamLinkRows"), changes.StreamLinkRows},
        {QStringLiteral("graphicRows"), changes.GraphicRows},
    };
    return QJsonDocument(root);
}

}  // namespace ImportPreview
