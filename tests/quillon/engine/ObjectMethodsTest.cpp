/*
 * Runs the object methods by name and checks what they leave in the results table. The calculation
 * tests write their inputs through the data service, call RunObjectMethod and read the outcome
 * with Result. ConditionCurves also needs streams connected to a simulated block and that block
 * transferred to the vessel first. The last test covers calls that must end in a Failure.
 */
#include "EngineFixture.h"

namespace {

// A missing result is recorded as a failure and answered with -1, so the test goes on without
// reading an empty optional.
double Number(const std::optional<QString>& value) {
    EXPECT_TRUE(value.has_value());
    return value ? value->toDouble() : -1;
}

TEST_F(EngineTest, SumComponentsTotalsTheComponentFlowsAndWritesMoleFractions) {
    const qint32 design = CaseOid("Design");
    const qint32 feed = ObjectOid("FEED");
    QString reply;
    // Component 3 gets no flow. The total is 10 + 30 + 60 = 100, the fractions are 0.1, 0.3 and
    // 0.6, and the gap must stay a gap, with no zero fraction written for it.
    data->WriteView(
        *connection, "ObjectMapping", "Stream", "", feed, design,
        {{"COMPFLOW(1)", "10", ""}, {"COMPFLOW(2)", "30", ""}, {"COMPFLOW(4)", "60", ""}}, reply);
    objects->RunObjectMethod(*connection, "SumComponents", feed, nullptr, design, 0, {});
    EXPECT_DOUBLE_EQ(Number(Result(feed, design, "TOTALCOMPFLOW")), 100.0);
    EXPECT_DOUBLE_EQ(Number(Result(feed, design, "MOLEFRAC", 1)), 0.1);
    EXPECT_DOUBLE_EQ(Number(Result(feed, design, "MOLEFRAC", 2)), 0.3);
    EXPECT_DOUBLE_EQ(Number(Result(feed, design, "MOLEFRAC", 4)), 0.6);
    EXPECT_EQ(Result(feed, design, "MOLEFRAC", 3), std::nullopt);
    // A stream without component flows is left alone.
    objects->RunObjectMethod(*connection, "SumComponents", ObjectOid("OIL1"), nullptr, design, 0,
                             {});
    EXPECT_EQ(Result(ObjectOid("OIL1"), design, "TOTALCOMPFLOW"), std::nullopt);
}

TEST_F(EngineTest, ConditionCurvesDerivesOperatingAndDesignConditions) {
    const qint32 design = CaseOid("Design");
    const qint32 drum = WriteSim("Block", "DRUM3", "V-100", {{"DUTY", "0", ""}}, design);
    const qint32 in =
        WriteSim("Stream", "Stream", "FEED", {{"TEMP", "313", ""}, {"PRES", "3500", ""}}, design);
    const qint32 out =
        WriteSim("Stream", "Stream", "GAS1", {{"TEMP", "308", ""}, {"PRES", "3400", ""}}, design);
    data->SetConnectivity(*connection, in, 0, drum, "", "IN");
    data->SetConnectivity(*connection, out, drum, 0, "VAP", "");
    // The simulated drum has the same name; the seed's vessel is found because its OID is lower.
    const qint32 vessel = ObjectOid("V-100");
    // Relates the vessel to the drum. Without it ConditionCurves would have no way from the vessel
    // to the two connected streams.
    data->TransferObjectResults(*connection, "ObjectMapping", "Block", "Uo Equipment Transfer",
                                design, design, {drum}, {vessel});
    objects->RunObjectMethod(*connection, "ConditionCurves", vessel, nullptr, design, 0, {});
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "OPTEMPMIN")), 308);
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "OPTEMPMAX")), 313);
    // 341 lies 28 above the highest operating temperature, 313.
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "DESIGNTEMP")), 341);
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "OPPRESMIN")), 3400);
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "OPPRESMAX")), 3500);
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "DESIGNPRES")), 3850);  // 1.1 x 3500
    // At low pressure the 170 kPa margin is the larger.
    QString reply;
    data->WriteView(*connection, "Corvane", "Stream", "Stream", out, design, {{"PRES", "200", ""}},
                    reply);
    data->WriteView(*connection, "Corvane", "Stream", "Stream", in, design, {{"PRES", "150", ""}},
                    reply);
    // No second transfer is needed, as the method reads the streams' present pressures. The higher
    // is now 200, where 1.1 x 200 = 220 is less than 200 + 170 = 370. At 3500 the factor won, with
    // 3850 against 3670.
    objects->RunObjectMethod(*connection, "ConditionCurves", vessel, nullptr, design, 0, {});
    EXPECT_DOUBLE_EQ(Number(Result(vessel, design, "DESIGNPRES")), 370);
}

TEST_F(EngineTest, CopyLiqToLiq1CopiesLiquidPhaseResults) {
    const qint32 design = CaseOid("Design");
    const qint32 s = WriteSim("Stream", "Stream", "OIL1",
                              {{"LIQDENS", "850.5", ""},
                               {"LIQVISC", "2.1", ""},
                               {"TEMP", "300", ""},
                               {"LIQ2DENS", "999", ""}},
                              design);
    // LIQ at the start of a name becomes LIQ1, so LIQDENS is copied to LIQ1DENS and the source
    // stays. LIQ2DENS must be passed over, or it would turn up as LIQ12DENS.
    objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
    EXPECT_EQ(Result(s, design, "LIQ1DENS"), "850.5");
    EXPECT_EQ(Result(s, design, "LIQ1VISC"), "2.1");
    EXPECT_EQ(Result(s, design, "LIQ1TEMP"), std::nullopt);
    EXPECT_EQ(Result(s, design, "LIQ12DENS"), std::nullopt);
    EXPECT_EQ(Result(s, design, "LIQDENS"), "850.5");
}

// Names next to LIQ in the key's order, and component results, and a
// value already in LIQ1 that the copy replaces.
TEST_F(EngineTest, CopyLiqToLiq1TakesExactlyTheLiqNames) {
    const qint32 design = CaseOid("Design");
    const qint32 s = WriteSim("Stream", "Stream", "OIL2",
                              {{"LIP", "1", ""},
                               {"LIQ", "2", ""},
                               {"LIQX(3)", "3", ""},
                               {"LIR", "4", ""},
                               {"liqx", "5", ""},
                               {"LIQ1X", "old", ""},
                               {"LIQ\u00c4", "6", ""}},
                              design);
    const QString account =
        objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
    EXPECT_TRUE(account.contains("2 liquid-phase")) << account.toStdString();
    EXPECT_EQ(Result(s, design, "LIQ1X", 3), "3");
    EXPECT_EQ(Result(s, design, "LIQ1\u00c4"), "6");
    // The copy keeps the component index, so LIQX(3) lands on LIQ1X at index 3 and the text at
    // index 0 is untouched.
    EXPECT_EQ(Result(s, design, "LIQ1X"), "old");
    EXPECT_EQ(Result(s, design, "LIQ1"), std::nullopt);
    EXPECT_EQ(Result(s, design, "LIQ1P"), std::nullopt);
    EXPECT_EQ(Result(s, design, "LIQ1R"), std::nullopt);
    // A second run must give the same result: names that already start with LIQ1 are not taken as
    // sources again.
    objects->RunObjectMethod(*connection, "CopyLiqToLiq1", s, nullptr, design, 0, {});
    EXPECT_EQ(Result(s, design, "LIQ1X", 3), "3");
}

TEST_F(EngineTest, ObjectMethodsRefuseUnknownMethodsLockedObjectsAndUnknownCases) {
    const qint32 design = CaseOid("Design");
    EXPECT_TRUE(FailureOf([&] {
                    objects->RunObjectMethod(*connection, "Explode", ObjectOid("FEED"), nullptr,
                                             design, 0, {});
                }).contains("Explode"));
    // Steam Supply is a locked object of the seed, so a method that would write results to it is
    // refused.
    EXPECT_TRUE(FailureOf([&] {
                    objects->RunObjectMethod(*connection, "SumComponents",
                                             ObjectOid("Steam Supply"), nullptr, design, 0, {});
                }).contains("locked"));
    // 424242 stands for a process case that does not exist. Only the raising of a Failure is
    // checked, not its wording.
    EXPECT_FALSE(FailureOf([&] {
                     objects->RunObjectMethod(*connection, "SumComponents", ObjectOid("FEED"),
                                              nullptr, 424242, 0, {});
                 }).isEmpty());
}

}  // namespace
