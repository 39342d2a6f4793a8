/*
 * Maps unit operation types to model codes and to the saved values that count as results. The
 * kKinds table feeds the default code list, the result lookup and the way back from code to type.
 * A settings file replaces only the code list held by an object; ResultsOf and TypeOfCode are
 * static and keep to the table. Lookups from a type go through its short name, so a full and a
 * short name get the same answer, and an unknown type falls back to a usable default.
 */
#include "DwsimModels.h"

#include "common/InputFailure.h"
#include "common/SettingsTextFile.h"

#include <QRegularExpression>

namespace dwsim {

namespace {

// Result tables: the values DWSIM saves with each kind of unit operation.
// Heat flows are kW, pressures Pa, temperatures K in DWSIM's files.
const std::vector<ResultElement> kHeaterResults = {
    {"DeltaQ", "HeatDuty", "kW"},
    {"DeltaP", "PressureDrop", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
    {"OutletVaporFraction", "OutletVapourFraction", ""},
};
// Here the duty is read from the element Q, not DeltaQ as in the heater table.
const std::vector<ResultElement> kExchangerResults = {
    {"Q", "HeatDuty", "kW"},
    {"DeltaP", "PressureDrop", "Pa"},
    {"HotSidePressureDrop", "HotSidePressureDrop", "Pa"},
    {"ColdSidePressureDrop", "ColdSidePressureDrop", "Pa"},
    {"HotSideOutletTemperature", "HotSideOutletTemperature", "K"},
    {"ColdSideOutletTemperature", "ColdSideOutletTemperature", "K"},
    {"Area", "Area", "m2"},
    {"LMTD", "LMTD", "K"},
    {"OverallCoefficient", "OverallCoefficient", "W/(m2.K)"},
};
// Also used for pumps. DeltaP is answered as a pressure increase here, while the expander table
// below answers the same element as a pressure drop.
const std::vector<ResultElement> kCompressorResults = {
    {"DeltaQ", "Power", "kW"},
    {"DeltaP", "PressureIncrease", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
    {"AdiabaticEfficiency", "AdiabaticEfficiency", "%"},
    {"PolytropicEfficiency", "PolytropicEfficiency", "%"},
};
const std::vector<ResultElement> kExpanderResults = {
    {"DeltaQ", "Power", "kW"},
    {"DeltaP", "PressureDrop", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
    {"AdiabaticEfficiency", "AdiabaticEfficiency", "%"},
};
// Shared with the orifice plate, so a change here alters both types.
const std::vector<ResultElement> kValveResults = {
    {"DeltaP", "PressureDrop", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
};
// Shared with the component separator.
const std::vector<ResultElement> kVesselResults = {
    {"DeltaQ", "HeatDuty", "kW"},
};
const std::vector<ResultElement> kPipeResults = {
    {"DeltaQ", "HeatDuty", "kW"},
    {"DeltaP", "PressureDrop", "Pa"},
};
// One table for the shortcut, distillation and absorber columns. The pressure drop has its own
// element name here but is answered under the same result name as elsewhere.
const std::vector<ResultElement> kColumnResults = {
    {"NumberOfStages", "NumberOfStages", ""},     {"RefluxRatio", "RefluxRatio", ""},
    {"CondenserDuty", "CondenserDuty", "kW"},     {"ReboilerDuty", "ReboilerDuty", "kW"},
    {"ColumnPressureDrop", "PressureDrop", "Pa"},
};
const std::vector<ResultElement> kReactorResults = {
    {"DeltaQ", "HeatDuty", "kW"},
    {"DeltaP", "PressureDrop", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
};
const std::vector<ResultElement> kRecycleResults = {
    {"IterationsTaken", "Iterations", ""},
};
// An empty table says that a known type has no results, as for a mixer. That differs from a type
// missing from kKinds, which gets kOtherResults.
const std::vector<ResultElement> kNoResults = {};
// Types the reader has not met: DWSIM's common result values.
const std::vector<ResultElement> kOtherResults = {
    {"HeatDuty", "HeatDuty", "kW"},
    {"PressureDrop", "PressureDrop", "Pa"},
    {"OutletTemperature", "OutletTemperature", "K"},
    {"NumberOfStages", "NumberOfStages", ""},
    {"RefluxRatio", "RefluxRatio", ""},
};

// One row ties a type to its code and results. The results pointer refers to a table above, and
// several rows may share one.
struct Kind {
    const char* space;  // DWSIM's namespace of the type
    const char* type;   // short type name
    const char* code;
    const std::vector<ResultElement>* results;
};

// Each prefix ends with a dot, since TypeOfCode joins it directly to the short type name.
constexpr const char* kUnitOps = "DWSIM.UnitOperations.UnitOperations.";
constexpr const char* kReactors = "DWSIM.UnitOperations.Reactors.";
constexpr const char* kSpecialOps = "DWSIM.UnitOperations.SpecialOps.";

// Type names and codes are each unique in this list. Keep them so: both searches stop at the first
// match, and a repeated type would also overwrite the earlier code in the constructor's hash.
const Kind kKinds[] = {
    {kUnitOps, "Mixer", "MIXER", &kNoResults},
    {kUnitOps, "Splitter", "SPLITTER", &kNoResults},
    {kUnitOps, "Pump", "PUMP", &kCompressorResults},
    {kUnitOps, "Compressor", "COMPRESSOR", &kCompressorResults},
    {kUnitOps, "Expander", "EXPANDER", &kExpanderResults},
    {kUnitOps, "Heater", "HEATER", &kHeaterResults},
    {kUnitOps, "Cooler", "COOLER", &kHeaterResults},
    {kUnitOps, "HeatExchanger", "HEATX", &kExchangerResults},
    {kUnitOps, "Valve", "VALVE", &kValveResults},
    {kUnitOps, "Pipe", "PIPE", &kPipeResults},
    {kUnitOps, "Vessel", "VESSEL", &kVesselResults},
    {kUnitOps, "Tank", "TANK", &kNoResults},
    {kUnitOps, "ShortcutColumn", "SHORTCUT", &kColumnResults},
    {kUnitOps, "DistillationColumn", "DISTCOL", &kColumnResults},
    {kUnitOps, "AbsorptionColumn", "ABSCOL", &kColumnResults},
    {kUnitOps, "ReboiledAbsorber", "REBABS", &kColumnResults},
    {kUnitOps, "RefluxedAbsorber", "REFABS", &kColumnResults},
    {kUnitOps, "ComponentSeparator", "COMPSEP", &kVesselResults},
    {kUnitOps, "SolidsSeparator", "SOLIDSEP", &kNoResults},
    {kUnitOps, "Filter", "FILTER", &kNoResults},
    {kUnitOps, "OrificePlate", "ORIFICE", &kValveResults},
    {kUnitOps, "CustomUO", "SCRIPTUO", &kOtherResults},
    {kUnitOps, "UnitOp_BiogasUpgrader", "UPGRADER", &kNoResults},
    {kReactors, "Reactor_Conversion", "RCONV", &kReactorResults},
    {kReactors, "Reactor_Equilibrium", "REQUIL", &kReactorResults},
    {kReactors, "Reactor_Gibbs", "RGIBBS", &kReactorResults},
    {kReactors, "Reactor_CSTR", "RCSTR", &kReactorResults},
    {kReactors, "Reactor_PFR", "RPFR", &kReactorResults},
    {kReactors, "Reactor_AnaerobicDigester", "DIGESTER", &kReactorResults},
    {kSpecialOps, "Recycle", "RECYCLE", &kRecycleResults},
};

// Compares with case and expects a short name; a null result means the type is not in the table.
const Kind* FindKind(const QString& shortType) {
    for (const Kind& kind : kKinds)
        if (shortType == QLatin1String(kind.type)) return &kind;
    return nullptr;
}

}  // namespace

DwsimModels::DwsimModels() {
    for (const Kind& kind : kKinds)
        m_Codes.insert(QString::fromLatin1(kind.type), QString::fromLatin1(kind.code));
}

DwsimModels DwsimModels::Load(const QString& path) {
    return Parse(simreaders::ReadSettingsText(path, QStringLiteral("Config")), path);
}

DwsimModels DwsimModels::Parse(const QString& text, const QString& fileName) {
    // One or more characters with neither white space nor "=", so an empty side of an entry fails
    // as well.
    static const QRegularExpression kWord(QStringLiteral("^[^\\s=]+$"));
    DwsimModels models;
    // The constructor has just filled in the built-in codes. Without this clear, a type left out
    // of the file would still get its built-in code instead of its short name.
    models.m_Codes.clear();
    // Keeps the line of each type so that a repeated entry can point back to the first one.
    QHash<QString, int> listedAt;
    for (const simreaders::SettingsLine& line : simreaders::SplitSettingsLines(text)) {
        // The split is at the first "=", so "A = B = C" gives the code "B = C", which the word
        // test refuses. With no "=" both parts stay empty and fail the same test.
        const qsizetype equals = line.text.indexOf(QLatin1Char('='));
        const QString type = equals < 0 ? QString() : line.text.left(equals).trimmed();
        const QString code = equals < 0 ? QString() : line.text.mid(equals + 1).trimmed();
        if (!kWord.match(type).hasMatch() || !kWord.match(code).hasMatch())
            throw simreaders::InputFailure(fileName, simreaders::LineWhere(line.number),
                                           QStringLiteral("expected \"DWSIM type = model code\", "
                                                          "found %1")
                                               .arg(simreaders::Quoted(line.text)));
        // Entries are stored by short name, so DWSIM.UnitOperations.UnitOperations.Pump and Pump
        // count as the same type, and listing both is refused as a repeat.
        const QString shortType = ShortTypeName(type);
        if (listedAt.contains(shortType))
            throw simreaders::InputFailure(fileName, simreaders::LineWhere(line.number),
                                           QStringLiteral("type %1 is already listed at line %2")
                                               .arg(shortType)
                                               .arg(listedAt.value(shortType)));
        listedAt.insert(shortType, line.number);
        models.m_Codes.insert(shortType, code);
    }
    // A text without entries gives an empty list, and each type is then answered with its short
    // name.
    return models;
}

QString DwsimModels::ModelCode(const QString& type) const {
    const QString shortType = ShortTypeName(type);
    // The second argument is the fallback: with Foo.Bar not listed, the answer is Bar.
    return m_Codes.value(shortType, shortType);
}

QString DwsimModels::ShortTypeName(const QString& type) {
    // Without a dot the name is already short and comes back unchanged.
    const qsizetype dot = type.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? type : type.mid(dot + 1);
}

// The reference is to a table that lives as long as the program, so callers may keep it. A custom
// code list has no effect on the choice.
const std::vector<ResultElement>& DwsimModels::ResultsOf(const QString& type) {
    const Kind* kind = FindKind(ShortTypeName(type));
    return kind ? *kind->results : kOtherResults;
}

// Searches the built-in codes, not those of a loaded file. HEATX gives
// DWSIM.UnitOperations.UnitOperations.HeatExchanger, and an unknown FOO gives
// DWSIM.UnitOperations.UnitOperations.FOO, whose short name is again FOO.
QString DwsimModels::TypeOfCode(const QString& code) {
    for (const Kind& kind : kKinds)
        if (code == QLatin1String(kind.code))
            return QLatin1String(kind.space) + QLatin1String(kind.type);
    return QLatin1String(kUnitOps) + code;
}

}  // namespace dwsim
