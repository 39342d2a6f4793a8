/*
 * Checks how a block's stored symbol name and model code lead to the shape group it is drawn with.
 * A table of cases covers the naming of several simulators and the order of precedence between the
 * two inputs. A second test reads Corvane's model list from the source tree, so that codes listed
 * there cannot go without a matching symbol. Both compare groups through SymbolGroupName, that is
 * by name instead of by enum value.
 */
#include "diagram/SymbolGroup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// One row of the table: the two inputs and the group they must give. An empty string stands for an
// absent symbol or model code.
struct GroupCase {
    const char* symbol;
    const char* modelCode;
    SymbolGroup group;
};

// Needs no setup; the row under test comes from GetParam().
class SymbolGroupTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(SymbolGroupTest, FollowsTheSymbolThenTheModelCode) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(SymbolGroupName(
                  SymbolGroupOf(QString::fromLatin1(c.symbol), QString::fromLatin1(c.modelCode))),
              SymbolGroupName(c.group));
}

// Every row becomes a test of its own. In many rows the symbol and the code point to the same
// group; precedence is settled by the last row, where PUMP comes with TRAYCOL, the code used with
// a column above, and must still give Pump.
INSTANTIATE_TEST_SUITE_P(Symbols, SymbolGroupTest,
                         ::testing::Values(
                             // Brantel draws with names of its own.
                             GroupCase{"SEP3", "DRUM3", SymbolGroup::Drum},
                             GroupCase{"SEP2", "DRUM2", SymbolGroup::Drum},
                             GroupCase{"COLUMN", "TRAYCOL", SymbolGroup::Column},
                             GroupCase{"HX", "HXSIMPLE", SymbolGroup::Exchanger},
                             GroupCase{"PUMP", "CENTPUMP", SymbolGroup::Pump},
                             GroupCase{"COMPRESSOR", "CMPSINGLE", SymbolGroup::Compressor},
                             GroupCase{"CENTRIFUGE", "CENTRIF", SymbolGroup::Box},
                             GroupCase{"HIERARCHY", "", SymbolGroup::Hierarchy},
                             // DWSIM draws with its object types.
                             GroupCase{"HeatExchanger", "HEATX", SymbolGroup::Exchanger},
                             GroupCase{"DistillationColumn", "DISTCOL", SymbolGroup::Column},
                             GroupCase{"Vessel", "VESSEL", SymbolGroup::Drum},
                             GroupCase{"External", "DIGESTER", SymbolGroup::Box},
                             GroupCase{"OT_Recycle", "RECYCLE", SymbolGroup::Box},
                             GroupCase{"", "ABSCOL", SymbolGroup::Column},
                             GroupCase{"", "EXPANDER", SymbolGroup::Compressor},
                             // Letter case and spaces do not matter.
                             GroupCase{" drum3 ", "", SymbolGroup::Drum},
                             // An unknown symbol falls back to the model code, then to a box.
                             GroupCase{"ROUND-THING", "PACKCOL", SymbolGroup::Column},
                             GroupCase{"", "HEATER", SymbolGroup::Exchanger},
                             GroupCase{"MIXER", "MIXER", SymbolGroup::Box},
                             GroupCase{"", "", SymbolGroup::Box},
                             // The symbol wins over the model code.
                             GroupCase{"PUMP", "TRAYCOL", SymbolGroup::Pump}));

// Every one of Corvane's model codes is drawn by the group its model list
// puts it in (a centrifuge has no symbol of its own: a box).
TEST(SymbolGroupCorvane, EveryModelCodeOfTheModelListHasItsGroupsSymbol) {
    // The source folder comes from the environment. If the variable is unset, QDir takes the empty
    // path as the working directory, and the file is looked for from there.
    QFile file(QDir(qEnvironmentVariable("SIMIMPORT_SOURCE_DIR"))
                   .filePath(QStringLiteral("readers/corvane/data/models.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Malformed JSON raises no error here: it gives an empty object and so an empty array. The
    // loop then does nothing, and the count at the end is what fails.
    const QJsonArray groups = QJsonDocument::fromJson(file.readAll()).object()["groups"].toArray();
    // The keys must equal the group names in the model list. A group added there needs an entry
    // here, or the lookup below ends the test.
    const std::map<QString, SymbolGroup> expected = {{"Distillation", SymbolGroup::Column},
                                                     {"Heater", SymbolGroup::Exchanger},
                                                     {"Compressor", SymbolGroup::Compressor},
                                                     {"Flash", SymbolGroup::Drum},
                                                     {"Pump", SymbolGroup::Pump},
                                                     {"Centrifuge", SymbolGroup::Box}};
    int codes = 0;
    for (const auto& value : groups) {
        const QJsonObject group = value.toObject();
        const auto found = expected.find(group["name"].toString());
        // Must be fatal, since found->second is read in the inner loop.
        ASSERT_NE(found, expected.end()) << group["name"].toString().toStdString();
        for (const auto& code : group["codes"].toArray()) {
            ++codes;
            // The code is passed as the symbol and the model code left empty, so it has to be
            // recognised as a symbol name, with no fallback to help.
            EXPECT_EQ(SymbolGroupName(SymbolGroupOf(code.toString(), QString())),
                      SymbolGroupName(found->second))
                << code.toString().toStdString();
        }
    }
    // Shows that the loops really went through the whole list. Adding or removing a code in
    // models.json means changing this number.
    EXPECT_EQ(codes, 17);
}

}  // namespace
