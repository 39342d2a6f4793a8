/*
 * Turns a small JSON document into the two lists of accepted header versions. Load and Builtin
 * differ just in where the bytes come from; both pass them to FromJson, which checks syntax, then
 * format and version, then takes the lists through VersionsOf. A document that fails a step raises
 * Failure, so no half-filled schema is returned.
 */
#include "CorvaneSchema.h"

#include "SettingsTextFile.h"
#include "external/Failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QStringList VersionsOf(const QJsonObject& top, const char* key, const QString& fileName) {
    QStringList versions;
    for (const QJsonValue& value : top.value(QLatin1String(key)).toArray()) {
        // A JSON number such as 1.0 becomes an empty text here, so versions have to be quoted.
        const QString text = value.toString();
        if (text.isEmpty() || text.contains(QLatin1Char(' ')))
            throw Failure(QStringLiteral("%1: \"%2\" must list versions as texts such as \"1.0\"")
                              .arg(fileName, QLatin1String(key)));
        versions << text;
    }
    // A missing key or a value that isn't an array ends here too, since toArray() then gives an
    // empty array.
    if (versions.isEmpty())
        throw Failure(QStringLiteral("%1: expected a non-empty \"%2\" list")
                          .arg(fileName, QLatin1String(key)));
    return versions;
}

}  // namespace

CorvaneSchema CorvaneSchema::Load(const QString& path) {
    return FromJson(simreaders::ReadSettingsData(path, QStringLiteral("Schema")), path);
}

CorvaneSchema CorvaneSchema::Builtin() {
    return FromJson(
        R"({"format": "corvane-schema", "version": 1, "run": ["1.0"], "summary": ["1.0"]})",
        QStringLiteral("built-in schema"));
}

CorvaneSchema CorvaneSchema::FromJson(const QByteArray& json, const QString& fileName) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(QStringLiteral("%1: not valid JSON at offset %2: %3")
                          .arg(fileName)
                          .arg(error.offset)
                          .arg(error.errorString()));
    // A top-level array gives an empty object, which the format test below refuses.
    const QJsonObject top = doc.object();
    if (top.value(QLatin1String("format")).toString() != QLatin1String("corvane-schema") ||
        top.value(QLatin1String("version")).toInt() != 1)
        throw Failure(QStringLiteral("%1: expected \"format\": \"corvane-schema\", \"version\": 1")
                          .arg(fileName));
    return CorvaneSchema{VersionsOf(top, "run", fileName), VersionsOf(top, "summary", fileName)};
}
