// --help and --version: alone, they print and touch no file; anywhere else
// they are ordinary arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

const std::string kGeneratorHelp =
    generatorDefaultUsage() +
    "\nRemoves every entry of the working directory whose name begins with RANDOMS_,"
    "\nthen writes the value files RANDOMS_0 to RANDOMS_<number - 1>, each holding"
    "\nthe next random() draw after srandom(seed), modulo range, plus shift."
    "\nspawnValues --version prints the version.\n";
const std::string kCollectorHelp =
    collectorHead("INPUT").substr(std::string("\nstubLength=5\n").size()) +
    "\n\nCounts the entries of the working directory whose names begin with FilePrefix"
    "\nand writes the count to OUTPUT; reads and prints the value of each, with the"
    "\nminimum, maximum, average and sum; writes the sum to OUTPUTSUM and the count"
    "\nto OUTPUTNUMBER (1 and -1 when no value was read)."
    "\nPrefixTallyReport --version prints the version.\n";
const std::string kCalculatorHelp = std::string(calculatorUsage) +
                                    "Reads INPUT1, and INPUT2 unless the operation is N, writes the result to"
                                    "\nOUTPUT and prints the equation.  Results wrap around in 32 bits."
                                    "\npairCalc --version prints the version.\n";

struct Option {
    const char *title;
    const char *program;
    std::string arg;
    std::string out;
};

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkHelpAndVersion(const Option &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box{file("RANDOMS_0", "1"), file("INPUT1", "3"), file("INPUT2", "4"), file("OUTPUT", "x")};
    Listing before = box.listing();
    Result r = box.run(c.program, {c.arg});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.listing(), before);
}

const Option kOptions[] = {
    {"generatorHelp", spawnValues, "--help", kGeneratorHelp},
    {"generatorVersion", spawnValues, "--version", "spawnValues " VALUEFILES_VERSION "\n"},
    {"collectorHelp", prefixTallyReport, "--help", kCollectorHelp},
    {"collectorVersion", prefixTallyReport, "--version",
                           "PrefixTallyReport " VALUEFILES_VERSION "\n"},
    {"calculatorHelp", pairCalc, "--help", kCalculatorHelp},
    {"calculatorVersion", pairCalc, "--version", "pairCalc " VALUEFILES_VERSION "\n"},
};

TABLE_TESTS(AloneOnTheCommandLine, HelpAndVersionPrintAndTouchNothing, kOptions, checkHelpAndVersion);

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
        {{"3", "--help"}, generatorUsage(3, 760956975, 100, 1), {7, 42, 98}},  // help only as the one argument
    };
    for (const auto &c : cases) {
        Sandbox box;
        Result r = box.run(spawnValues, c.args);
        EXPECT_EQ(r.out, c.usage + generatorLines(c.values) + "\n") << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(box.listing().size(), c.values.size()) << c.args[0];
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
    box.put(file("--version3", "5"));
    r = box.run(prefixTallyReport, {"--version", "x"});
    EXPECT_EQ(r.out, collectorHead("--version") + countLine(1) + valueLine("3", 5) + statistics(1, 0, 0, 5, 5, 5, 5));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.read("OUTPUTSUM"), "5");
    EXPECT_EQ(box.read("OUTPUTNUMBER"), "1");
}

TEST(OrdinaryArguments, CalculatorFindsNoOperator)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--foo"}, {"A", "--help"}, {"A", "--version"}}) {
        Sandbox box{file("INPUT1", "3"), file("INPUT2", "4")};
        Result r = box.run(pairCalc, args);
        EXPECT_EQ(r.out, calculatorUsage);
        EXPECT_EQ(r.err, badOperator(args.back()));
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace
