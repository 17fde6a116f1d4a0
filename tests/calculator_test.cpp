// pairCalc, run as a user would: operand files, operator argument, the
// report, OUTPUT and the exit status.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "texts.h"

using namespace harness;
using namespace texts;

namespace {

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

// Runs one row of the table; SCOPED_TRACE names it in any failure.
void checkCalculations(const Calculation &c)
{
    SCOPED_TRACE(c.title);
    Sandbox box{file("OUTPUT", kEarlier)};
    for (const Entry &e : c.before) {
        if (e.name == "OUTPUT")
            box.remove("OUTPUT");
        box.put(e);
    }
    Listing expected = box.listing();
    Result r = box.run(pairCalc, c.args);
    EXPECT_EQ(r.out, calculatorUsage + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    expected["OUTPUT"] = c.output;
    EXPECT_EQ(box.listing(), expected);
}

Entry in1(std::string bytes) { return file("INPUT1", std::move(bytes)); }
Entry in2(std::string bytes) { return file("INPUT2", std::move(bytes)); }

using C = Calculation;

const Calculation kResults[] = {
        C{"add", {in1("3"), in2("4")}, {"A"}, equation(7, 3, '+', 4), "", 0, "7"},
        C{"subtract", {in1("3"), in2("4")}, {"S"}, equation(-1, 3, '-', 4), "", 0, "-1"},
        C{"multiply", {in1("3"), in2("-4")}, {"M"}, equation(-12, 3, '*', -4), "", 0, "-12"},
        C{"divide", {in1("-7"), in2("2")}, {"D"}, equation(-3, -7, '/', 2), "", 0, "-3"},
        C{"negateWithoutInput2", {in1("5")}, {"N"}, negation(-5, 5), "", 0, "-5"},
        C{"addWraps", {in1("2147483647"), in2("1")}, {"A"}, equation(-2147483648LL, 2147483647, '+', 1), "", 0,
          "-2147483648"},
        C{"subtractWraps", {in1("-2147483648"), in2("1")}, {"S"}, equation(2147483647, -2147483648LL, '-', 1), "",
          0, "2147483647"},
        C{"multiplyKeepsTheLowBits", {in1("65536"), in2("65537")}, {"M"}, equation(65536, 65536, '*', 65537), "",
          0, "65536"},
        C{"multiplyWraps", {in1("2147483647"), in2("2147483647")}, {"M"},
          equation(1, 2147483647, '*', 2147483647), "", 0, "1"},
        C{"divideWithoutTrap", {in1("-2147483648"), in2("-1")}, {"D"},
          equation(-2147483648LL, -2147483648LL, '/', -1), "", 0, "-2147483648"},
        C{"negateWraps", {in1("-2147483648")}, {"N"}, negation(-2147483648LL, -2147483648LL), "", 0,
          "-2147483648"},
        C{"negateZero", {in1("-0")}, {"N"}, negation(0, 0), "", 0, "0"},
        C{"onlyTheLastArgumentCounts", {in1("6"), in2("7")}, {"X", "Y", "M"}, equation(42, 6, '*', 7), "", 0, "42"},
        C{"wordsStartingWithTheLetter", {in1("6"), in2("7")}, {"Apples"}, equation(13, 6, '+', 7), "", 0, "13"},
        // The scanner's rows are its own (scan_test.cpp); here the program
        // reads through it.
        C{"blanksAndTrailingText", {in1(" \t\n+12abc"), in2("\v\f\r3 4")}, {"Divide"}, equation(4, 12, '/', 3), "",
          0, "4"},
        // White space of any length, then the whole number.
        C{"longOperands", {in1(blanks(10000) + "-2147483648"), in2(std::string(5000, '0') + "2")}, {"D"},
          equation(-1073741824, -2147483648LL, '/', 2), "", 0, "-1073741824"},
        C{"extraInput2IsIgnoredByNegate", {in1("5"), in2("junk")}, {"N"}, negation(-5, 5), "", 0, "-5"},
        C{"symlinkedOperands", {file("a", "9"), softlink("INPUT1", "a"), softlink("INPUT2", "a")}, {"S"},
          equation(0, 9, '-', 9), "", 0, "0"},
        // The x ends the number for good, though the 7 comes in the next read.
        C{"nonDigitEndsTheNumberAcrossReads", {in1(blanks(4092) + "12x5" + "7")}, {"N"}, negation(-12, 12), "", 0,
          "-12"},
        // Only --help or --version alone is an option; before the
        // operator they are ordinary arguments.
        C{"helpBeforeTheOperator", {in1("3"), in2("4")}, {"--help", "A"}, equation(7, 3, '+', 4), "", 0, "7"},
        C{"versionBeforeTheOperator", {in1("3"), in2("4")}, {"--version", "A"}, equation(7, 3, '+', 4), "", 0, "7"},
};

TABLE_TESTS(PairCalc, ResultsAreReportedAndWritten, kResults, checkCalculations);

const Calculation kFailures[] = {
        C{"noArgument", {in1("1"), in2("2")}, {}, "", "\nNo argument specified: Missing operartor\n", 1, kEarlier},
        C{"lowerCaseLetter", {in1("1"), in2("2")}, {"a"}, "", badOperator("a"), 1, kEarlier},
        C{"emptyLastArgument", {in1("1"), in2("2")}, {"A", ""}, "", badOperator(""), 1, kEarlier},
        C{"digitFormatTextNonAscii", {in1("1"), in2("2")}, {"1%n%s%d\xc3\x84\xff"}, "",
          badOperator("1%n%s%d\xc3\x84\xff"), 1, kEarlier},
        C{"controlBytesShownEscaped", {in1("1"), in2("2")}, {"\x1b]52;c;aGk=\x07\\"}, "",
          "\nThe operator found in argument position = \\033]52;c;aGk=\\007\\\\ is not among the interpretables: ASMDN\n",
          1, kEarlier},
        C{"longestArgument", {in1("1"), in2("2")}, {"%s" + std::string(32 * 4096 - 3, 'q')}, "",
          badOperator("%s" + std::string(32 * 4096 - 3, 'q')), 1, kEarlier},
        // An input file that cannot be opened fails the run.
        C{"input1Missing", {in2("2")}, {"A"}, "", openError, 1, kEarlier},
        C{"input2Missing", {in1("1")}, {"S"}, "", openError, 1, kEarlier},
        C{"bothMissing", {}, {"A"}, "", openError, 1, kEarlier},
        C{"negateWithInput1Missing", {in2("2")}, {"N"}, "", openError, 1, kEarlier},
        C{"danglingInput", {in1("1"), softlink("INPUT2", "nowhere")}, {"M"}, "", openError, 1, kEarlier},
        // An operand file without a number is an error, not the operand 0.
        C{"emptyInput1", {in1(""), in2("2")}, {"A"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"blankInput2", {in1("1"), in2(blanks(30))}, {"A"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"directoryAsInput1", {dir("INPUT1")}, {"N"}, "", noNumber("INPUT1"), 1, kEarlier},
        // An endless device: its first byte ends the search at once.
        C{"endlessZeros", {softlink("INPUT1", "/dev/zero")}, {"N"}, "", noNumber("INPUT1"), 1, kEarlier},
        // A pipe that is the run's own standard error would never end.
        C{"ownStandardError", {softlink("INPUT1", "/dev/stderr"), in2("2")}, {"A"}, "", noNumber("INPUT1"), 1,
          kEarlier},
        C{"emptyDivisorIsNoNumber", {in1("1"), in2("")}, {"D"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"input1CheckedFirst", {in1(""), in2("")}, {"A"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"divisorZero", {in1("1"), in2("0")}, {"D"}, "", divisorError, 1, kEarlier},
        C{"zeroByZero", {in1("0"), in2("0")}, {"D"}, "", divisorError, 1, kEarlier},
        C{"divisorMinusZero", {in1("-2147483648"), in2(" -0")}, {"D"}, "", divisorError, 1, kEarlier},
        // Operands outside the signed 32-bit span.
        C{"input1TooLarge", {in1("2147483648"), in2("1")}, {"A"}, "", outOfSpan("INPUT1"), 1, kEarlier},
        C{"input2TooSmall", {in1("1"), in2("-2147483649")}, {"A"}, "", outOfSpan("INPUT2"), 1, kEarlier},
        C{"outOfSpanBeforeDivisorZero", {in1("1"), in2("99999999999")}, {"D"}, "", outOfSpan("INPUT2"), 1,
          kEarlier},
        // No run waits for the other end of a FIFO: one without a writer
        // holds no number, one without a reader cannot be opened.
        C{"input1FifoWithoutWriter", {namedPipe("INPUT1"), in2("2")}, {"A"}, "", noNumber("INPUT1"), 1, kEarlier},
        C{"input2FifoWithoutWriter", {in1("1"), namedPipe("INPUT2")}, {"D"}, "", noNumber("INPUT2"), 1, kEarlier},
        C{"outputFifoWithoutReader", {in1("1"), in2("2"), namedPipe("OUTPUT")}, {"A"}, "", outputNotOpened, 1,
          "<fifo>"},
        // OUTPUT that cannot be created, or written and closed.
        C{"outputIsADirectory", {in1("1"), in2("2"), dir("OUTPUT")}, {"A"}, "", outputNotOpened, 1, "<dir>"},
        C{"outputOnAFullDevice", {in1("1"), in2("2"), softlink("OUTPUT", "/dev/full")}, {"A"}, outputNotClosed, "", 1,
          "-> /dev/full"},
};

TABLE_TESTS(PairCalc, FailuresAreReportedAndLeaveOutput, kFailures, checkCalculations);

// A result that cannot be written whole: nothing of 42 fits, or only its 4,
// and OUTPUT is left empty rather than holding 4.
// A name or argument is shown by the escaping of names (escape_test.cpp):
// here one at an edge of UTF-8, as the program prints it.
TEST(Names, ProgramsShowThemEscaped)
{
    Sandbox box;
    Result r = box.run(pairCalc, {"x\xe6\x97"});
    EXPECT_EQ(r.err, "\nThe operator found in argument position = x\\346\\227 is not among the interpretables: ASMDN\n");
    EXPECT_EQ(r.status, 1);
}

TEST(PairCalc, ResultThatCannotBeWrittenIsAFailure)
{
    const struct {
        long limit;
        const char *left;
    } cases[] = {{0, ""}, {1, ""}};
    for (const auto &c : cases) {
        Sandbox box{file("INPUT1", "6"), file("INPUT2", "7")};
        Options limited;
        limited.limits.fileSize = c.limit;
        Result r = box.run(pairCalc, {"M"}, limited);
        EXPECT_EQ(r.out, std::string(calculatorUsage) + outputNotClosed) << c.limit;
        EXPECT_EQ(r.err, "") << c.limit;
        EXPECT_EQ(r.status, 1) << c.limit;
        EXPECT_EQ(box.read("OUTPUT"), c.left) << c.limit;
    }
}

// An operand whose bytes arrive in pieces is read to its end: the whole
// number, however the writer pauses.
TEST(PairCalc, OperandArrivingInPiecesIsReadWhole)
{
    const struct {
        std::vector<std::string> pieces;
        std::string out;
        std::string output;
        std::string inheritedFifo = {};
    } cases[] = {
        {{"1", "2"}, negation(-12, 12), "-12"},
        {{"  \n", "\t7", "x"}, negation(-7, 7), "-7"},
        {{"-", "2147483648"}, negation(-2147483648LL, -2147483648LL), "-2147483648"},
        // Another FIFO on the same file system that the caller holds open
        // is no reason to doubt this one.
        {{"5"}, negation(-5, 5), "-5", "other"},
    };
    for (const auto &c : cases) {
        Sandbox box{namedPipe("INPUT1"), namedPipe("other")};
        Options options;
        options.inherited.fifo = c.inheritedFifo;
        Result r;
        {
            Feeder feeder(box, "INPUT1", c.pieces, 100);
            r = box.run(pairCalc, {"N"}, options);
        }
        EXPECT_EQ(r.out, calculatorUsage + c.out) << c.output;
        EXPECT_EQ(r.err, "") << c.output;
        EXPECT_EQ(r.status, 0) << c.output;
        EXPECT_EQ(box.read("OUTPUT"), c.output);
    }
}

// A terminal is never read: it holds no number, and what the user typed
// stays there.
TEST(PairCalc, TerminalHoldsNoNumber)
{
    Terminal terminal;
    terminal.type("4321\n");
    Sandbox box{softlink("INPUT1", terminal.path()), file("OUTPUT", kEarlier)};
    Options shortWait;
    shortWait.limits.timeoutSeconds = 5;
    Result r = box.run(pairCalc, {"N"}, shortWait);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, calculatorUsage);
    EXPECT_EQ(r.err, noNumber("INPUT1"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(box.read("OUTPUT"), kEarlier);
    EXPECT_EQ(terminal.unread(), "4321\n");
}

// A megabyte of arguments; only the last counts and is shown whole.
TEST(PairCalc, MegabyteOfArguments)
{
    Sandbox box{file("INPUT1", "6"), file("INPUT2", "7")};
    std::vector<std::string> args(7, "A" + std::string(32 * 4096 - 2, 'a'));
    args.push_back("M" + std::string(32 * 4096 - 2, 'm'));
    Result r = box.run(pairCalc, args);
    EXPECT_EQ(r.out, calculatorUsage + equation(42, 6, '*', 7));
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
    gone.child.removeWorkingDir = true;
    Result r = box.run(pairCalc, {"N"}, gone);
    EXPECT_EQ(r.out, calculatorUsage);
    EXPECT_EQ(r.err, openError);
    EXPECT_EQ(r.status, 1);
}

// A bad operator is refused before any file is opened: opening a FIFO
// without a writer would not return.
TEST(PairCalc, BadOperatorOpensNoFile)
{
    Sandbox box{namedPipe("INPUT1"), namedPipe("INPUT2")};
    Options shortWait;
    shortWait.limits.timeoutSeconds = 5;
    Result r = box.run(pairCalc, {"x"}, shortWait);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.err, badOperator("x"));
    EXPECT_EQ(r.status, 1);
}

}  // namespace
