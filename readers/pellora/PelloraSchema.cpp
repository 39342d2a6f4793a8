/*
 * Loads the settings file that narrows the accepted format versions, checking it from the outside
 * in: the document, unknown keys, the format name, then the versions. The first entry that does
 * not fit ends the load with an InputFailure carrying its JSON path, so a schema comes back only
 * when the whole file passed.
 */
#include "PelloraSchema.h"

#include "InputFailure.h"
#include "SettingsTextFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pellora {

PelloraSchema PelloraSchema::Load(const QString& path) {
    using simreaders::InputFailure;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(
        simreaders::ReadSettingsData(path, QStringLiteral("Schema")), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw InputFailure(path, QStringLiteral("$"),
                           QStringLiteral("expected a JSON object {\"format\": \"%1\", "
                                          "\"versions\": [...]}")
                               .arg(QLatin1String(kFormatName)));
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != QLatin1String("format") && it.key() != QLatin1String("versions"))
            throw InputFailure(path, QStringLiteral("$.") + it.key(),
                               QStringLiteral("unknown key; expected \"format\" or \"versions\""));
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormatName))
        throw InputFailure(path, QStringLiteral("$.format"),
                           QStringLiteral("expected \"%1\"").arg(QLatin1String(kFormatName)));
    const QJsonValue versions = root.value(QLatin1String("versions"));
    if (!versions.isArray() || versions.toArray().isEmpty())
        throw InputFailure(path, QStringLiteral("$.versions"),
                           QStringLiteral("expected a list of format versions"));
    PelloraSchema schema;
    schema.file = path;
    // A new schema already lists version 1 by default; without the clear, the file's list would be
    // added to it instead of replacing it.
    schema.versions.clear();
    const QJsonArray list = versions.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const double v = list[i].toDouble(-1);
        // 1.5 is refused because int(1.5) is 1, and 2 because it is above kNewestVersion. A
        // version listed twice is stored twice, which makes no difference to Accepts.
        if (!list[i].isDouble() || v != int(v) || v < 1 || v > kNewestVersion)
            throw InputFailure(
                path, QStringLiteral("$.versions[%1]").arg(i),
                QStringLiteral("expected a format version from 1 to %1").arg(kNewestVersion));
        schema.versions.append(int(v));
    }
    return schema;
}

}  // namespace pellora
