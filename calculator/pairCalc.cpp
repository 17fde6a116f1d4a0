// pairCalc: add, subtract, multiply, divide or negate the integers held in
// the value files INPUT1 and INPUT2, and leave the result in OUTPUT.
//
// usage: pairCalc ... {A|S|M|D|N}...   (the last argument's first letter)
//        pairCalc --help | --version

#include <cctype>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Writes text as it stands, never as a format, to standard output when
// toError is 0 and to standard error otherwise.
static void printMsg(const char *text, int toError)
{
    fputs(text, toError ? stderr : stdout);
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
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        printMsg("pairCalc " VALUEFILES_VERSION "\n", 0);
        return 0;
    }
    printMsg(usage, 0);
    if (argc == 2 && strcmp(argv[1], "--help") == 0)
        return 0;

    if (argc < 2) {
        printMsg("\nNo argument specified: Missing operartor\n", 1);
        return 1;
    }

    // Only the first character of the last argument counts.
    const char *last = argv[argc - 1];
    char op = last[0];
    char opSymb;
    switch (op) {
    case 'A': opSymb = '+'; break;
    case 'S': opSymb = '-'; break;
    case 'M': opSymb = '*'; break;
    case 'D': opSymb = '/'; break;
    case 'N': opSymb = '!'; break;
    default:
        printMsg("\nThe operator found in argument position = ", 1);
        printMsg(last, 1);
        printMsg(" is not among the interpretables: ASMDN\n", 1);
        return 1;
    }

    // Both operand files are opened before either is read.
    static const char *const names[] = { "INPUT1", "INPUT2" };
    int operands = op == 'N' ? 1 : 2;
    int files[2] = { -1, -1 };
    int openFailures = 0;
    for (int i = 0; i < operands; i++) {
        files[i] = open(names[i], O_RDONLY);
        if (files[i] < 0)
            openFailures += i + 1;
    }
    if (openFailures != 0) {
        printMsg("\nError: at least one of the files associated to the  abstract names  INPUT1 or INPUT2 can not be opened", 1);
        return 1;
    }

    // Each operand is read as "%d" reads it: blanks of any length, an
    // optional sign, digits, and whatever follows ignored.  A file without a
    // number, or with one past 32 bits, has no operand to give.
    int32_t ii[2] = { 0, 0 };
    for (int i = 0; i < operands; i++) {
        enum { blanks, sign, digits, done } state = blanks;
        bool negative = false;
        bool haveDigits = false;
        uint64_t magnitude = 0;
        char buffer[4096];
        // A short read is the end of a regular file.
        ssize_t length = (ssize_t)sizeof buffer;
        while (state != done && length == (ssize_t)sizeof buffer) {
            length = read(files[i], buffer, sizeof buffer);
            for (ssize_t k = 0; k < length && state != done; k++) {
                unsigned char c = (unsigned char)buffer[k];
                if (state == blanks && isspace(c))
                    continue;
                if (state == blanks && (c == '-' || c == '+')) {
                    negative = c == '-';
                    state = sign;
                } else if (isdigit(c)) {
                    state = digits;
                    haveDigits = true;
                    // Stops growing once past the span: no overflow.
                    if (magnitude <= UINT64_C(0x80000000))
                        magnitude = magnitude * 10 + (uint64_t)(c - '0');
                } else {
                    state = done;
                }
            }
        }
        close(files[i]);
        if (!haveDigits) {
            printMsg(i == 0 ? "\nError: the file associated to the abstract name INPUT1 holds no number\n"
                            : "\nError: the file associated to the abstract name INPUT2 holds no number\n", 1);
            return 1;
        }
        if (magnitude > (negative ? UINT64_C(0x80000000) : UINT64_C(0x7fffffff))) {
            printMsg(i == 0 ? "\nError: the value in the file associated to the abstract name INPUT1 is outside the signed 32-bit span\n"
                            : "\nError: the value in the file associated to the abstract name INPUT2 is outside the signed 32-bit span\n", 1);
            return 1;
        }
        uint32_t bits = (uint32_t)magnitude;
        ii[i] = (int32_t)(negative ? 0u - bits : bits);
    }

    // 32-bit results wrap through unsigned arithmetic; the quotient is taken
    // in 64 bits, where -2147483648 / -1 does not trap.
    uint32_t first = (uint32_t)ii[0];
    uint32_t second = (uint32_t)ii[1];
    int32_t oo;
    switch (op) {
    case 'A': oo = (int32_t)(first + second); break;
    case 'S': oo = (int32_t)(first - second); break;
    case 'M': oo = (int32_t)(first * second); break;
    case 'D':
        if (ii[1] == 0) {
            printMsg("\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n", 1);
            return 1;
        }
        oo = (int32_t)(uint32_t)(uint64_t)((int64_t)ii[0] / (int64_t)ii[1]);
        break;
    default: oo = (int32_t)(0u - first); break;
    }

    int f3 = open("OUTPUT", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (f3 < 0) {
        printMsg("\nFile associated to abstarct name OUTPUT can not be opened", 1);
        return 1;
    }
    // A failed write shows up here as a failed close, as it would for a
    // buffered stream that writes only when it is closed.
    char text[12];
    int length = snprintf(text, sizeof text, "%" PRId32, oo);
    bool written = write(f3, text, (size_t)length) == (ssize_t)length;
    int fin = close(f3);
    if (!written || fin != 0) {
        printMsg("\nFile associated to abstarct name OUTPUT can not be closed", 0);
        return 1;
    }

    if (op == 'N')
        printf("\nThe file with abstract logical  name OUTPUT\ncontaining the value %" PRId32
               " =  %c %" PRId32 " (INPUT1) closed succesfully.\n", oo, opSymb, ii[0]);
    else
        printf("\nThe file with abstract logical  name OUTPUT\ncontaining the value %" PRId32
               " = %" PRId32 " (INPUT1) %c %" PRId32 " (INPUT2) closed succesfully.\n",
               oo, ii[0], opSymb, ii[1]);
    return 0;
}
