// pairCalc: add, subtract, multiply, divide or negate the integers held in
// the value files INPUT1 and INPUT2, and leave the result in OUTPUT.
//
// usage: pairCalc ... {A|S|M|D|N}...   (the last argument's first letter)
//        pairCalc --help | --version

#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "console.h"
#include "valuefile.h"

static const char *const operandNames[] = { "INPUT1", "INPUT2" };

// Writes text as it stands, never as a format, to standard output when
// toError is 0 and to standard error otherwise.
static void printMsg(const char *text, int toError)
{
    if (toError)
        warn(text);
    else
        say(text);
}

// The symbol of the operation that the first character of the last
// argument selects, or 0 after saying that it selects none.
static char chooseOperator(const char *last)
{
    switch (last[0]) {
    case 'A': return '+';
    case 'S': return '-';
    case 'M': return '*';
    case 'D': return '/';
    case 'N': return '!';
    default:
        warnName("\nThe operator found in argument position = ", last, " is not among the interpretables: ASMDN\n");
        return 0;
    }
}

// Opens every operand file before any is read.  False, after saying so,
// when one cannot be opened; the others are then left to the exit.
static bool openOperands(int operands, int files[2])
{
    bool opened = true;
    for (int i = 0; i < operands; i++) {
        files[i] = openValueFile(operandNames[i]);
        opened = opened && files[i] >= 0;
    }
    if (!opened)
        printMsg("\nError: at least one of the files associated to the  abstract names  INPUT1 or INPUT2 can not be opened", 1);
    return opened;
}

// Reads each operand as "%d" reads it, white space and digits of any
// length.  A file without a number, with one past 32 bits, or one that
// fails to be read has no operand to give: false after saying which.
static bool readOperands(int operands, const int files[2], int32_t values[2])
{
    // By ValueRead, each for INPUT1 and INPUT2.
    static const char *const messages[][2] = {
        {}, // valueFound
        {
            "\nError: the file associated to the abstract name INPUT1 holds no number\n",
            "\nError: the file associated to the abstract name INPUT2 holds no number\n",
        },
        {
            "\nError: the value in the file associated to the abstract name INPUT1 is outside the signed 32-bit span\n",
            "\nError: the value in the file associated to the abstract name INPUT2 is outside the signed 32-bit span\n",
        },
        {
            "\nError: the file associated to the abstract name INPUT1 can not be read\n",
            "\nError: the file associated to the abstract name INPUT2 can not be read\n",
        },
    };
    for (int i = 0; i < operands; i++) {
        ValueRead result = readInt32(files[i], &values[i]);
        close(files[i]);
        if (result != valueFound) {
            printMsg(messages[result][i], 1);
            return false;
        }
    }
    return true;
}

// The 32-bit result, wrapping through unsigned arithmetic; the quotient is
// taken in 64 bits, where -2147483648 / -1 does not trap.  False, after
// saying so, for a divisor of 0.
static bool compute(char opSymb, const int32_t ii[2], int32_t *oo)
{
    uint32_t first = (uint32_t)ii[0];
    uint32_t second = (uint32_t)ii[1];
    switch (opSymb) {
    case '+': *oo = (int32_t)(first + second); break;
    case '-': *oo = (int32_t)(first - second); break;
    case '*': *oo = (int32_t)(first * second); break;
    case '/':
        if (ii[1] == 0) {
            printMsg("\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n", 1);
            return false;
        }
        *oo = (int32_t)(uint32_t)(uint64_t)((int64_t)ii[0] / (int64_t)ii[1]);
        break;
    default: *oo = (int32_t)(0u - first); break;
    }
    return true;
}

// A write that fails shows up as a failed close, as it would for a
// buffered stream that writes only when it is closed.
static bool writeOutput(int32_t oo)
{
    ValueWrite result = writeValueFile("OUTPUT", oo);
    if (result == valueNotCreated)
        printMsg("\nFile associated to abstarct name OUTPUT can not be opened", 1);
    else if (result == valueLeftInPart)
        printMsg("\nFile associated to abstarct name OUTPUT can not be closed and holds part of a value", 0);
    else if (result != valueWritten)
        printMsg("\nFile associated to abstarct name OUTPUT can not be closed", 0);
    return result == valueWritten;
}

static void printEquation(char opSymb, const int32_t ii[2], int32_t oo)
{
    const char symbol[] = { opSymb, ' ', '\0' };
    printMsg("\nThe file with abstract logical  name OUTPUT\ncontaining the value ", 0);
    sayDecimal(oo);
    if (opSymb == '!') {
        printMsg(" =  ", 0);
        printMsg(symbol, 0);
        sayDecimal(ii[0]);
        printMsg(" (INPUT1) closed succesfully.\n", 0);
    } else {
        printMsg(" = ", 0);
        sayDecimal(ii[0]);
        printMsg(" (INPUT1) ", 0);
        printMsg(symbol, 0);
        sayDecimal(ii[1]);
        printMsg(" (INPUT2) closed succesfully.\n", 0);
    }
}

static void printHelp()
{
    printMsg("Reads INPUT1, and INPUT2 unless the operation is N, writes the result to"
             "\nOUTPUT and prints the equation.  Results wrap around in 32 bits."
             "\npairCalc --version prints the version.\n", 0);
}

int main(int argc, char *argv[])
{
    static const char usage[] =
        "\n" "USAGE:"
        "\n" "      Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}"
        "\n" "      Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\""
        "\n" "      Input File  \"INPUT1\"            if argument is     \"N(egate)\""
        "\n" "      Result - if can be built - is stored in file \"OUTPUT\""
        "\n\n";
    startConsole();
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printMsg("pairCalc " VALUEFILES_VERSION "\n", 0);
        return finishConsole(0);
    }
    printMsg(usage, 0);
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        printHelp();
        return finishConsole(0);
    }
    if (argc < 2) {
        printMsg("\nNo argument specified: Missing operartor\n", 1);
        return finishConsole(1);
    }

    char opSymb = chooseOperator(argv[argc - 1]);
    if (opSymb == 0)
        return finishConsole(1);
    if (!claimWorkingDirectory())
        return finishConsole(1);
    int operands = opSymb == '!' ? 1 : 2;
    int files[2] = { -1, -1 };
    int32_t ii[2] = { 0, 0 };
    int32_t oo;
    if (!openOperands(operands, files) || !readOperands(operands, files, ii) || !compute(opSymb, ii, &oo) ||
        !writeOutput(oo))
        return finishConsole(1);
    printEquation(opSymb, ii, oo);
    return finishConsole(0);
}
