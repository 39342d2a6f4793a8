/*
 * Builds the list of block model codes from JSON and refuses a list that breaks its rules. Load
 * and Builtin differ only in where the text comes from: both go through FromJson, which returns a
 * complete CorvaneModels or raises Failure through Bad at the first fault it meets. GroupOf and
 * Codes then only read the groups.
 */
#include "CorvaneModels.h"

#include "SettingsTextFile.h"
#include "external/Failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const char kBuiltin[] = R"({
  "format": "corvane-models", "version": 1,
  "groups": [
    {"name": "Distillation", "classView": "CorvaneDistillation",
     "codes": ["TRAYCOL", "PACKCOL", "SHORTCUT", "SIDECOL", "MULTICOL", "CRUDECOL", "NONEQCOL", "LLECOL"]},
    {"name": "Heater", "classView": "CorvaneHeater", "codes": ["HXSIMPLE", "HXSHELL", "HXMULTI"]},
    {"name": "Compressor", "classView": "CorvaneCompressor", "codes": ["CMPSINGLE", "CMPMULTI"]},
    {"name": "Flash", "classView": "CorvaneFlash", "codes": ["DRUM2", "DRUM3"]},
    {"name": "Pump", "classView": "CorvanePump", "codes": ["CENTPUMP"]},
    {"name": "Centrifuge", "classView": "CorvaneCentrifuge", "codes": ["CENTRIF"]}
  ]
})";

// Does not return, so the checks in FromJson need no return after it.
[[noreturn]] void Bad(const QString& fileName, const QString& what) {
    throw Failure(QStringLiteral("%1: %2").arg(fileName, what));
}

}  // namespace

CorvaneModels CorvaneModels::Load(const QString& path) {
    return FromJson(simreaders::ReadSettingsData(path, QStringLiteral("Config")), path);
}

CorvaneModels CorvaneModels::Builtin() {
    return FromJson(QByteArray(kBuiltin), QStringLiteral("built-in models"));
}

CorvaneModels CorvaneModels::FromJson(const QByteArray& json, const QString& fileName) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        Bad(fileName, QStringLiteral("not valid JSON at offset %1: %2")
                          .arg(error.offset)
                          .arg(error.errorString()));
    // A document whose top is not an object, such as [], gives an empty object here and fails the
    // format check.
    const QJsonObject top = doc.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String("corvane-models"))
        Bad(fileName, QStringLiteral("expected \"format\": \"corvane-models\""));
    // toInt gives 0 for a missing version or one that is not a whole number, so the text "1" is
    // refused too.
    if (top.value(QLatin1String("version")).toInt() != 1)
        Bad(fileName, QStringLiteral("expected \"version\": 1"));
    const QJsonValue groups = top.value(QLatin1String("groups"));
    if (!groups.isArray() || groups.toArray().isEmpty())
        Bad(fileName, QStringLiteral("expected a non-empty \"groups\" list"));

    CorvaneModels models;
    QSet<QString> seen;
    for (const QJsonValue& item : groups.toArray()) {
        const QJsonObject object = item.toObject();
        Group group{object.value(QLatin1String("name")).toString(),
                    object.value(QLatin1String("classView")).toString(),
                    {}};
        if (group.name.isEmpty()) Bad(fileName, QStringLiteral("a group has no \"name\""));
        // A "codes" entry that is missing or not a list reads as empty, and the check after the
        // loop refuses the group.
        for (const QJsonValue& code : object.value(QLatin1String("codes")).toArray()) {
            const QString text = code.toString();
            // "DRUM2" passes; "Drum2" differs from its upper case and "DRUM 2" holds a space, so
            // both are refused.
            if (text.isEmpty() || text != text.toUpper() || text.contains(QLatin1Char(' ')))
                Bad(fileName, QStringLiteral("group %1: a model code must be an upper-case word")
                                  .arg(group.name));
            // seen spans all groups, so a code belongs to one group at most and GroupOf can stop
            // at its first match.
            if (seen.contains(text))
                Bad(fileName, QStringLiteral("model code %1 is listed twice").arg(text));
            seen.insert(text);
            group.codes << text;
        }
        if (group.codes.isEmpty())
            Bad(fileName, QStringLiteral("group %1 lists no \"codes\"").arg(group.name));
        models.m_Groups.push_back(std::move(group));
    }
    return models;
}

std::optional<CorvaneModels::Group> CorvaneModels::GroupOf(const QString& code) const {
    for (const auto& group : m_Groups)
        if (group.codes.contains(code)) return group;
    return std::nullopt;
}

// The codes come in file order, group after group; the parser lists them in its message about an
// unknown model.
QStringList CorvaneModels::Codes() const {
    QStringList codes;
    for (const auto& group : m_Groups) codes << group.codes;
    return codes;
}
