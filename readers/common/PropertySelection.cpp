/*
 * Parses a text of sections into one table of property names per object kind, then uses the tables
 * to filter and rename results. Load reads the file and hands its text to Parse, which goes line
 * by line and throws at the first bad entry, so a caller gets a selection only when the whole text
 * was accepted. ExportName decides about one property, and both forms of Apply rest on its answer.
 * Sections are found by the numeric value of ObjectKind, so m_Sections needs a slot for each kind.
 */
#include "PropertySelection.h"

#include "InputFailure.h"
#include "SettingsTextFile.h"

#include <QRegularExpression>

namespace simreaders {

namespace {

std::optional<ObjectKind> KindOfSection(const QString& name) {
    if (name.compare(QLatin1String("Component"), Qt::CaseInsensitive) == 0)
        return ObjectKind::Component;
    if (name.compare(QLatin1String("Stream"), Qt::CaseInsensitive) == 0) return ObjectKind::Stream;
    if (name.compare(QLatin1String("Block"), Qt::CaseInsensitive) == 0) return ObjectKind::Block;
    return std::nullopt;
}

bool IsName(const QString& text) {
    // At least one character, and no whitespace, equals sign or square bracket anywhere.
    static const QRegularExpression kName(QStringLiteral("^[^\\s=\\[\\]]+$"));
    return kName.match(text).hasMatch();
}

}  // namespace

PropertySelection PropertySelection::Load(const QString& path) {
    return Parse(ReadSettingsText(path, QStringLiteral("Properties")), path);
}

PropertySelection PropertySelection::Parse(const QString& text, const QString& fileName) {
    PropertySelection selection;
    // Points into the fixed array inside selection, so it stays valid while the names in the
    // section grow. Null means that no section header has been read yet.
    Section* section = nullptr;
    QHash<QString, int> sectionLines;
    QHash<QString, int> propertyLines;  // within the current section
    QHash<QString, int> exportedLines;
    for (const SettingsLine& line : SplitSettingsLines(text)) {
        const QString where = LineWhere(line.number);
        if (line.text.startsWith(QLatin1Char('['))) {
            // A header without its closing bracket, such as "[Stream", gives nullopt and is
            // refused like an unknown name. "[ stream ]" is accepted, since the inside is trimmed
            // and compared without case.
            const auto kind = line.text.endsWith(QLatin1Char(']'))
                                  ? KindOfSection(line.text.mid(1, line.text.size() - 2).trimmed())
                                  : std::nullopt;
            if (!kind)
                throw InputFailure(fileName, where,
                                   QStringLiteral("expected a section [Component], [Stream] or "
                                                  "[Block], found %1")
                                       .arg(Quoted(line.text)));
            // The key is the kind and not the header's text, so "[stream]" after "[Stream]" counts
            // as the same section begun twice.
            const QString key = QString::number(static_cast<int>(*kind));
            if (sectionLines.contains(key))
                throw InputFailure(fileName, where,
                                   QStringLiteral("section %1 already began at line %2")
                                       .arg(line.text)
                                       .arg(sectionLines.value(key)));
            sectionLines.insert(key, line.number);
            section = &selection.m_Sections[static_cast<int>(*kind)];
            // Set by the header alone: a section with no entries exports nothing of its kind,
            // while a missing section exports everything.
            section->present = true;
            // Names must be unique only within a section, so TEMP may be listed under both
            // [Stream] and [Block].
            propertyLines.clear();
            exportedLines.clear();
            continue;
        }
        if (!section)
            throw InputFailure(fileName, where,
                               QStringLiteral("expected a section [Component], [Stream] or [Block] "
                                              "before the first property, found %1")
                                   .arg(Quoted(line.text)));
        if (line.text == QLatin1String("*")) {
            section->keepOthers = true;
            continue;
        }
        // Split at the first equals sign: "T = TEMP" gives property "T" and exported name "TEMP".
        // "T =" leaves the exported name empty and "A = B = C" leaves "B = C", and IsName refuses
        // both.
        const qsizetype equals = line.text.indexOf(QLatin1Char('='));
        const QString property = (equals < 0 ? line.text : line.text.left(equals)).trimmed();
        const QString exported = equals < 0 ? property : line.text.mid(equals + 1).trimmed();
        if (!IsName(property) || !IsName(exported))
            throw InputFailure(
                fileName, where,
                QStringLiteral("expected \"property\" or \"property = exported-name\", "
                               "found %1")
                    .arg(Quoted(line.text)));
        if (propertyLines.contains(property))
            throw InputFailure(fileName, where,
                               QStringLiteral("property %1 is already listed at line %2")
                                   .arg(property)
                                   .arg(propertyLines.value(property)));
        // Checked apart from the property itself: after a line "TEMP", the line "T = TEMP" lists a
        // new property but is refused because its exported name is taken.
        if (exportedLines.contains(exported))
            throw InputFailure(fileName, where,
                               QStringLiteral("the name %1 is already exported at line %2")
                                   .arg(exported)
                                   .arg(exportedLines.value(exported)));
        propertyLines.insert(property, line.number);
        exportedLines.insert(exported, line.number);
        section->names.insert(property, exported);
    }
    return selection;
}

std::optional<QString> PropertySelection::ExportName(ObjectKind kind,
                                                     const QString& property) const {
    const Section& section = m_Sections[static_cast<int>(kind)];
    if (!section.present) return property;
    // A listed name is looked up before keepOthers is considered, so with "*" present a renamed
    // property still gets its new name.
    const auto it = section.names.constFind(property);
    if (it != section.names.constEnd()) return it.value();
    if (section.keepOthers) return property;
    return std::nullopt;
}

void PropertySelection::Apply(ObjectKind kind, std::vector<SimResult>& results) const {
    if (!m_Sections[static_cast<int>(kind)].present) return;
    // Compacted in place: big files carry hundreds of thousands of results.
    size_t kept = 0;
    // kept never passes i, so a result is read before its slot is written over. With only "T =
    // TEMP" listed, the results X, T end as one: X is skipped, T moves from 1 to 0 and becomes
    // TEMP, and resize cuts the list to 1.
    for (size_t i = 0; i < results.size(); ++i) {
        auto name = ExportName(kind, results[i].Name);
        if (!name) continue;
        // The test avoids moving a result onto itself, which need not preserve its contents.
        if (kept != i) results[kept] = std::move(results[i]);
        if (*name != results[kept].Name) results[kept].Name = std::move(*name);
        ++kept;
    }
    results.resize(kept);
}

void PropertySelection::Apply(simdata::Simulation& simulation) const {
    for (auto& component : simulation.components) Apply(ObjectKind::Component, component.results);
    for (auto& stream : simulation.streams) Apply(ObjectKind::Stream, stream.results);
    for (auto& block : simulation.blocks) Apply(ObjectKind::Block, block.results);
}

}  // namespace simreaders
