// pairCalc: add, subtract, multiply, divide or negate the integers held in
// the value files INPUT1 and INPUT2, and leave the result in OUTPUT.
//
// usage: pairCalc ... {A|S|M|D|N}...   (the last argument's first letter)
//        pairCalc --help | -h | --version

#include <stdint.h>

#include <unistd.h>

#include "console.h"
#include "countof.h"
#include "decimal.h"
#include "lock.h"
#include "program.h"
#include "valuefile.h"

static const char *const operandNames[] = { "INPUT1", "INPUT2" };
static const size_t operandCount = countOf(operandNames);

// A message goes to either stream: the ones about OUTPUT's close go to
// standard output, where callers have always found them.
static void printMsg(const char *text, int toError)
{
    if (toError)
        errText(text);
    else
        outText(text);
}

// The 32-bit results, wrapping through unsigned arithmetic: the low 32
// bits of a 64-bit unsigned result are those of the exact one.  Stopped,
// after saying so, where there is none.
static Verdict add(const int32_t ii[2], int32_t *oo)
{
    *oo = low32((uint64_t)ii[0] + (uint64_t)ii[1]);
    return stepDone;
}

static Verdict subtract(const int32_t ii[2], int32_t *oo)
{
    *oo = low32((uint64_t)ii[0] - (uint64_t)ii[1]);
    return stepDone;
}

static Verdict multiply(const int32_t ii[2], int32_t *oo)
{
    *oo = low32((uint64_t)ii[0] * (uint64_t)ii[1]);
    return stepDone;
}

// The quotient is taken in 64 bits, where -2147483648 / -1 does not trap.
static Verdict divide(const int32_t ii[2], int32_t *oo)
{
    if (ii[1] == 0) {
        printMsg("\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n", 1);
        return stepStopped;
    }
    *oo = low32((uint64_t)((int64_t)ii[0] / (int64_t)ii[1]));
    return stepDone;
}

static Verdict negate(const int32_t ii[2], int32_t *oo)
{
    *oo = low32(0 - (uint64_t)ii[0]);
    return stepDone;
}

// The operations: the letter that selects each, the symbol the equation
// shows, how many operands it reads and what it computes.
struct Operation {
    char letter;
    char opSymb;
    int operands;
    Verdict (*compute)(const int32_t ii[2], int32_t *oo);
};
static const Operation operations[] = {
    { 'A', '+', 2, add },
    { 'S', '-', 2, subtract },
    { 'M', '*', 2, multiply },
    { 'D', '/', 2, divide },
    { 'N', '!', 1, negate },
};

// The operation that the first character of the last argument selects,
// or null after saying that it selects none.
static const Operation *chooseOperator(const char *last)
{
    for (const Operation &op : operations)
        if (last[0] == op.letter)
            return &op;
    errText("\nThe operator found in argument position = ");
    errName(last);
    errText(" is not among the interpretables: ASMDN\n");
    return nullptr;
}

// Opens every operand file before any is read.  Stopped, after saying so,
// when one cannot be opened; the others are then left to the exit.
static Verdict openOperands(int operands, ValueIn files[2])
{
    bool opened = true;
    for (size_t i = 0; i < operandCount && i < (size_t)operands; i++)
        opened = openValueFile(operandNames[i], &files[i]) && opened;
    if (opened)
        return stepDone;
    printMsg("\nError: at least one of the files associated to the  abstract names  INPUT1 or INPUT2 can not be opened", 1);
    return stepStopped;
}

// Says on standard error why operand name gave no value.
static void reportOperand(const char *name, ValueRead result)
{
    const char *before = "\nError: the file associated to the abstract name ";
    const char *after = " can not be read\n";
    switch (result) {
    case valueFound:
        return;
    case valueMissing:
        after = " holds no number\n";
        break;
    case valueOutside:
        before = "\nError: the value in the file associated to the abstract name ";
        after = " is outside the signed 32-bit span\n";
        break;
    case valueUnreadable:
        break;
    }
    printMsg(before, 1);
    printMsg(name, 1);
    printMsg(after, 1);
}

// Reads each operand as "%d" reads it, white space and digits of any
// length.  A file without a number, with one past 32 bits, or one that
// fails to be read has no operand to give: stopped after saying which.
static Verdict readOperands(int operands, const ValueIn files[2], int32_t values[2])
{
    for (size_t i = 0; i < operandCount && i < (size_t)operands; i++) {
        ValueRead result = readInt32(&files[i], &values[i]);
        close(files[i].fd);
        if (result != valueFound) {
            reportOperand(operandNames[i], result);
            return stepStopped;
        }
    }
    return stepDone;
}

// A write that fails shows up as a failed close, as it would for a
// buffered stream that writes only when it is closed.
static Verdict writeOutput(int32_t oo)
{
    switch (writeValueFile("OUTPUT", oo, nullptr).outcome) {
    case writeDone:
        return stepDone;
    case writeNotCreated:
        printMsg("\nFile associated to abstarct name OUTPUT can not be opened", 1);
        break;
    case writeNotWritten:
        printMsg("\nFile associated to abstarct name OUTPUT can not be closed", 0);
        break;
    case writeLeftInPart:
        printMsg("\nFile associated to abstarct name OUTPUT can not be closed and holds part of a value", 0);
        break;
    }
    return stepStopped;
}

static void printEquation(const Operation *op, const int32_t ii[2], int32_t oo)
{
    const char symbol[] = { op->opSymb, ' ', '\0' };
    outText("\nThe file with abstract logical  name OUTPUT\ncontaining the value ");
    outDecimal(oo);
    if (op->operands == 1) {
        outText(" =  ");
        outText(symbol);
        outDecimal(ii[0]);
        outText(" (INPUT1) closed succesfully.\n");
    } else {
        outText(" = ");
        outDecimal(ii[0]);
        outText(" (INPUT1) ");
        outText(symbol);
        outDecimal(ii[1]);
        outText(" (INPUT2) closed succesfully.\n");
    }
}

static void printUsage()
{
    printMsg("\n" "USAGE:"
             "\n" "      Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}"
             "\n" "      Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\""
             "\n" "      Input File  \"INPUT1\"            if argument is     \"N(egate)\""
             "\n" "      Result - if can be built - is stored in file \"OUTPUT\""
             "\n\n", 0);
}

static void printHelp()
{
    printUsage();
    printMsg("Reads INPUT1, and INPUT2 unless the operation is N, writes the result to"
             "\nOUTPUT and prints the equation.  Results wrap around in 32 bits."
             "\npairCalc --version prints the version.\n", 0);
}

// The run's steps, in order: each but the last stops the run where it
// fails.
static Verdict calculate(int argc, char *argv[])
{
    printUsage();
    if (argc < 2) {
        printMsg("\nNo argument specified: Missing operartor\n", 1);
        return stepStopped;
    }
    const Operation *op = chooseOperator(argv[argc - 1]);
    if (op == nullptr || !claimWorkingDirectory())
        return stepStopped;
    ValueIn files[2];
    int32_t ii[2] = { 0, 0 };
    int32_t oo = 0;
    if (openOperands(op->operands, files) != stepDone || readOperands(op->operands, files, ii) != stepDone ||
        op->compute(ii, &oo) != stepDone || writeOutput(oo) != stepDone)
        return stepStopped;
    printEquation(op, ii, oo);
    return stepDone;
}

int main(int argc, char *argv[])
{
    static const Program program = { "pairCalc " VALUEFILES_VERSION "\n", printHelp, calculate };
    return runProgram(argc, argv, &program);
}
