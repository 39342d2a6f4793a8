/*
 * Checks the arguments of the batch transfer and create commands without running either. Both
 * parsers get the same required options from kCases, followed by those under test. For the
 * transfer, the switches are then combined with the stored flags into one number by
 * EffectiveTransferFlags.
 */
#include "BatchCreate.h"
#include "BatchTransfer.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromLatin1(s);
    return out;
}

// The options both commands require, so that a problem found in a test comes from what was added
// to them.
const QStringList kCases = Args({"--workspace", "w.qws", "--sim-case", "S", "--process-case", "P"});

// The transfer options: the stored flags (absent: every tab and the
// deletion), --flags instead of them, then each switch.
TEST(BatchTransferOptions, TheFlagsOverTheStoredOnes) {
    // A stored 0 counts as absent and gives 30. --no-delete takes 16 from that, leaving 14, and
    // --delete adds 16 to 4, giving 20. The two tab switches together take 10 from 62, leaving 52.
    const struct {
        std::initializer_list<const char*> args;
        int stored;
        int expected;
    } cases[] = {
        {{}, 0, 30},
        {{}, 46, 46},
        {{"--flags", "6"}, 46, 6},
        {{"--flags=12"}, 0, 12},
        {{"--no-delete"}, 0, 14},
        {{"--no-streams", "--no-ports"}, 62, 52},
        {{"--flags", "4", "--delete"}, 0, 20},
    };
    for (const auto& c : cases) {
        const TransferBatchCommand command = ParseTransferArguments(kCases + Args(c.args));
        ASSERT_TRUE(command.options) << command.problem.toStdString();
        EXPECT_EQ(EffectiveTransferFlags(*command.options, c.stored), c.expected)
            << Args(c.args).join(' ').toStdString();
    }
}

TEST(BatchTransferOptions, ProblemsNameTheOption) {
    // The "-3" is read as the value of --flags in spite of its dash, and then refused as a value.
    EXPECT_TRUE(ParseTransferArguments(kCases + Args({"--flags", "-3"}))
                    .problem.contains("--flags \"-3\""));
    EXPECT_TRUE(ParseTransferArguments(kCases + Args({"--bogus"})).problem.contains("--bogus"));
    EXPECT_TRUE(ParseTransferArguments(Args({"--workspace", "w"}))
                    .problem.contains("--sim-case, --process-case"));
}

TEST(BatchCreateOptions, ClassOfPairsAndAll) {
    // The option may be repeated and the pairs keep their order. In the joined form the first
    // equals sign ends the option name and the next one splits key from class; spaces around both
    // parts are dropped.
    CreateBatchCommand c = ParseCreateArguments(
        kCases + Args({"--class-of", "X-100=Equipment", "--class-of=Sim Pump = Pump"}));
    ASSERT_TRUE(c.options) << c.problem.toStdString();
    ASSERT_EQ(c.options->classOf.size(), 2u);
    EXPECT_EQ(c.options->classOf[1], std::make_pair(QString("Sim Pump"), QString("Pump")));
    EXPECT_FALSE(c.options->all);
    EXPECT_TRUE(ParseCreateArguments(kCases).problem.contains("--class-of or --all"));
    // An empty key before the equals sign is refused as well.
    EXPECT_TRUE(ParseCreateArguments(kCases + Args({"--class-of", "=x"}))
                    .problem.contains("not KEY=CLASS"));
    EXPECT_TRUE(ParseCreateArguments(kCases + Args({"--all"})).options->all);
}

}  // namespace
