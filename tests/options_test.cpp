// --help (or -h) and --version: alone, they print and touch no file;
// anywhere else they are ordinary arguments.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

// Starts from the same default usage text that the ordinary runs below are checked against, so a
// changed default reaches the expected help too.
const std::string kGeneratorHelp =
    generatorDefaultUsage() +
    "\nRemoves every entry of the working directory whose name begins with RANDOMS_,"
    "\nthen writes the value files RANDOMS_0 to RANDOMS_<number - 1>, each holding"
    "\nthe next random() draw after srandom(seed), modulo range, plus shift."
    "\nAn argument that is not a number leaves its setting at the default, and the"
    "\nrun still removes and writes."
    "\nspawnValues --version prints the version.\n";
// The help leaves out the opening of a run's head. The cut goes by length alone: substr drops the
// first 14 characters without comparing them, so this literal must stay as long as the opening it
// stands for.
const std::string kCollectorHelp =
    collectorHead("INPUT").substr(std::string("\nstubLength=5\n").size()) +
    "\n\nCounts the entries of the working directory whose names begin with FilePrefix"
    "\nand writes the count to OUTPUT; reads and prints the value of each, with the"
    "\nminimum, maximum, average and sum; writes the sum to OUTPUTSUM and the count"
    "\nto OUTPUTNUMBER (1 and -1 when no value was read).  The argument is the"
    "\nprefix, whatever it looks like."
    "\nPrefixTallyReport --version prints the version.\n";
const std::string kCalculatorHelp = std::string(calculatorUsage) +
                                    "Reads INPUT1, and INPUT2 unless the operation is N, writes the result to"
                                    "\nOUTPUT and prints the equation.  Results wrap around in 32 bits."
                                    "\npairCalc --version prints the version.\n";

// One row of the table. There is a single arg, not a list, because these options count only when
// they are alone.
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
    // Something for each program to disturb: a generator run would remove RANDOMS_0, and a
    // collector or calculator run would replace the x in OUTPUT.
    Sandbox box{file("RANDOMS_0", "1"), file("INPUT1", "3"), file("INPUT2", "4"), file("OUTPUT", "x")};
    Listing before = box.listing();
    Result r = box.run(c.program, {c.arg});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    // A listing pairs names with contents, so a rewritten value shows up as well as an added or
    // removed entry.
    EXPECT_EQ(box.listing(), before);
}

// The rows copy the help strings, so the table has to stay below them: constants of one file are
// initialised from top to bottom.
const Option kOptions[] = {
    {"generatorHelp", spawnValues, "--help", kGeneratorHelp},
    {"generatorShortHelp", spawnValues, "-h", kGeneratorHelp},
    {"generatorVersion", spawnValues, "--version", "spawnValues " VALUEFILES_VERSION "\n"},
    {"collectorHelp", prefixTallyReport, "--help", kCollectorHelp},
    {"collectorShortHelp", prefixTallyReport, "-h", kCollectorHelp},
    {"collectorVersion", prefixTallyReport, "--version",
                           "PrefixTallyReport " VALUEFILES_VERSION "\n"},
    {"calculatorHelp", pairCalc, "--help", kCalculatorHelp},
    {"calculatorShortHelp", pairCalc, "-h", kCalculatorHelp},
    {"calculatorVersion", pairCalc, "--version", "pairCalc " VALUEFILES_VERSION "\n"},
};

TABLE_TESTS(AloneOnTheCommandLine, HelpAndVersionPrintAndTouchNothing, kOptions, checkHelpAndVersion);

TEST(OrdinaryArguments, GeneratorKeepsTheDefaultNumber)
{
    // Arguments are number, then seed. With --version 1 the number stays 5 and the seed becomes 1,
    // whose first draw, 1804289383, gives 83 modulo 100, plus shift 1: 84. With 3 --help the seed
    // keeps its default, so the values are the first three of the default run.
    const struct {
        std::vector<std::string> args;
        std::string usage;
        std::vector<long long> values;
    } cases[] = {
        {{"--foo"}, generatorDefaultUsage(), {7, 42, 98, 98, 41}},
        {{"--version", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},  // not alone: seed 1
        {{"--help", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},
        {{"3", "--help"}, generatorUsage(3, 760956975, 100, 1), {7, 42, 98}},  // help only as the one argument
        {{"-h", "1"}, generatorUsage(5, 1, 100, 1), {84, 87, 78, 16, 94}},
        {{"-help"}, generatorDefaultUsage(), {7, 42, 98, 98, 41}},
    };
    for (const auto &c : cases) {
        // A new sandbox for each case: value files left by an earlier one would add deletion lines
        // to the output and upset the count of entries.
        Sandbox box;
        Result r = box.run(spawnValues, c.args);
        EXPECT_EQ(r.out, c.usage + generatorLines(c.values) + "\n") << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(box.listing().size(), c.values.size()) << c.args[0];
    }
}

// Whatever the argument looks like, it is the prefix: an entry that begins
// with it is counted and read.
TEST(OrdinaryArguments, CollectorTakesThemAsThePrefix)
{
    // Each entry is the first argument plus one digit. --help, --version and -h need a second
    // argument here, since alone they would print and exit; --v and --versio stand alone to show
    // that a shortened --version is still a prefix.
    const struct {
        std::vector<std::string> args;
        std::string entry;
        int value;
    } cases[] = {
        {{"--foo"}, "--foo1", 3},
        {{"--help", "extra"}, "--help2", 4},
        {{"--version", "x"}, "--version3", 5},
        {{"--verbose"}, "--verbose4", 6},
        {{"--v"}, "--v5", 7},
        {{"--versio"}, "--versio6", 8},
        {{"-h", "x"}, "-h7", 9},
        {{"-hx"}, "-hx8", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string &prefix = c.args[0];
        Sandbox box{file(c.entry, std::to_string(c.value))};
        Result r = box.run(prefixTallyReport, c.args);
        int v = c.value;
        // The report names an entry by what follows the prefix: --foo1 is shown as 1. With one
        // value read, the minimum, maximum, average and sum are all v, and the two zeros say that
        // no entry failed to open or lacked a number.
        EXPECT_EQ(r.out, collectorHead(prefix) + countLine(1) + valueLine(c.entry.substr(prefix.size()), v) +
                             statistics(1, 0, 0, v, v, v, v));
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(box.read("OUTPUTSUM"), std::to_string(v));
        EXPECT_EQ(box.read("OUTPUTNUMBER"), "1");
    }
}

TEST(OrdinaryArguments, CalculatorFindsNoOperator)
{
    // The first element spells out its type because the loop cannot deduce one from nested braces
    // alone.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--foo"}, {"A", "--help"}, {"A", "--version"}, {"A", "-h"}}) {
        // Both operands are present, so the missing operator is the only reason to fail.
        Sandbox box{file("INPUT1", "3"), file("INPUT2", "4")};
        Result r = box.run(pairCalc, args);
        EXPECT_EQ(r.out, calculatorUsage);
        // The last argument is the one reported, even after A, which is a valid operation when
        // given alone.
        EXPECT_EQ(r.err, badOperator(args.back()));
        EXPECT_EQ(r.status, 1);
    }
}

}  // namespace
