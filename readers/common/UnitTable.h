#pragma once

#include "SimulationData.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

// Conversion of result units to the workspace's units, read from the file
// that a simulator's "Units" setting names. One conversion a line:
//
//     from-unit = to-unit factor [offset]      # workspace = file * factor + offset
//
// Units are single words and compare exactly ("MPa" is not "mPa").
namespace simreaders {

struct UnitConversion {
    QString to;
    double factor = 1;
    double offset = 0;
};

class UnitTable {
public:
    UnitTable() = default;  // converts nothing

    // Raise Failure naming the file and the line of a bad entry.
    static UnitTable Load(const QString& path);
    static UnitTable Parse(const QString& text, const QString& fileName);

    bool IsEmpty() const { return m_Conversions.isEmpty(); }
    int Count() const { return static_cast<int>(m_Conversions.size()); }
    const UnitConversion* Find(const QString& unit) const;

    // Converts one result in place. A result whose unit the table does not
    // list is left alone; an empty value keeps its emptiness but takes the
    // new unit. Raises Failure (naming resultsFile and where) when the
    // value is not a number.
    void Convert(SimResult& result, const QString& resultsFile, const QString& where) const;
    // The value that Convert gives a result of that value and unit, for a
    // parser that converts as it reads; where() names the place only when
    // the value cannot be converted.
    QString ConvertedValue(const UnitConversion& conversion, QStringView value, QStringView unit,
                           const QString& resultsFile, const std::function<QString()>& where) const;
    // Converts every result of the simulation.
    void Apply(simdata::Simulation& simulation, const QString& resultsFile) const;
    // Converts the results of one object, named in a message as kind and
    // owner ("stream ", "S1").
    void Apply(std::vector<SimResult>& results, QLatin1String kind, const QString& owner,
               const QString& resultsFile) const;

private:
    QHash<QString, UnitConversion> m_Conversions;
};

}  // namespace simreaders
