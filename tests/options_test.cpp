// --help and --version: alone, they print and touch no file; anywhere else
// they are ordinary arguments.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

const std::string kGeneratorUsage = "\nUsage: spawnValues [number [seed value [ range [shift] ] ] ]\n" + blanks(20) +
                                    "number = 5\n" + blanks(28) + "seed   = 760956975\n" + blanks(41) +
                                    "range =100\n" + blanks(48) + "shift =1\n";
const std::string kCollectorUsage = "\nUsage: PrefixTallyReport [FilePrefix ]\n" + blanks(26) +
                                    "FilePrefix = INPUT\n\n Creates the files  OUTPUT, OUTPUTNUMBER, OUTPUTSUM\n";
const std::string kCalculatorUsage =
    "\nUSAGE:\n" + blanks(6) + "Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}\n" +
    blanks(6) + "Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\"\n" + blanks(6) +
    "Input File  \"INPUT1\"            if argument is     \"N(egate)\"\n" + blanks(6) +
    "Result - if can be built - is stored in file \"OUTPUT\"\n\n";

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

INSTANTIATE_TEST_SUITE_P(
    AloneOnTheCommandLine, HelpAndVersion,
    testing::Values(Option{"generatorHelp", spawnValues, "--help", kGeneratorUsage},
                    Option{"generatorVersion", spawnValues, "--version", "spawnValues " VALUEFILES_VERSION "\n"},
                    Option{"collectorHelp", prefixTallyReport, "--help", kCollectorUsage},
                    Option{"collectorVersion", prefixTallyReport, "--version",
                           "PrefixTallyReport " VALUEFILES_VERSION "\n"},
                    Option{"calculatorHelp", pairCalc, "--help", kCalculatorUsage},
                    Option{"calculatorVersion", pairCalc, "--version", "pairCalc " VALUEFILES_VERSION "\n"}),
    [](const testing::TestParamInfo<Option> &info) { return info.param.title; });

TEST(OrdinaryArguments, GeneratorKeepsTheDefaultNumber)
{
    for (const char *arg : {"--foo", "--version"}) {
        Sandbox box;
        std::vector<std::string> args = {arg};
        if (std::string(arg) == "--version")
            args.push_back("1");  // no longer alone: the seed is 1
        Result r = box.run(spawnValues, args);
        EXPECT_EQ(r.status, 0) << arg;
        EXPECT_EQ(box.listing().size(), 5u) << arg;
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
        EXPECT_EQ(r.out, kCalculatorUsage);
        EXPECT_EQ(r.err, "\nThe operator found in argument position = " + args.back() +
                             " is not among the interpretables: ASMDN\n");
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace
