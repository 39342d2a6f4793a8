// The small flowsheet of our own, read through the reader with and without
// the installed data files.

#include "DwsimTestSupport.h"

#include "dwsim/DwsimParser.h"
#include "dwsim/DwsimWriter.h"

#include <gtest/gtest.h>

using namespace dwsim_test;

namespace {

const QString kTiny = QStringLiteral("tiny.dwxml");

// The flag true brings in the installed data files, which turn DWSIM's names and SI values into
// the workspace's. AnswersDwsimsOwnNamesAndSiUnitsWithoutSettings reads the same file without
// them, so the figures can be checked against each other: 2e+06 Pa there is 2000 here, and a mass
// flow of 0.16 kg/s is 0.16 * 3600 = 576.
TEST(DwsimTiny, AnswersInWorkspaceNamesAndUnitsWithTheInstalledFiles) {
    const auto reader = OpenReader(Fixture(kTiny), true);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->RunDate(), QStringLiteral("2026-08-20 14:32"));
    EXPECT_EQ(reader->SheetNames(), QStringList{QStringLiteral("Main")});

    const auto streams = reader->StreamIds();
    ASSERT_EQ(streams.Count(), 2);  // the energy stream is none of them
    // Item counts from 1, not from 0. Lookups such as GetStream take the id MAT-1, not the display
    // name feed.
    EXPECT_EQ(streams.Item(1).id, QStringLiteral("MAT-1"));
    EXPECT_EQ(streams.Item(1).DisplayName, QStringLiteral("feed"));
    const SimObjectResults feed = reader->GetStream(QStringLiteral("MAT-1"));
    EXPECT_EQ(ResultOf(feed, "TEMP"), QStringLiteral("300"));
    EXPECT_EQ(ResultOf(feed, "PRES"), QStringLiteral("2000"));
    EXPECT_EQ(ResultOf(feed, "MASSFLOW"), QStringLiteral("576"));
    // Not derived from the mass flow and the molecular weight checked below: 576 / 16.043 would be
    // about 35.9.
    EXPECT_EQ(ResultOf(feed, "MOLEFLOW"), QStringLiteral("36"));
    EXPECT_EQ(ResultOf(feed, "VFRAC"), QStringLiteral("1"));
    EXPECT_EQ(ResultOf(feed, "ENTHALPY"), QStringLiteral("-1.6"));  // -10 kJ/kg * 0.16 kg/s
    // Methane is the one component in the file, so its flow equals the stream's whole mole flow.
    EXPECT_EQ(ResultOf(feed, "COMPFLOW", QStringLiteral("Methane")), QStringLiteral("36"));
    // A result that is absent makes ResultOf answer nothing, which differs from a result that is
    // there with the text 0.
    EXPECT_FALSE(ResultOf(feed, "LIQDENS"));  // no liquid
    // Exported under the workspace's names only.
    EXPECT_FALSE(ResultOf(feed, "Temperature"));
    EXPECT_FALSE(ResultOf(feed, "Density"));

    const SimObjectResults product = reader->GetStream(QStringLiteral("MAT-2"));
    EXPECT_EQ(ResultOf(product, "PRES"), QStringLiteral("1000"));  // 1E+06 Pa
    EXPECT_FALSE(ResultOf(product, "VFRAC"));                      // the file gives none

    const auto blocks = reader->BlockIds();
    ASSERT_EQ(blocks.Count(), 1);
    EXPECT_EQ(blocks.Item(1).DisplayName, QStringLiteral("JT-1"));
    EXPECT_EQ(blocks.Item(1).BlockType, QStringLiteral("VALVE"));
    const SimObjectResults valve =
        reader->GetBlock(QStringLiteral("VALV-1"), QStringLiteral("1"), QStringLiteral("VALVE"));
    // The feed's 2000 less the product's 1000, so the block's drop agrees with its two streams.
    EXPECT_EQ(ResultOf(valve, "PDROP"), QStringLiteral("1000"));
    EXPECT_TRUE(valve.ErrorKeys.isEmpty());

    const auto components = reader->ComponentIds();
    ASSERT_EQ(components.Count(), 1);
    const SimObjectResults methane = reader->GetComponent(QStringLiteral("Methane"));
    EXPECT_EQ(ResultOf(methane, "MW"), QStringLiteral("16.043"));
    EXPECT_EQ(ResultOf(methane, "TC"), QStringLiteral("190.56"));
    EXPECT_EQ(ResultOf(methane, "PC"), QStringLiteral("4599"));
}

TEST(DwsimTiny, ConnectsMaterialStreamsOnlyAndDrawsInMetres) {
    const auto reader = OpenReader(Fixture(kTiny), true);
    ASSERT_TRUE(reader);
    const auto connectivity = reader->GetBlockConnectivity(
        QStringLiteral("VALV-1"), QStringLiteral("1"), QStringLiteral("Main"));
    ASSERT_TRUE(connectivity);
    ASSERT_EQ(connectivity->Ports.size(), 2u);  // the energy connector is no port
    // Ports carry the stream's display name, not the id MAT-1 that GetStream takes. The inlet is
    // expected before the outlet.
    EXPECT_EQ(connectivity->Ports[0].StreamName, QStringLiteral("feed"));
    EXPECT_TRUE(connectivity->Ports[0].IsInlet);
    EXPECT_EQ(connectivity->Ports[0].PortName, QStringLiteral("IN1"));
    EXPECT_EQ(connectivity->Ports[1].StreamName, QStringLiteral("product"));
    EXPECT_FALSE(connectivity->Ports[1].IsInlet);
    EXPECT_EQ(connectivity->Ports[1].PortName, QStringLiteral("OUT1"));

    const auto symbol = reader->GetBlockGraphic(QStringLiteral("VALV-1"), QStringLiteral("1"),
                                                QStringLiteral("Main"));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->Symbol, QStringLiteral("Valve"));
    // The file's position is in pixels. The product is worked out in double and narrowed to float,
    // since the symbol is compared as a float, within a few units in the last place.
    EXPECT_FLOAT_EQ(symbol->X, float(160 * dwsim::kMetresPerPixel));  // the centre
    EXPECT_FLOAT_EQ(symbol->Y, float(60 * dwsim::kMetresPerPixel));
    EXPECT_FLOAT_EQ(symbol->Scale, 0.5f);  // 20 of 40 pixels
    EXPECT_FLOAT_EQ(symbol->Rotate, 90);
    EXPECT_EQ(symbol->Flags, 1);                                          // flipped horizontally
    // A square of 20 pixels centred on 60 reaches down to 60 + 20 / 2 = 70.
    EXPECT_FLOAT_EQ(symbol->LabelY, float(70 * dwsim::kMetresPerPixel));  // below its square

    // From the valve's centre to the product's arrow.
    const auto line = reader->GetStreamGraphic(QStringLiteral("MAT-2"), QStringLiteral("Main"));
    ASSERT_TRUE(line);
    // Has to hold before the points are indexed, so a wrong count ends the test here.
    ASSERT_EQ(line->PointCount(), 2);
    EXPECT_FLOAT_EQ(line->Points[0]->X, symbol->X);
    EXPECT_FLOAT_EQ(line->Points[1]->X, float(260 * dwsim::kMetresPerPixel));
}

TEST(DwsimTiny, AnswersDwsimsOwnNamesAndSiUnitsWithoutSettings) {
    const auto reader = OpenReader(Fixture(kTiny), false);
    ASSERT_TRUE(reader);
    const SimObjectResults feed = reader->GetStream(QStringLiteral("MAT-1"));
    EXPECT_EQ(ResultOf(feed, "Temperature"), QStringLiteral("300"));
    EXPECT_EQ(ResultOf(feed, "Pressure"), QStringLiteral("2e+06"));  // the shortest text
    EXPECT_EQ(ResultOf(feed, "MassFlow"), QStringLiteral("0.16"));
    // Enthalpy per kilogram. The workspace's figure in the first test is this one times the mass
    // flow.
    EXPECT_EQ(ResultOf(feed, "Enthalpy"), QStringLiteral("-10"));
    // NaN is a value DWSIM did not compute: left out, not refused.
    EXPECT_FALSE(ResultOf(feed, "VapourDensity"));
    // ResultOf gives the value alone, so the unit is looked up by walking the results. The loop
    // would pass silently if there were no Pressure, but the check of 2e+06 above has already
    // shown that there is one.
    for (const SimResult& result : feed.Results) {
        if (result.Name == QLatin1String("Pressure")) {
            EXPECT_EQ(result.Unit, QStringLiteral("Pa"));
        }
    }
    const SimObjectResults valve =
        reader->GetBlock(QStringLiteral("VALV-1"), QStringLiteral("1"), QStringLiteral("VALVE"));
    EXPECT_EQ(ResultOf(valve, "PressureDrop"), QStringLiteral("1e+06"));
    EXPECT_EQ(ResultOf(valve, "OutletTemperature"), QStringLiteral("290.5"));
    const SimObjectResults methane = reader->GetComponent(QStringLiteral("Methane"));
    EXPECT_EQ(ResultOf(methane, "CASNumber"), QStringLiteral("74-82-8"));
}

TEST(DwsimTiny, IsTheSameZippedAsPlain) {
    const QByteArray document = ReadAll(Fixture(kTiny));
    // The archive is made in memory, and t.dwxmz is just a name passed along with the bytes.
    // Unpacking must give back the document byte for byte, and member tells which entry of the
    // archive it came from.
    const dwsim::DwsimDocument zipped =
        dwsim::DwsimDocumentFromBytes(DwsimArchiveBytes(document), QStringLiteral("t.dwxmz"));
    EXPECT_EQ(zipped.text, document);
    EXPECT_EQ(zipped.member, QStringLiteral("flowsheet.xml"));
}

}  // namespace
