/*
 * Turns a model list into one hash from accepted names to block types. Load reads the text and
 * Parse fills the hash or throws at the first bad entry, so no half-read list gets out; BlockType
 * then makes a single lookup.
 */
#include "BrantelModels.h"

#include "common/InputFailure.h"
#include "common/SettingsTextFile.h"

#include <QRegularExpression>
#include <QSet>

namespace brantel {

BrantelModels BrantelModels::Load(const QString& path) {
    return Parse(simreaders::ReadSettingsText(path, QStringLiteral("Config")), path);
}

BrantelModels BrantelModels::Parse(const QString& text, const QString& fileName) {
    static const QRegularExpression kWord(QStringLiteral("^[^\\s=]+$"));
    BrantelModels models;
    // AcceptsEveryModel tests this name, so a list parsed under an empty one would not restrict
    // anything.
    models.m_File = fileName;
    QSet<QString> listed;
    QHash<QString, QString> types;
    for (const simreaders::SettingsLine& line : simreaders::SplitSettingsLines(text)) {
        const qsizetype equals = line.text.indexOf(QLatin1Char('='));
        const QString model = (equals < 0 ? line.text : line.text.left(equals)).trimmed();
        const QString type = equals < 0 ? model : line.text.mid(equals + 1).trimmed();
        // Refuses an empty side, inner white space and a second '=': "A = B = C" splits at the
        // first, leaving "B = C" as the type.
        if (!kWord.match(model).hasMatch() || !kWord.match(type).hasMatch())
            throw simreaders::InputFailure(
                fileName, simreaders::LineWhere(line.number),
                QStringLiteral("expected \"model [= block type]\", found %1")
                    .arg(simreaders::Quoted(line.text)));
        // Only models count as listed: "A = B" then "B = C" is no repeat.
        if (listed.contains(model))
            throw simreaders::InputFailure(fileName, simreaders::LineWhere(line.number),
                                           QStringLiteral("model %1 is listed twice").arg(model));
        listed.insert(model);
        models.m_Types.insert(model, type);
        // Held back until every model is known. "A = B", "B = C" gives A->B, B->C and C->C.
        types.insert(type, type);
    }
    // A block type stands for itself unless a model of that name says otherwise.
    for (auto it = types.constBegin(); it != types.constEnd(); ++it)
        if (!models.m_Types.contains(it.key())) models.m_Types.insert(it.key(), it.value());
    return models;
}

std::optional<QString> BrantelModels::BlockType(const QString& model) const {
    if (AcceptsEveryModel()) return model;
    const auto it = m_Types.constFind(model);
    if (it == m_Types.constEnd()) return std::nullopt;
    return it.value();
}

}  // namespace brantel
