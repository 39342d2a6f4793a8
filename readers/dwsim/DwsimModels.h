#pragma once

#include <QHash>
#include <QString>

#include <vector>

// What the reader knows of DWSIM's unit operations: the model code each
// type is answered with (the workspace's application class of the block),
// and which of a unit operation's saved values are its results.
//
// The codes come from the file the "Config" setting names, one a line:
//
//     Compressor = COMPRESSOR      # DWSIM type (short or full name) = model code
//
// Without one the built-in list (the shipped models.txt) applies. A type
// that neither lists is answered with its short name (the last part of
// DWSIM's type name, e.g. UnitOp_BiogasUpgrader), so a flowsheet with a
// unit operation this reader has not met still imports.
namespace dwsim {

// A saved value of a unit operation answered as one result, in the SI unit
// DWSIM saves it in.
struct ResultElement {
    const char* element;  // the child element of the SimulationObject
    const char* result;   // the result's name
    const char* unit;     // "" for none
};

class DwsimModels {
public:
    DwsimModels();  // the built-in list

    // Raise Failure naming the file and the line of a bad entry.
    static DwsimModels Load(const QString& path);
    static DwsimModels Parse(const QString& text, const QString& fileName);

    QString ModelCode(const QString& type) const;

    // "DWSIM.UnitOperations.UnitOperations.Compressor" -> "Compressor".
    static QString ShortTypeName(const QString& type);
    // The results read from a unit operation of that type.
    static const std::vector<ResultElement>& ResultsOf(const QString& type);
    // The full DWSIM type name a writer gives a block of that model code:
    // the built-in type of the code, else a unit operation named as the code.
    static QString TypeOfCode(const QString& code);

private:
    QHash<QString, QString> m_Codes;  // short type name -> model code
};

}  // namespace dwsim
