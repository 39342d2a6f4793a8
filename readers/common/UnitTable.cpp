/*
 * Reads a table of unit conversions from settings text and applies it to results, replacing each
 * value and its unit. Loading stops at the first bad line, so a table is either complete or not
 * made. Every conversion goes through ConvertedWith, which multiplies, adds the offset and refuses
 * what is not a finite number; the public methods differ in what they walk over and how they name
 * the place of a fault. Units without an entry are left as they are.
 */
#include "UnitTable.h"

#include "InputFailure.h"
#include "NumberText.h"
#include "SettingsTextFile.h"

#include <QRegularExpression>

#include <cmath>

namespace simreaders {

namespace {

const QString kRole = QStringLiteral("Units");

Failure BadLine(const QString& file, int line, const QString& message) {
    return InputFailure(file, LineWhere(line), message);
}

}  // namespace

UnitTable UnitTable::Load(const QString& path) {
    return Parse(ReadSettingsText(path, kRole), path);
}

UnitTable UnitTable::Parse(const QString& text, const QString& fileName) {
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    UnitTable table;
    QHash<QString, int> seenAt;
    for (const SettingsLine& line : SplitSettingsLines(text)) {
        // Splits at the first "=". "C = K 1 273.15" gives from "C" and rest "K", "1", "273.15";
        // without an offset the conversion keeps its default.
        const qsizetype equals = line.text.indexOf(QLatin1Char('='));
        const QString from = equals < 0 ? QString() : line.text.left(equals).trimmed();
        const QStringList rest =
            equals < 0 ? QStringList()
                       : line.text.mid(equals + 1).trimmed().split(kSpaces, Qt::SkipEmptyParts);
        // A line without "=" has an empty from and fails here too. The size is tested before
        // rest[0] is read, and the "=" test catches "C == K 1", whose first word after the split
        // is "=".
        if (from.isEmpty() || from.contains(kSpaces) || rest.size() < 2 || rest.size() > 3 ||
            rest[0].contains(QLatin1Char('=')))
            throw BadLine(fileName, line.number,
                          QStringLiteral("expected \"from-unit = to-unit factor [offset]\", "
                                         "found %1")
                              .arg(Quoted(line.text)));
        UnitConversion conversion;
        conversion.to = rest[0];
        const auto factor = ParseNumber(rest[1]);
        // A factor of zero would turn every value into the bare offset, losing the result.
        if (!factor || *factor == 0)
            throw BadLine(fileName, line.number,
                          QStringLiteral("expected a non-zero number as the factor of %1, found %2")
                              .arg(from, Quoted(rest[1])));
        conversion.factor = *factor;
        if (rest.size() == 3) {
            const auto offset = ParseNumber(rest[2]);
            if (!offset)
                throw BadLine(fileName, line.number,
                              QStringLiteral("expected a number as the offset of %1, found %2")
                                  .arg(from, Quoted(rest[2])));
            conversion.offset = *offset;
        }
        // Names are compared exactly, so "c" and "C" are two units. A repeat is refused even when
        // it says the same thing.
        if (seenAt.contains(from))
            throw BadLine(fileName, line.number,
                          QStringLiteral("unit %1 is already converted at line %2")
                              .arg(from)
                              .arg(seenAt.value(from)));
        seenAt.insert(from, line.number);
        table.m_Conversions.insert(from, conversion);
    }
    return table;
}

// Null means the unit stays as it is. The pointer leads into the table and holds only while the
// table is unchanged.
const UnitConversion* UnitTable::Find(const QString& unit) const {
    const auto it = m_Conversions.constFind(unit);
    return it == m_Conversions.constEnd() ? nullptr : &it.value();
}

namespace {

// The place for a message is made only when one is needed: most files
// convert every temperature and pressure they hold.
template <typename Where>
QString ConvertedWith(const UnitConversion& conversion, QStringView value, QStringView unit,
                      const QString& resultsFile, Where&& where) {
    const auto number = ParseNumber(value);
    if (!number)
        throw InputFailure(resultsFile, where(),
                           QStringLiteral("expected a number to convert from %1 to %2, found %3")
                               .arg(unit, conversion.to, Quoted(value)));
    // Factor first, then offset, which is therefore in the target unit: 25 with factor 1 and
    // offset 273.15 gives 298.15.
    const double converted = *number * conversion.factor + conversion.offset;
    // A finite number can still overflow: 1e308 with a factor of 1000 becomes infinite.
    if (!std::isfinite(converted))
        throw InputFailure(resultsFile, where(),
                           QStringLiteral("expected a value that stays a number in %1, found %2 %3")
                               .arg(conversion.to, value, unit));
    // 15 digits: the arithmetic's own noise (373.95 + 273.15 =
    // 647.0999999999999) does not reach the workspace.
    return QString::number(converted, 'g', 15);
}

template <typename Where>
void ConvertWith(const UnitConversion& conversion, SimResult& result, const QString& resultsFile,
                 Where&& where) {
    // The value is converted while result.Unit still holds the old unit, which the messages name.
    // An empty value stays empty, but its unit changes all the same.
    if (!result.Value.isEmpty())
        result.Value = ConvertedWith(conversion, result.Value, result.Unit, resultsFile, where);
    result.Unit = conversion.to;
}

}  // namespace

void UnitTable::Convert(SimResult& result, const QString& resultsFile, const QString& where) const {
    const UnitConversion* conversion = Find(result.Unit);
    if (!conversion) return;
    ConvertWith(*conversion, result, resultsFile, [&where] { return where; });
}

// Each result is looked up once, so conversions do not chain within a pass. A second pass would
// convert again wherever a target unit has its own entry, so results must go through only once.
// When a value is refused, the results before it are already converted.
void UnitTable::Apply(std::vector<SimResult>& results, QLatin1String kind, const QString& owner,
                      const QString& resultsFile) const {
    if (IsEmpty()) return;
    for (SimResult& result : results)
        if (const UnitConversion* conversion = Find(result.Unit))
            ConvertWith(*conversion, result, resultsFile, [&] {
                return QStringLiteral("%1, result %2").arg(kind + owner, result.Name);
            });
}

// For callers that already hold the conversion and keep the value themselves: only the text is
// answered, and setting the new unit is left to them.
QString UnitTable::ConvertedValue(const UnitConversion& conversion, QStringView value,
                                  QStringView unit, const QString& resultsFile,
                                  const std::function<QString()>& where) const {
    if (value.isEmpty()) return value.toString();
    return ConvertedWith(conversion, value, unit, resultsFile, where);
}

// Converts the vectors held in the objects and does not look at simulation.packed. Components,
// streams, then blocks is also the order PackResults follows, so both meet the same first fault.
void UnitTable::Apply(simdata::Simulation& simulation, const QString& resultsFile) const {
    if (IsEmpty()) return;
    for (auto& component : simulation.components)
        Apply(component.results, QLatin1String("component "), component.name, resultsFile);
    for (auto& stream : simulation.streams)
        Apply(stream.results, QLatin1String("stream "), stream.id, resultsFile);
    for (auto& block : simulation.blocks)
        Apply(block.results, QLatin1String("block "), block.id, resultsFile);
}

}  // namespace simreaders
