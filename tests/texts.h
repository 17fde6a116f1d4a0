// The programs' own texts, composed the way the tests expect them, so that
// every test compares whole outputs without spelling them out again.
#pragma once

#include <string>
#include <vector>

namespace texts {

// name as the programs print it: a control byte as a backslash and three
// octal digits, a backslash doubled.
std::string printed(const std::string &name);
// The message for an argument outside the signed 32-bit span.
std::string refusedArgument(const std::string &argument);

// spawnValues
std::string generatorUsage(long long number, long long seed, long long range, long long shift);
std::string generatorDefaultUsage();
std::string generatorLine(long long index, long long value);
std::string generatorLines(const std::vector<long long> &values);  // RANDOMS_0 onward
std::string deleteLine(const std::string &name);
std::string deletedSummary(long long count);

// PrefixTallyReport
std::string collectorHead(const std::string &prefix);  // stubLength line and usage block
std::string countLine(long long matched);
std::string valueLine(const std::string &suffix, long long value);
std::string statistics(long long all, long long badFile, long long badValue, long long min, long long max,
                       long long average, long long sum);

// Every program, when its standard output or error fails.
inline constexpr char streamFailed[] = "\nThe standard output can not be written\n";
inline constexpr char listingFailed[] = "\nThe working directory can not be listed\n";

// pairCalc
// Defined here so that tables in other files may use them at start-up.
inline constexpr char calculatorUsage[] =
    "\nUSAGE:"
    "\n      Possible arguments must be: {A(dd)|S(ubtract)|M(ultiply)|D(ivide)|N(egate)}"
    "\n      Input Files \"INPUT1\" , \"INPUT2\" if argument is not \"N(egate)\""
    "\n      Input File  \"INPUT1\"            if argument is     \"N(egate)\""
    "\n      Result - if can be built - is stored in file \"OUTPUT\""
    "\n\n";
std::string equation(long long result, long long first, char symbol, long long second);
std::string negation(long long result, long long first);
std::string badOperator(const std::string &argument);
inline constexpr char openError[] =
    "\nError: at least one of the files associated to the  abstract names  INPUT1 or INPUT2 can not be opened";
inline constexpr char divisorError[] = "\nERROR: The divisor ( the value in in the file  INPUT2) is null! \n";
std::string noNumber(const char *name);
std::string outOfSpan(const char *name);
inline constexpr char outputNotOpened[] = "\nFile associated to abstarct name OUTPUT can not be opened";
inline constexpr char outputNotClosed[] = "\nFile associated to abstarct name OUTPUT can not be closed";

// text with the run of lines that begin with lead (lead starts with a line
// feed), which come in listing order, put in order.
std::string sortLines(const std::string &text, const std::string &lead);

}  // namespace texts
