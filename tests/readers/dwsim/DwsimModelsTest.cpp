// The model codes of DWSIM's types, built in and from a Config file.

#include "DwsimTestSupport.h"

#include "dwsim/DwsimModels.h"

#include <gtest/gtest.h>

using namespace dwsim_test;

namespace {

// Codes are found by the last part of the dotted type name. A type that is not listed gets that
// part as its code, so Some.Plugin.UnitOp_Crystalliser gives UnitOp_Crystalliser.
TEST(DwsimModels, BuiltInCodesAndTheShortNameOfTheRest) {
    const dwsim::DwsimModels models;
    EXPECT_EQ(models.ModelCode(QStringLiteral("DWSIM.UnitOperations.UnitOperations.HeatExchanger")),
              QStringLiteral("HEATX"));
    EXPECT_EQ(models.ModelCode(QStringLiteral("DWSIM.UnitOperations.SpecialOps.Recycle")),
              QStringLiteral("RECYCLE"));
    EXPECT_EQ(models.ModelCode(QStringLiteral("Some.Plugin.UnitOp_Crystalliser")),
              QStringLiteral("UnitOp_Crystalliser"));
}

// Compares the two sources with each other and spells out no codes, so a code changed in the file
// must be changed in the built-in table too.
TEST(DwsimModels, TheShippedFileListsTheBuiltInCodes) {
    const dwsim::DwsimModels shipped = dwsim::DwsimModels::Load(
        BinaryFolder(QStringLiteral("share/simimport/readers/dwsim/models.txt")));
    const dwsim::DwsimModels builtIn;
    for (const char* type : {"Mixer", "Compressor", "Heater", "Cooler", "HeatExchanger", "Valve",
                             "Vessel", "DistillationColumn", "Reactor_AnaerobicDigester",
                             "UnitOp_BiogasUpgrader", "Recycle", "Pump", "Expander"})
        EXPECT_EQ(shipped.ModelCode(QLatin1String(type)), builtIn.ModelCode(QLatin1String(type)))
            << type;
}

// A parsed file replaces the built-in codes and does not add to them: Valve, not listed here,
// falls back to its short name. The full name in the file also answers for X.Compressor, as only
// the last part counts.
TEST(DwsimModels, AConfigFileRenamesAndRefusesBadLines) {
    const auto models = dwsim::DwsimModels::Parse(
        QStringLiteral("# comment\nDWSIM.UnitOperations.UnitOperations.Compressor = CMPSINGLE\n"),
        QStringLiteral("m.txt"));
    EXPECT_EQ(models.ModelCode(QStringLiteral("X.Compressor")), QStringLiteral("CMPSINGLE"));
    EXPECT_EQ(models.ModelCode(QStringLiteral("X.Valve")), QStringLiteral("Valve"));  // not listed
    EXPECT_EQ(FailureOf([] { dwsim::DwsimModels::Parse(QStringLiteral("Valve VALVE"), "m.txt"); }),
              QStringLiteral("m.txt, line 1: expected \"DWSIM type = model code\", found "
                             "\"Valve VALVE\""));
    // Valve and X.Valve shorten to the same key, so the second line is a duplicate, and the
    // message must name both lines.
    EXPECT_EQ(FailureOf([] {
                  dwsim::DwsimModels::Parse(QStringLiteral("Valve = A\nX.Valve = B"), "m.txt");
              }),
              QStringLiteral("m.txt, line 2: type Valve is already listed at line 1"));
}

}  // namespace
