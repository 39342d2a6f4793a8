#include "diagram/DiagramSheet.h"

#include <gtest/gtest.h>

namespace {

struct SheetCase {
    const char* name;
    const char* description;
    const char* sheet;
};

class DiagramSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(DiagramSheetTest, ComesFromTheNameTheImportGave) {
    const SheetCase& c = GetParam();
    EXPECT_EQ(DiagramSheet(QString::fromUtf8(c.name), QString::fromUtf8(c.description)),
              QString::fromUtf8(c.sheet));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DiagramSheetTest,
    ::testing::Values(SheetCase{"Run 5 -12:05", "Run 5", "Main"},
                      SheetCase{"Run 5.H1 -12:05", "Run 5", "H1"},
                      SheetCase{"Norvik Import -12:05", "", "Main"},
                      SheetCase{"Norvik Import.Area-02 -12:05", "", "Area-02"},
                      // A dot in the description is not a sheet.
                      SheetCase{"Plant 2.1 -12:05 PM", "Plant 2.1", "Main"},
                      SheetCase{"Plant 2.1.Compression -12:05 PM", "Plant 2.1", "Compression"},
                      // A sheet name with " -" in the description still ends at the time.
                      SheetCase{"Gas - oil.Main2 -00:31:34", "Gas - oil", "Main2"},
                      // The description changed since: the part after the last dot.
                      SheetCase{"Old run.H2 -12:05", "New run", "H2"},
                      SheetCase{"Old run -12:05", "New run", "Main"}));

}  // namespace
