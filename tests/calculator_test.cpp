// pairCalc, run as a user would: operand files, operator argument, the
// report, OUTPUT and the exit status.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

const std::string kUsage =
    "\nUSAGE:\n" + blanks(6) + "Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}\n" +
    blanks(6) + "Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\"\n" + blanks(6) +
    "Input File  \"INPUT1\"            if argument is     \"N(egate)\"\n" + blanks(6) +
    "Result - if can be built - is stored in file \"OUTPUT\"\n\n";

std::string report(long long result, long long first, char symbol, long long second)
{
    return "\nThe file with abstract logical  name OUTPUT\ncontaining the value " + std::to_string(result) +
           " = " + std::to_string(first) + " (INPUT1) " + symbol + " " + std::to_string(second) +
           " (INPUT2) closed succesfully.\n";
}

std::string negation(long long result, long long first)
{
    return "\nThe file with abstract logical  name OUTPUT\ncontaining the value " + std::to_string(result) +
           " =  ! " + std::to_string(first) + " (INPUT1) closed succesfully.\n";
}

const std::string kOpenError =
    "\nError: at least one of the files associated to the  abstract names  INPUT1 or INPUT2 can not be opened";
const std::string kDivisorError = "\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n";
const std::string kNotCreated = "\nFile associated to abstarct name OUTPUT can not be opened";
const std::string kNotClosed = "\nFile associated to abstarct name OUTPUT can not be closed";

std::string noNumber(const char *name)
{
    return std::string("\nError: the file associated to the abstract name ") + name + " holds no number\n";
}

std::string outOfSpan(const char *name)
{
    return std::string("\nError: the value in the file associated to the abstract name ") + name +
           " is outside the signed 32-bit span\n";
}

std::string badOperator(const std::string &arg)
{
    return "\nThe operator found in argument position = " + arg + " is not among the interpretables: ASMDN\n";
}

// OUTPUT holds this before every run, so that "untouched" can be told.
const std::string kEarlier = "earlier";

struct Calculation {
    const char *title;
    std::vector<Entry> before;  // besides OUTPUT, unless they replace it
    std::vector<std::string> args;
    std::string out;            // after the usage block
    std::string err;
    int status;
    std::string output;         // what OUTPUT holds afterwards
};

void PrintTo(const Calculation &c, std::ostream *os) { *os << c.title; }

class Calculations : public testing::TestWithParam<Calculation> {};

TEST_P(Calculations, ReportWriteAndEnd)
{
    const Calculation &c = GetParam();
    Sandbox box{file("OUTPUT", kEarlier)};
    for (const Entry &e : c.before) {
        if (e.name == "OUTPUT")
            box.remove("OUTPUT");
        box.put(e);
    }
    Listing expected = box.listing();
    Result r = box.run(pairCalc, c.args);
    EXPECT_EQ(r.out, kUsage + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    expected["OUTPUT"] = c.output;
    EXPECT_EQ(box.listing(), expected);
}

Entry in1(std::string bytes) { return file("INPUT1", std::move(bytes)); }
Entry in2(std::string bytes) { return file("INPUT2", std::move(bytes)); }

using C = Calculation;

INSTANTIATE_TEST_SUITE_P(
    Results, Calculations,
    testing::Values(
        C{"add", {in1("3"), in2("4")}, {"A"}, report(7, 3, '+', 4), "", 0, "7"},
        C{"subtract", {in1("3"), in2("4")}, {"S"}, report(-1, 3, '-', 4), "", 0, "-1"},
        C{"multiply", {in1("3"), in2("-4")}, {"M"}, report(-12, 3, '*', -4), "", 0, "-12"},
        C{"divide", {in1("-7"), in2("2")}, {"D"}, report(-3, -7, '/', 2), "", 0, "-3"},
        C{"negateWithoutInput2", {in1("5")}, {"N"}, negation(-5, 5), "", 0, "-5"},
        C{"addWraps", {in1("2147483647"), in2("1")}, {"A"}, report(-2147483648LL, 2147483647, '+', 1), "", 0,
          "-2147483648"},
        C{"subtractWraps", {in1("-2147483648"), in2("1")}, {"S"}, report(2147483647, -2147483648LL, '-', 1), "",
          0, "2147483647"},
        C{"multiplyKeepsTheLowBits", {in1("65536"), in2("65537")}, {"M"}, report(65536, 65536, '*', 65537), "",
          0, "65536"},
        C{"multiplyWraps", {in1("2147483647"), in2("2147483647")}, {"M"},
          report(1, 2147483647, '*', 2147483647), "", 0, "1"},
        C{"divideWithoutTrap", {in1("-2147483648"), in2("-1")}, {"D"},
          report(-2147483648LL, -2147483648LL, '/', -1), "", 0, "-2147483648"},
        C{"negateWraps", {in1("-2147483648")}, {"N"}, negation(-2147483648LL, -2147483648LL), "", 0,
          "-2147483648"},
        C{"negateZero", {in1("-0")}, {"N"}, negation(0, 0), "", 0, "0"},
        C{"onlyTheLastArgumentCounts", {in1("6"), in2("7")}, {"X", "Y", "M"}, report(42, 6, '*', 7), "", 0, "42"},
        C{"wordsStartingWithTheLetter", {in1("6"), in2("7")}, {"Apples"}, report(13, 6, '+', 7), "", 0, "13"},
        C{"blanksAndTrailingText", {in1(" \t\n+12abc"), in2("\v\f\r3 4")}, {"Divide"}, report(4, 12, '/', 3), "",
          0, "4"},
        // White space of any length, then the whole number.
        C{"nineteenBlanks", {in1(blanks(19) + "12")}, {"N"}, negation(-12, 12), "", 0, "-12"},
        C{"twentyBlanks", {in1(blanks(20) + "5")}, {"N"}, negation(-5, 5), "", 0, "-5"},
        C{"longOperands", {in1(blanks(10000) + "-2147483648"), in2(std::string(5000, '0') + "2")}, {"D"},
          report(-1073741824, -2147483648LL, '/', 2), "", 0, "-1073741824"},
        C{"extraInput2IsIgnoredByNegate", {in1("5"), in2("junk")}, {"N"}, negation(-5, 5), "", 0, "-5"},
        C{"symlinkedOperands", {file("a", "9"), softlink("INPUT1", "a"), softlink("INPUT2", "a")}, {"S"},
          report(0, 9, '-', 9), "", 0, "0"}),
    [](const testing::TestParamInfo<Calculation> &info) { return info.param.title; });

INSTANTIATE_TEST_SUITE_P(
    Failures, Calculations,
    testing::Values(
        C{"noArgument", {in1("1"), in2("2")}, {}, "", "\nNo argument specified: Missing operartor\n", 1, kEarlier},
        C{"lowerCaseLetter", {in1("1"), in2("2")}, {"a"}, "", badOperator("a"), 1, kEarlier},
        C{"digit", {in1("1"), in2("2")}, {"1"}, "", badOperator("1"), 1, kEarlier},
        C{"emptyLastArgument", {in1("1"), in2("2")}, {"A", ""}, "", badOperator(""), 1, kEarlier},
        C{"formatText", {in1("1"), in2("2")}, {"%n%s%d"}, "", badOperator("%n%s%d"), 1, kEarlier},
        C{"nonAscii", {in1("1"), in2("2")}, {"\xc3\x84\xff"}, "", badOperator("\xc3\x84\xff"), 1, kEarlier},
        C{"fiveThousandCharacters", {in1("1"), in2("2")}, {std::string(5000, 'x')}, "",
          badOperator(std::string(5000, 'x')), 1, kEarlier},
        C{"longestArgument", {in1("1"), in2("2")}, {"%s" + std::string(32 * 4096 - 3, 'q')}, "",
          badOperator("%s" + std::string(32 * 4096 - 3, 'q')), 1, kEarlier},
        // An input file that cannot be opened fails the run.
        C{"input1Missing", {in2("2")}, {"A"}, "", kOpenError, 1, kEarlier},
        C{"input2Missing", {in1("1")}, {"S"}, "", kOpenError, 1, kEarlier},
        C{"bothMissing", {}, {"A"}, "", kOpenError, 1, kEarlier},
        C{"negateWithInput1Missing", {in2("2")}, {"N"}, "", kOpenError, 1, kEarlier},
        C{"danglingInput", {in1("1"), softlink("INPUT2", "nowhere")}, {"M"}, "", kOpenError, 1, kEarlier},
        // An operand file without a number is an error, not the operand 0.
        C{"emptyInput1", {in1(""), in2("2")}, {"A"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"blankInput2", {in1("1"), in2(blanks(30))}, {"A"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"textInput1", {in1("abc"), in2("2")}, {"M"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"signOnly", {in1("1"), in2("- 2")}, {"S"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"directoryAsInput1", {dir("INPUT1")}, {"N"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"emptyDivisorIsNoNumber", {in1("1"), in2("")}, {"D"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"input1CheckedFirst", {in1(""), in2("")}, {"A"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"divisorZero", {in1("1"), in2("0")}, {"D"}, "", kDivisorError, 1, kEarlier},
        C{"divisorMinusZero", {in1("-2147483648"), in2(" -0")}, {"D"}, "", kDivisorError, 1, kEarlier},
        // Operands outside the signed 32-bit span.
        C{"input1TooLarge", {in1("2147483648"), in2("1")}, {"A"}, "", outOfSpan("INPUT1"), 1, kEarlier},
        C{"input2TooSmall", {in1("1"), in2("-2147483649")}, {"A"}, "", outOfSpan("INPUT2"), 1, kEarlier},
        C{"input1Huge", {in1(std::string(30, '9'))}, {"N"}, "", outOfSpan("INPUT1"), 1, kEarlier},
        C{"outOfSpanBeforeDivisorZero", {in1("1"), in2("99999999999")}, {"D"}, "", outOfSpan("INPUT2"), 1,
          kEarlier},
        // OUTPUT that cannot be created, or written and closed.
        C{"outputIsADirectory", {in1("1"), in2("2"), dir("OUTPUT")}, {"A"}, "", kNotCreated, 1, "<dir>"},
        C{"outputOnAFullDevice", {in1("1"), in2("2"), softlink("OUTPUT", "/dev/full")}, {"A"}, kNotClosed, "", 1,
          "-> /dev/full"}),
    [](const testing::TestParamInfo<Calculation> &info) { return info.param.title; });

TEST(PairCalc, ResultThatCannotBeWrittenIsAFailure)
{
    Sandbox box{file("INPUT1", "1"), file("INPUT2", "2")};
    Options limited;
    limited.fileSizeLimit = 0;
    Result r = box.run(pairCalc, {"A"}, limited);
    EXPECT_EQ(r.out, kUsage + kNotClosed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
}

// A megabyte of arguments; only the last counts and is shown whole.
TEST(PairCalc, MegabyteOfArguments)
{
    Sandbox box{file("INPUT1", "6"), file("INPUT2", "7")};
    std::vector<std::string> args(7, "A" + std::string(32 * 4096 - 2, 'a'));
    args.push_back("M" + std::string(32 * 4096 - 2, 'm'));
    Result r = box.run(pairCalc, args);
    EXPECT_EQ(r.out, kUsage + report(42, 6, '*', 7));
    EXPECT_EQ(r.status, 0);
    args.back() = "%n" + std::string(32 * 4096 - 3, 'm');
    r = box.run(pairCalc, args);
    EXPECT_EQ(r.err, badOperator(args.back()));
    EXPECT_EQ(r.status, 1);
}

TEST(PairCalc, RemovedWorkingDirectory)
{
    Sandbox box;
    Options gone;
    gone.removeWorkingDir = true;
    Result r = box.run(pairCalc, {"N"}, gone);
    EXPECT_EQ(r.out, kUsage);
    EXPECT_EQ(r.err, kOpenError);
    EXPECT_EQ(r.status, 1);
}

// A bad operator is refused before any file is opened: opening a FIFO
// without a writer would not return.
TEST(PairCalc, BadOperatorOpensNoFile)
{
    Sandbox box{namedPipe("INPUT1"), namedPipe("INPUT2")};
    Options shortWait;
    shortWait.timeoutSeconds = 5;
    Result r = box.run(pairCalc, {"x"}, shortWait);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, badOperator("x"));
    EXPECT_EQ(r.status, 1);
}

// Standard output that cannot take the report does not stop OUTPUT.
TEST(PairCalc, StandardOutputClosedOrFull)
{
    for (bool full : {false, true}) {
        Sandbox box{file("INPUT1", "3"), file("INPUT2", "4")};
        Options options;
        options.stdoutClosed = !full;
        options.stdoutFull = full;
        Result r = box.run(pairCalc, {"A"}, options);
        EXPECT_EQ(r.err, "") << full;
        EXPECT_EQ(r.status, 0) << full;
        EXPECT_EQ(box.read("OUTPUT"), "7") << full;
    }
}

}  // namespace
