/*
 * Derives new results for one object in one process case from results already stored, and writes
 * them back under other attribute names of the same object. Each calculation makes sure the case
 * exists, gathers its inputs, writes through StoreCheckedResult or StoreResults, and answers a
 * sentence for the user. Missing input gives such a sentence too, while a missing case, a missing
 * object or a refused value is raised as a Failure. Writes made before a Failure are not undone
 * here; that is left to the caller's transaction.
 */
#include "quillon/engine/ObjectMethods.h"

#include "external/Failure.h"
#include "quillon/engine/AttributeTypes.h"
#include "quillon/engine/ObjectStore.h"
#include "quillon/engine/ReplyXml.h"
#include "quillon/engine/WorkspaceDatabase.h"
#include "quillon/engine/WrittenObjectMemo.h"

#include <QLocale>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace quillon {

namespace {
// Fifteen significant digits in the C locale, so the decimal mark is a point whatever the user's
// locale, and binary noise is rounded away: 0.1 + 0.2 is written as 0.3.
QString Number(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

// The case is checked before the object, so when both are missing the case is the one reported.
// The row that comes back gives the later writes the class for type checks and the name for
// messages.
StoredObject WritableObject(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    RequireProcessCase(db, caseOid);
    StoredObject object = RequireObject(db, oid);
    if (!object.Editable)
        throw Failure(KelvoError(QStringLiteral("Object %1 (%2) is locked and cannot be written")
                                     .arg(oid)
                                     .arg(object.Name)));
    return object;
}

// Writes the value; a refusal by the class's attribute type is raised.
void Write(WorkspaceDatabase& db, const StoredObject& object, qint32 caseOid,
           const QString& attribute, const QString& value) {
    // An attribute the class does not define is stored without a check, so false means a defined
    // attribute whose type rejects the value.
    if (!StoreCheckedResult(db, object, caseOid, attribute, value))
        throw Failure(KelvoError(QStringLiteral("Attribute %1 of %2 refused the value %3")
                                     .arg(attribute, object.Name, value)));
}
}  // namespace

QString SumComponents(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    const StoredObject stream = WritableObject(db, oid, caseOid);
    // Keyed by component index, so summing and writing run in index order.
    std::map<int, double> flows;
    for (const StoredResult& result : ReadResults(db, oid, caseOid)) {
        // Index 0 is the attribute without a component and must not enter the sum.
        if (result.Attribute != QLatin1String("COMPFLOW") || result.ComponentIndex < 1) continue;
        // A text that is no number is left out of the total and of the count in the answer.
        if (auto number = NumberValue(result.Value)) flows[result.ComponentIndex] = *number;
    }
    // Returns before any write, so a total stored earlier stays as it was.
    if (flows.empty()) return QStringLiteral("%1 has no component flows").arg(stream.Name);
    double total = 0;
    for (const auto& [index, flow] : flows) total += flow;
    Write(db, stream, caseOid, QStringLiteral("TOTALCOMPFLOW"), Number(total));
    // Guards the division: with a total of zero or below only the total is written, and earlier
    // fractions stay. Flows of 30 and 10 total 40 and give fractions 0.75 and 0.25.
    if (total > 0)
        for (const auto& [index, flow] : flows)
            Write(db, stream, caseOid, QStringLiteral("MOLEFRAC(%1)").arg(index),
                  Number(flow / total));
    return QStringLiteral("%1: %2 component flows total %3")
        .arg(stream.Name, QString::number(flows.size()), Number(total));
}

QString ConditionCurves(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    const StoredObject equipment = WritableObject(db, oid, caseOid);
    // The item itself is the first holder, so its own readings weigh the same as those of the
    // streams.
    std::vector<qint32> holders = {oid};
    // A mapped unit may be at either end of a stream. DISTINCT keeps a stream between two mapped
    // units from being listed twice.
    for (const auto& row : db.Rows(QStringLiteral("SELECT DISTINCT c.stream_oid FROM"
                                                  " stream_connectivity c JOIN object_mappings m"
                                                  " ON (m.source_oid = c.from_oid OR"
                                                  " m.source_oid = c.to_oid) WHERE"
                                                  " m.association = ? AND m.target_oid = ?"
                                                  " ORDER BY c.stream_oid"),
                                   {QStringLiteral("Uo Equipment Transfer"), oid}))
        holders.push_back(row[0].toInt());
    std::vector<double> temperatures, pressures;
    for (qint32 holder : holders) {
        // A holder without a value, or with one that is no number, adds nothing; temperature and
        // pressure are judged apart, so a holder may give just one of them.
        if (auto t = ReadResult(db, holder, caseOid, QStringLiteral("TEMP"), 0))
            if (auto number = NumberValue(*t)) temperatures.push_back(*number);
        if (auto p = ReadResult(db, holder, caseOid, QStringLiteral("PRES"), 0))
            if (auto number = NumberValue(*p)) pressures.push_back(*number);
    }
    QStringList written;
    if (!temperatures.empty()) {
        const auto [low, high] = std::minmax_element(temperatures.begin(), temperatures.end());
        // With a single reading the minimum and the maximum are the same value.
        Write(db, equipment, caseOid, QStringLiteral("OPTEMPMIN"), Number(*low));
        Write(db, equipment, caseOid, QStringLiteral("OPTEMPMAX"), Number(*high));
        Write(db, equipment, caseOid, QStringLiteral("DESIGNTEMP"), Number(*high + 28.0));
        written << QStringLiteral("temperatures");
    }
    if (!pressures.empty()) {
        const auto [low, high] = std::minmax_element(pressures.begin(), pressures.end());
        Write(db, equipment, caseOid, QStringLiteral("OPPRESMIN"), Number(*low));
        Write(db, equipment, caseOid, QStringLiteral("OPPRESMAX"), Number(*high));
        // The two margins meet at 1700, where a tenth is 170. Below that the fixed margin wins, so
        // 1000 gives 1170; above it the factor wins, so 3000 gives 3300.
        Write(db, equipment, caseOid, QStringLiteral("DESIGNPRES"),
              Number(std::max(*high * 1.1, *high + 170.0)));
        written << QStringLiteral("pressures");
    }
    if (written.isEmpty())
        return QStringLiteral("%1: no temperatures or pressures to derive conditions from")
            .arg(equipment.Name);
    return QStringLiteral("%1: conditions from %2").arg(equipment.Name, written.join(" and "));
}

namespace {
// The results whose name begins with LIQ, in the order of the key (the
// stored texts' bytes, then the component index), from what the unit's
// last write of this new object stored; nullopt when that is not known, a
// name's order could differ from the bytes' order, or a text would not read
// back as it was written.
std::optional<std::vector<StoredResult>> RememberedLiquidResults(const WrittenObjectMemo& memo) {
    // One unsuitable entry gives up the whole list, not just that entry, and the caller then reads
    // all of them from the database.
    std::vector<StoredResult> liquid;
    for (const NewResults::Entry& result : memo.Results) {
        // Inline: this looks at every result of every stream.
        const QString& name = result.Attribute;
        if (name.size() < 3 || name.at(0) != u'L' || name.at(1) != u'I' || name.at(2) != u'Q')
            continue;
        for (const QChar c : result.Attribute)
            if (c.unicode() >= 0x80) return std::nullopt;
        if (!ReadsBackExactly(result.Attribute) || !ReadsBackExactly(result.Value))
            return std::nullopt;
        liquid.push_back({result.Attribute, result.ComponentIndex, result.Value});
    }
    // All names are ASCII by now, so comparing UTF-16 units gives the order of the stored bytes.
    // The index is compared as a number: 2 comes before 10.
    std::sort(liquid.begin(), liquid.end(), [](const StoredResult& a, const StoredResult& b) {
        const int order = QString::compare(a.Attribute, b.Attribute, Qt::CaseSensitive);
        return order != 0 ? order < 0 : a.ComponentIndex < b.ComponentIndex;
    });
    return liquid;
}
}  // namespace

QString CopyLiqToLiq1(WorkspaceDatabase& db, qint32 oid, qint32 caseOid) {
    // Right after the write that created the object inside a unit, its row
    // and results are known without reading them back.
    std::optional<StoredObject> known;
    std::optional<std::vector<StoredResult>> liquid;
    if (const WrittenObjectMemo* memo = db.WrittenObject(oid, caseOid)) {
        liquid = RememberedLiquidResults(*memo);
        if (liquid) {
            // This path does not go through WritableObject, so the case has to be checked here.
            RequireProcessCase(db, caseOid);
            known = memo->Object;
        }
    }
    const StoredObject stream = known ? *known : WritableObject(db, oid, caseOid);
    int copied = 0;
    // Only the results whose name begins with LIQ: the key's range, in the
    // same order as ReadResults gives them.
    if (!liquid) {
        liquid.emplace();
        // "LIR" is the first text after every name that begins with LIQ, so the half-open range
        // covers that prefix exactly when names are compared by bytes.
        for (const auto& row :
             db.Rows(QStringLiteral("SELECT attribute, component_index, value FROM"
                                    " results WHERE oid = ? AND case_oid = ? AND"
                                    " attribute >= ? AND attribute < ?"
                                    " ORDER BY attribute, component_index"),
                     {oid, caseOid, QStringLiteral("LIQ"), QStringLiteral("LIR")}))
            liquid->push_back({row[0].toString(), row[1].toInt(), row[2].toString()});
    }
    // Every copy is checked before any is stored, then all go in together
    // (as the call's last write when they fit one statement).
    std::vector<std::pair<AttributeName, QString>> copies;
    bool removes = false;
    for (const StoredResult& result : *liquid) {
        const QString& name = result.Attribute;
        // The length is tested before at(3) is read. LIQTEMP goes on to LIQ1TEMP; LIQ2TEMP already
        // names a numbered phase and is passed over, as is a bare LIQ.
        if (!name.startsWith(QLatin1String("LIQ")) || name.size() < 4 || name.at(3).isDigit())
            continue;
        QString liquid1 = QStringLiteral("LIQ1");
        liquid1 += QStringView(name).mid(3);
        const QString target = AttributeName{std::move(liquid1), result.ComponentIndex}.Text();
        // The stored key of the target name.
        const AttributeName key = ParseAttributeName(target);
        // The name is written out and parsed again so that the key is the one a write by that name
        // would use: a stored base "LIQX(3)" with index 0 and a base "LIQX" with index 3 both
        // become LIQ1X, index 3. An empty value means removal and has no type to check.
        if (!result.Value.isEmpty())
            if (const AttributeDef* def = db.Catalog().Attribute(stream.Class, key.Base))
                if (CheckAttributeValue(*def, result.Value))
                    throw Failure(
                        KelvoError(QStringLiteral("Attribute %1 of %2 refused the value %3")
                                       .arg(target, stream.Name, result.Value)));
        removes = removes || result.Value.isEmpty();
        // Two names may come to the same stored key; the later value wins.
        const auto same = std::find_if(copies.begin(), copies.end(), [&](const auto& copy) {
            return copy.first.ComponentIndex == key.ComponentIndex && copy.first.Base == key.Base;
        });
        if (same == copies.end())
            copies.emplace_back(key, result.Value);
        else
            same->second = result.Value;
        // Counts source results, so two that end in one key count as two.
        ++copied;
    }
    if (removes) {
        // StoreResults would store an empty text as a row, so a list with a removal goes one by
        // one through Write, which deletes the row for an empty value.
        for (const auto& [target, value] : copies) Write(db, stream, caseOid, target.Text(), value);
    } else {
        // StoreResults checks no types; the loop above has done so for every value. An empty list
        // runs no statement.
        StoreResults(db, stream.OID, caseOid, copies);
    }
    return stream.Name + QLatin1String(": ") + QString::number(copied) +
           QLatin1String(" liquid-phase results copied");
}

}  // namespace quillon
