// --help and --version: alone, they print and touch no file; anywhere else
// they are ordinary arguments.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

const std::string kCollectorUsage = collectorHead("INPUT").substr(std::string("\nstubLength=5\n").size()) + "\n";

struct Option {
    const char *title;
    const char *program;
    std::string arg;
    std::string out;
};

void PrintTo(const Option &c, std::ostream *os) { *os << c.title; }

class HelpAndVersion : public testing::TestWithParam<Option> {};

TEST_P(HelpAndVersion, PrintAndTouchNothing)
{
    const Option &c = GetParam();
    Sandbox box{file("RANDOMS_0", "1"), file("INPUT1", "3"), file("INPUT2", "4"), file("OUTPUT", "x")};
    Listing before = box.listing();
    Result r = box.run(c.program, {c.arg});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.listing(), before);
}

const Option kOptions[] = {
    {"generatorHelp", spawnValues, "--help", generatorDefaultUsage()},
    {"generatorVersion", spawnValues, "--version", "spawnValues " VALUEFILES_VERSION "\n"},
    {"collectorHelp", prefixTallyReport, "--help", kCollectorUsage},
    {"collectorVersion", prefixTallyReport, "--version",
                           "PrefixTallyReport " VALUEFILES_VERSION "\n"},
    {"calculatorHelp", pairCalc, "--help", calculatorUsage},
    {"calculatorVersion", pairCalc, "--version", "pairCalc " VALUEFILES_VERSION "\n"},
};

INSTANTIATE_TEST_SUITE_P(AloneOnTheCommandLine, HelpAndVersion, testing::ValuesIn(kOptions),
                         [](const testing::TestParamInfo<Option> &info) { return info.param.title; });

TEST(OrdinaryArguments, GeneratorKeepsTheDefaultNumber)
{
    const struct {
        std::vector<std::string> args;
        std::string usage;
        std::vector<long long> values;
    } cases[] = {
        {{"--foo"}, generatorDefaultUsage(), {7, 42, 98, 98, 41}},
        {{"--version", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},  // not alone: seed 1
        {{"--help", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},
    };
    for (const auto &c : cases) {
        Sandbox box;
        Result r = box.run(spawnValues, c.args);
        EXPECT_EQ(r.out, c.usage + generatorLines(c.values) + "\n") << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(box.listing().size(), 5u) << c.args[0];
    }
}

TEST(OrdinaryArguments, CollectorTakesThemAsThePrefix)
{
    Sandbox box{file("--foo1", "3"), file("--help2", "4")};
    Result r = box.run(prefixTallyReport, {"--foo"});
    EXPECT_NE(r.out.find("FilePrefix = --foo\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n[1] = 3"), std::string::npos);
    r = box.run(prefixTallyReport, {"--help", "extra"});
    EXPECT_NE(r.out.find("\nstubLength=5\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n[2] = 4"), std::string::npos);
    EXPECT_EQ(r.status, 0);
}

TEST(OrdinaryArguments, CalculatorFindsNoOperator)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--foo"}, {"A", "--help"}, {"A", "--version"}}) {
        Sandbox box{file("INPUT1", "3"), file("INPUT2", "4")};
        Result r = box.run(pairCalc, args);
        EXPECT_EQ(r.out, calculatorUsage);
        EXPECT_EQ(r.err, "\nThe operator found in argument position = " + args.back() +
                             " is not among the interpretables: ASMDN\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace
